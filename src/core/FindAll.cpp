/*
 * Finds a pattern in stored text, comparing bytes through 256-entry tables for single-byte code
 * pages and through lists of UTF-8 forms otherwise. MakeLinePattern picks the kind, and both kinds
 * offer the same Find, MatchesAt and Tune, so the header's templates can drive either. A byte
 * pattern is folded once when built; Find then goes from candidate to candidate by memchr on an
 * anchor byte, or by the skip table when no anchor is set. The UTF-8 rules are one value shared by
 * the whole program, read when a pattern is made, so they must be installed before that.
 */
#include "core/FindAll.h"

#include <algorithm>
#include <cstring>

// The lower case of the characters the three pages hold, as Unicode's simple mapping has it.
static char32_t LowerCase(char32_t c) {
    // 0xD7 is the multiplication sign amid the capitals; adding 0x20 would fold it to the division
    // sign 0xF7.
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) ||
        (c >= 0x0410 && c <= 0x042F))
        return c + 0x20;
    // This block lies 0x50 before its small letters: U+0401 becomes U+0451.
    if (c >= 0x0400 && c <= 0x040F)
        return c + 0x50;
    switch (c) {
    case 0x0152: case 0x0160: case 0x017D: case 0x0490:
        return c + 1;
    case 0x0178:
        return 0x00FF;
    default:
        return c;
    }
}

// Letters and digits (Unicode's L and N categories) and '_', among the characters of the pages.
static bool IsWordChar(char32_t c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_')
        return true;
    switch (c) {
    case 0xAA: case 0xB2: case 0xB3: case 0xB5: case 0xB9: case 0xBA: case 0xBC: case 0xBD:
    case 0xBE: case 0x02C6:
        return true;
    default:
        break;
    }
    if (c >= 0xC0 && c <= 0x024F)
        return c != 0xD7 && c != 0xF7;
    // U+0482 to U+0489 are a sign and combining marks, not letters.
    if (c >= 0x0400 && c <= 0x052F)
        return c < 0x0482 || c > 0x0489;
    return false;
}

std::array<char, 256> CodePageCaseFolding(TCodePage cp) {
    std::array<char, 256> fold{};
    for (int b = 0; b < 256; ++b) {
        // A byte whose lower case the page cannot hold folds to itself, so the table has an entry
        // for every byte and needs no check in use.
        const std::optional<unsigned char> lower =
            UnicodeToByte(LowerCase(ByteToUnicode(static_cast<unsigned char>(b), cp)), cp);
        fold[b] = static_cast<char>(lower ? *lower : b);
    }
    return fold;
}

std::array<uint8_t, 256> CodePageWordBytes(TCodePage cp) {
    std::array<uint8_t, 256> word{};
    for (int b = 0; b < 256; ++b)
        word[b] = IsWordChar(ByteToUnicode(static_cast<unsigned char>(b), cp));
    return word;
}

// The fold table is copied into FFold, so it need only live through this call; the word table is
// kept as a pointer and must live as long as the pattern.
TBytePattern::TBytePattern(std::string_view pattern, const TSearchRules<char>& rules)
    : FPattern(pattern), FWord(rules.Word), FFolds(rules.Fold != nullptr) {
    // Without a fold table each byte maps to itself, and the matching code needs no second path
    // for exact case.
    for (int b = 0; b < 256; ++b)
        FFold[b] = rules.Fold ? rules.Fold[b] : static_cast<char>(b);
    for (char& c : FPattern)
        c = FFold[static_cast<unsigned char>(c)];
    const size_t n = FPattern.size();
    // Skips are kept below 256; a longer pattern only skips less far.
    const size_t most = std::min<size_t>(n, 255);
    FSkip.fill(static_cast<uint8_t>(most));
    // Starts where the skip fits a byte: for n = 300, k begins at 45 with a skip of 254. Going
    // upward lets later places overwrite with smaller skips, so no possible match is jumped over.
    // The last byte is left out, as its skip of 0 would stop the search from moving. "abca" gives
    // a 3, b 2, c 1 and other bytes 4.
    for (size_t k = n > 255 ? n - 255 : 0; k + 1 < n; ++k) {
        const uint8_t skip = static_cast<uint8_t>(n - 1 - k);
        // Every byte that folds to the pattern's byte skips alike.
        for (int b = 0; b < 256; ++b)
            if (FFold[b] == FPattern[k])
                FSkip[b] = skip;
    }
    if (n > 0)
        Choose(n - 1);
}

// Collects the bytes that fold to the pattern's byte at index. A third one sets the count back to
// 0, which Find takes as the sign to use the skip table.
void TBytePattern::Choose(size_t index) {
    FAnchor = index;
    FAnchorCount = 0;
    for (int b = 0; b < 256; ++b)
        if (FFold[b] == FPattern[index]) {
            if (FAnchorCount == FAnchorBytes.size()) {
                FAnchorCount = 0; // too many cases: the skip table serves
                return;
            }
            FAnchorBytes[FAnchorCount++] = static_cast<unsigned char>(b);
        }
}

void TBytePattern::Tune(std::string_view sample) {
    if (FPattern.empty())
        return;
    std::array<size_t, 256> count{};
    for (const char c : sample)
        ++count[static_cast<unsigned char>(c)];
    // If no byte has two cases or fewer, best stays at the last one and Choose falls back to the
    // skip table. An empty sample makes all sums 0, and the first byte that qualifies wins.
    size_t best = FPattern.size() - 1, fewest = SIZE_MAX;
    for (size_t k = 0; k < FPattern.size(); ++k) {
        size_t n = 0, cases = 0;
        // The sample is counted unfolded, so the cases are summed: with 10 "e" and 2 "E", an "e"
        // in a caseless pattern weighs 12.
        for (int b = 0; b < 256; ++b)
            if (FFold[b] == FPattern[k])
                n += count[b], ++cases;
        if (cases <= FAnchorBytes.size() && n < fewest)
            best = k, fewest = n;
    }
    Choose(best);
}

bool TBytePattern::MatchesAt(std::string_view text, size_t offset) const {
    const size_t n = FPattern.size();
    // The offset is tested before the subtraction, which would wrap around if offset lay past the
    // end.
    if (n == 0 || offset > text.size() || text.size() - offset < n)
        return false;
    for (size_t k = 0; k < n; ++k)
        if (FFold[static_cast<unsigned char>(text[offset + k])] != FPattern[k])
            return false;
    return !FWord || IsWholeWordAt(text, offset, n, FWord);
}

size_t TBytePattern::Find(std::string_view text, size_t from) const {
    const size_t n = FPattern.size();
    // FindBySkips relies on this check too: its last start, text.size() - n, would wrap for a text
    // shorter than the pattern.
    if (n == 0 || from > text.size() || text.size() - from < n)
        return std::string_view::npos;
    if (FAnchorCount == 0)
        return FindBySkips(text, from);
    const char* t = text.data();
    // The anchor byte lies at [from + FAnchor, end): a match starts FAnchor before it.
    const char* end = t + (text.size() - n) + FAnchor + 1;
    // The next place of each case of the anchor, or null. With 10 bytes of text, a pattern of 3
    // and the anchor at 1, the last start is 7, the anchor lies at 8 at most and end is 9.
    std::array<const char*, 2> next{};
    const auto scan = [&](size_t i, const char* p) {
        next[i] = p < end ? static_cast<const char*>(std::memchr(p, FAnchorBytes[i],
                                                                   static_cast<size_t>(end - p)))
                          : nullptr;
    };
    const char* p = t + from + FAnchor;
    for (size_t i = 0; i < FAnchorCount; ++i)
        scan(i, p);
    for (;;) {
        // The nearer of the two hits goes first, or a later match could be returned before an
        // earlier one.
        size_t which = 0;
        if (FAnchorCount == 2 && next[1] && (!next[0] || next[1] < next[0]))
            which = 1;
        const char* hit = next[which];
        if (!hit)
            return std::string_view::npos;
        const size_t at = static_cast<size_t>(hit - t) - FAnchor;
        if (MatchesAt(text, at))
            return at;
        // Only the case just used up is scanned again; the other's hit is still ahead and stays
        // valid.
        scan(which, hit + 1);
    }
}

// Needs a pattern that is not empty and fits between from and the end of text; Find has checked
// both.
size_t TBytePattern::FindBySkips(std::string_view text, size_t from) const {
    const size_t n = FPattern.size();
    const char* t = text.data();
    const size_t last = text.size() - n;
    const char tail = FPattern[n - 1];
    for (size_t i = from; i <= last;) {
        const unsigned char c = static_cast<unsigned char>(t[i + n - 1]);
        if (FFold[c] == tail) {
            size_t k = 0;
            while (k + 1 < n && FFold[static_cast<unsigned char>(t[i + k])] == FPattern[k])
                ++k;
            if (k + 1 == n && (!FWord || IsWholeWordAt(text, i, n, FWord)))
                return i;
        }
        // The skip depends only on the byte under the pattern's end, so it also holds after a
        // match refused by the whole-word rule, and it is at least 1. "abca" in "xbcaabca" is
        // tried at 0, moves 3 on the a, then 1 on the c, and matches at 4.
        i += FSkip[c];
    }
    return std::string_view::npos;
}

void CountLineBreaks(std::string_view text, size_t from, size_t to, int32_t& line,
                     size_t& lineStart) {
    const char* t = text.data();
    for (const char* p = t + from; p < t + to;) {
        const void* lf = std::memchr(p, '\n', static_cast<size_t>(t + to - p));
        const char* end = lf ? static_cast<const char*>(lf) : t + to;
        // A CR on its own is a break too; one before an LF is part of that break.
        for (const void* cr = std::memchr(p, '\r', static_cast<size_t>(end - p)); cr;) {
            const char* c = static_cast<const char*>(cr);
            // The next byte is looked up in the whole text, even past to: a CR LF split by to is
            // left to the call that meets its LF, and counts once. Leaving the loop loses no CR,
            // since that LF ends the stretch.
            if (c + 1 < t + text.size() && c[1] == '\n')
                break;
            ++line;
            lineStart = static_cast<size_t>(c + 1 - t);
            cr = c + 1 < end ? std::memchr(c + 1, '\r', static_cast<size_t>(end - c - 1)) : nullptr;
        }
        if (!lf)
            break;
        ++line;
        lineStart = static_cast<size_t>(end + 1 - t);
        p = end + 1;
    }
}

std::string FindAllSummary(size_t matches, size_t sections, bool limited) {
    if (matches == 0)
        return "0 matches";
    std::string text = limited ? "more than " : "";
    // A limited search keeps the plural even for one: "more than 1 matches in 1 section".
    text += std::to_string(matches) + (matches == 1 && !limited ? " match" : " matches");
    text += " in " + std::to_string(sections) + (sections == 1 ? " section" : " sections");
    return text;
}

TUtf8LinePattern::TUtf8LinePattern(TUtf8Pattern pattern, TIsWordChar isWord, const void* context)
    : FPattern(std::move(pattern)), FIsWord(isWord), FContext(context) {
}

// Sums the lengths of the forms met, so a match may be longer or shorter than the pattern as
// typed: if one character has forms of 1 and 3 bytes, the length varies by 2.
size_t TUtf8LinePattern::MatchLength(std::string_view text, size_t offset) const {
    size_t at = offset;
    for (const auto& forms : FPattern.Forms()) {
        // No form is the start of another (each is one whole character): the first that fits
        // is the one.
        const auto it = std::find_if(forms.begin(), forms.end(), [&](const std::string& f) {
            // Near the end substr gives fewer bytes, so a form that would run past the text
            // compares unequal.
            return text.substr(at, f.size()) == f;
        });
        if (it == forms.end())
            return 0;
        at += it->size();
    }
    return at - offset;
}

bool TUtf8LinePattern::MatchesAt(std::string_view text, size_t offset) const {
    if (FPattern.Empty() || offset >= text.size())
        return false;
    const size_t n = MatchLength(text, offset);
    return n > 0 && (!FIsWord || IsWholeWordInUtf8(text, offset, offset + n, FIsWord, FContext));
}

size_t TUtf8LinePattern::Find(std::string_view text, size_t from, size_t& length) const {
    if (FPattern.Empty() || from >= text.size())
        return std::string_view::npos;
    const TSearchRange range{static_cast<int64_t>(from), static_cast<int64_t>(text.size()), false};
    const int64_t at = FindInUtf8(text, FPattern, range, FIsWord, FContext);
    if (at < 0)
        return std::string_view::npos;
    // FindInUtf8 gives only the place, so the length is measured again here; without a match,
    // length is left as it was.
    length = MatchLength(text, static_cast<size_t>(at));
    return static_cast<size_t>(at);
}

namespace {

TUtf8Pattern AsciiPattern(std::string_view utf8, bool matchCase) {
    std::vector<std::vector<std::string>> forms;
    for (size_t i = 0; i < utf8.size();) {
        const size_t n = Utf8CharLength(utf8.substr(i));
        std::vector<std::string> chars{std::string(utf8.substr(i, n))};
        const char c = utf8[i];
        // Flipping bit 0x20 swaps the case of an ASCII letter: "A" is 0x41, "a" 0x61. Characters
        // of several bytes get only their own form.
        if (!matchCase && n == 1 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
            chars.push_back(std::string(1, static_cast<char>(c ^ 0x20)));
        forms.push_back(std::move(chars));
        i += n;
    }
    return TUtf8Pattern(std::move(forms));
}

bool IsAsciiWordChar(char32_t c, const void*) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

TUtf8SearchRules& InstalledRules() {
    static TUtf8SearchRules rules{AsciiPattern, IsAsciiWordChar, nullptr};
    return rules;
}

// The word bytes of each page, built once: a byte pattern keeps a pointer to its table.
const std::array<uint8_t, 256>& WordBytesOf(TCodePage cp) {
    static const std::array<uint8_t, 256> w1251 = CodePageWordBytes(TCodePage::Win1251);
    static const std::array<uint8_t, 256> w1252 = CodePageWordBytes(TCodePage::Win1252);
    static const std::array<uint8_t, 256> w866 = CodePageWordBytes(TCodePage::Dos866);
    // Any page but 1252 and 866 gets the 1251 table.
    return cp == TCodePage::Win1252 ? w1252 : cp == TCodePage::Dos866 ? w866 : w1251;
}

} // namespace

void SetUtf8SearchRules(const TUtf8SearchRules& rules) {
    // Rules lacking either function are dropped whole and the earlier ones stay, so
    // MakeLinePattern can call Pattern without a null check.
    if (rules.Pattern && rules.IsWord)
        InstalledRules() = rules;
}

const TUtf8SearchRules& Utf8SearchRules() {
    return InstalledRules();
}

TLinePattern MakeLinePattern(std::string_view utf8, TCodePage cp, bool matchCase,
                             bool wholeWord) {
    if (!IsSingleByte(cp)) {
        const TUtf8SearchRules& rules = Utf8SearchRules();
        return TUtf8LinePattern(rules.Pattern(utf8, matchCase), wholeWord ? rules.IsWord : nullptr,
                                rules.WordContext);
    }
    const TEncoded encoded = EncodeUtf8(utf8, cp);
    // This table and the encoded bytes are locals, which the constructor copies; the word table is
    // kept by pointer and therefore comes from the statics of WordBytesOf.
    const std::array<char, 256> fold = CodePageCaseFolding(cp);
    return TBytePattern(encoded.Ok() ? std::string_view(encoded.Bytes) : std::string_view(),
                        {matchCase ? nullptr : fold.data(),
                         wholeWord ? WordBytesOf(cp).data() : nullptr});
}

int64_t EditorLength(std::string_view stored, TCodePage cp) {
    int64_t units = StoredLength(stored);
    if (IsSingleByte(cp))
        return units;
    // Each character of several bytes is one unit (two beyond U+FFFF) where its bytes were
    // counted; an invalid sequence keeps a unit per byte.
    const auto* p = reinterpret_cast<const unsigned char*>(stored.data());
    for (size_t i = 0; i < stored.size();) {
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const size_t n = Utf8CharLength(stored.substr(i));
        // The length the lead byte promises. If n differs, or the lead byte is one that no valid
        // character starts with (0xC0, 0xC1, above 0xF4), nothing is taken off. A valid 3-byte
        // character loses 2 of its 3 units, a 4-byte one 2 of its 4.
        const size_t whole = p[i] >= 0xF0 ? 4 : p[i] >= 0xE0 ? 3 : 2;
        if (n == whole && p[i] >= 0xC2 && p[i] <= 0xF4)
            units -= static_cast<int64_t>(n) - (n == 4 ? 2 : 1);
        i += n;
    }
    return units;
}
