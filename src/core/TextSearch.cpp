/*
 * Works out which part of a section a search covers, converts between stored bytes and editor
 * positions, and searches UTF-8 text for patterns with several byte forms per character.
 * FindInStored turns the selection into byte offsets, lets FindInText do the search and turns the
 * hit back into a position. The UTF-8 path starts with a TUtf8Pattern, whose constructor packs the
 * forms; ChooseAnchor may then move its anchor to a rarer character, and FindInUtf8 reads both.
 * Ranges are half-open, and a search without a hit gives -1.
 */
#include "core/TextSearch.h"

#include <cstdint>
#include <cstring>

#include "core/CodePage.h"

TSearchRange SectionSearchRange(TSearchDirection direction, int64_t selStart, int64_t selEnd,
                                int64_t length) {
    // The smaller end is the start whichever way the selection was made: 8 and 3 in a text of 10
    // give [8, 10) for Down and [0, 3) for Up. length must not be negative, as clamp needs ordered
    // bounds.
    const int64_t start = std::clamp<int64_t>(std::min(selStart, selEnd), 0, length);
    const int64_t end = std::clamp<int64_t>(std::max(selStart, selEnd), 0, length);
    switch (direction) {
    case TSearchDirection::Down:
        return {end, length, false};
    case TSearchDirection::Up:
        return {0, start, true};
    case TSearchDirection::Everywhere:
        break;
    }
    return {0, length, false};
}

TSearchRange EnteredSectionRange(TSearchDirection direction, int64_t length) {
    // A negative length becomes an empty range, in which the searches find nothing.
    return {0, std::max<int64_t>(0, length), direction == TSearchDirection::Up};
}

TSearchRange FollowingSearchRange(TSearchDirection direction, int64_t matchStart,
                                  int64_t resumeAt, int64_t length) {
    // resumeAt plays no part for Up. As a match must end within the range, the next one found ends
    // at or before matchStart and cannot overlap this one.
    if (direction == TSearchDirection::Up)
        return {0, std::clamp<int64_t>(matchStart, 0, length), true};
    return {std::clamp<int64_t>(resumeAt, 0, length), length, false};
}

size_t StoredOffset(std::string_view stored, int64_t position) {
    size_t i = 0;
    // Walks from the start, so the cost grows with position; a negative position gives offset 0.
    // In "a\r\nb" position 2 is offset 3, the b, because CR and LF are passed in one step. Other
    // bytes count singly, also those of a multi-byte character.
    for (int64_t p = 0; p < position && i < stored.size(); ++p) {
        if (stored[i] == '\r' && i + 1 < stored.size() && stored[i + 1] == '\n')
            ++i;
        ++i;
    }
    return i;
}

int64_t StoredPosition(std::string_view stored, size_t offset) {
    offset = std::min(offset, stored.size());
    int64_t pairs = 0;
    // Counts only pairs that end before offset, hence i + 1 < offset. In "a\r\nb" offset 3 gives 3
    // - 1 = 2, and offset 2, between CR and LF, gives 2 as well.
    for (size_t i = 0; i + 1 < offset; ++i)
        if (stored[i] == '\r' && stored[i + 1] == '\n')
            ++pairs;
    return static_cast<int64_t>(offset) - pairs;
}

int64_t StoredLength(std::string_view stored) {
    return StoredPosition(stored, stored.size());
}

int64_t FindInStored(std::string_view stored, std::string_view pattern,
                     TSearchDirection direction, int64_t selStart, int64_t selEnd,
                     const TSearchRules<char>& rules) {
    // Only the offsets a direction needs are worked out: a section searched from its start
    // costs no walk over its text before the search itself.
    const int64_t size = static_cast<int64_t>(stored.size());
    // This default serves Everywhere, which ignores the selection; Down changes only its start,
    // and Up replaces it.
    TSearchRange range{0, size, false};
    if (direction == TSearchDirection::Down)
        range.From = static_cast<int64_t>(StoredOffset(stored, std::max(selStart, selEnd)));
    else if (direction == TSearchDirection::Up)
        range = {0, static_cast<int64_t>(StoredOffset(stored, std::min(selStart, selEnd))), true};
    const int64_t at = FindInText(stored, pattern, range, rules);
    return at < 0 ? -1 : StoredPosition(stored, static_cast<size_t>(at));
}

TUtf8Pattern::TUtf8Pattern(std::vector<std::vector<std::string>> forms) : FForms(std::move(forms)) {
    // A form must fit the four bytes of TPacked, so longer ones are dropped, and so are empty
    // ones, which have no last byte to anchor on.
    for (auto& chars : FForms)
        std::erase_if(chars, [](const std::string& f) { return f.empty() || f.size() > 4; });
    // A character left without forms can match nowhere, so the whole pattern becomes empty and
    // FindInUtf8 returns -1. The return also keeps SetAnchor from indexing an empty list.
    if (FForms.empty() ||
        std::any_of(FForms.begin(), FForms.end(), [](const auto& c) { return c.empty(); })) {
        FForms.clear();
        return;
    }
    SetAnchor(0);
    for (const auto& chars : FForms) {
        FStarts.push_back(static_cast<uint32_t>(FPacked.size()));
        for (const std::string& f : chars) {
            TPacked packed{};
            std::memcpy(packed.Bytes, f.data(), f.size());
            packed.Length = static_cast<uint8_t>(f.size());
            FPacked.push_back(packed);
        }
    }
    // The closing entry gives the last character an end too: characters with 2 and 1 forms yield
    // starts 0, 2, 3. The search takes the number of characters as the size less one.
    FStarts.push_back(static_cast<uint32_t>(FPacked.size()));
}

void TUtf8Pattern::SetAnchor(size_t k) {
    // Index and last bytes change together, since the forward search looks for the bytes and then
    // tries the forms of this very character. A last byte shared by several forms is kept once.
    FAnchorChar = k;
    FAnchors.clear();
    for (const std::string& f : FForms[k])
        if (FAnchors.find(f.back()) == std::string::npos)
            FAnchors += f.back();
}

void TUtf8Pattern::ChooseAnchor(std::string_view sample) {
    if (FForms.empty() || sample.empty())
        return;
    size_t count[256] = {};
    for (const char c : sample)
        ++count[static_cast<unsigned char>(c)];
    size_t best = 0, bestCount = SIZE_MAX;
    // Makes each character the anchor in turn just to get its last bytes, so the SetAnchor after
    // the loop is needed to settle the choice. If every character has more than four last bytes,
    // the first one stays the anchor.
    for (size_t k = 0; k < FForms.size(); ++k) {
        SetAnchor(k);
        if (FAnchors.size() > 4)
            continue; // past what the vector compare takes
        size_t n = 0;
        for (const char a : FAnchors)
            n += count[static_cast<unsigned char>(a)];
        // Strictly less, so among equally rare characters the earliest wins.
        if (n < bestCount) {
            best = k;
            bestCount = n;
        }
    }
    SetAnchor(best);
}

namespace {

// The character at byte pos (its maximal ill-formed part counts as one, U+FFFD).
char32_t CharAt(std::string_view text, size_t pos) {
    const std::string_view rest = text.substr(pos);
    const size_t len = Utf8CharLength(rest);
    const std::u16string units = DecodeToUtf16(rest.substr(0, len), TCodePage::Utf8);
    // Joins a surrogate pair into one code point: D83D DE00 gives 0x10000 + 0xF400 + 0x200 =
    // 0x1F600.
    if (units.size() == 2 && units[0] >= 0xD800 && units[0] <= 0xDBFF)
        return 0x10000 + ((char32_t(units[0]) - 0xD800) << 10) + (char32_t(units[1]) - 0xDC00);
    return units.empty() ? 0 : units[0];
}


// Checks no bounds: callers compare the form's length with the range first, and the order of their
// conditions matters for that.
inline bool SameBytes(const unsigned char* a, const unsigned char* b, unsigned n) {
    for (unsigned i = 0; i < n; ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

using TBlock = unsigned char __attribute__((vector_size(16)));

} // namespace

bool IsWholeWordInUtf8(std::string_view text, size_t start, size_t end, TIsWordChar isWord,
                       const void* context) {
    // The neighbours are read from the whole text, not from the search range, so a word character
    // just outside the range still rules a match out. Either end of the text counts as a word
    // boundary.
    if (start > 0) {
        size_t p = start - 1;
        // Back to the start of the character before: at most three continuation bytes.
        for (int k = 0; k < 3 && p > 0 && (static_cast<unsigned char>(text[p]) & 0xC0) == 0x80;
             ++k)
            --p;
        if (isWord(CharAt(text, p), context))
            return false;
    }
    return end >= text.size() || !isWord(CharAt(text, end), context);
}

int64_t FindInUtf8(std::string_view utf8, const TUtf8Pattern& pattern, TSearchRange range,
                   TIsWordChar isWord, const void* context) {
    const int64_t size = static_cast<int64_t>(utf8.size());
    // Clamped to the text, so that the scans below can index t with every position in [from, to).
    const int64_t from = std::max<int64_t>(0, range.From);
    const int64_t to = std::min<int64_t>(size, range.To);
    if (pattern.Empty() || to <= from)
        return -1;
    const auto* t = reinterpret_cast<const unsigned char*>(utf8.data());
    const TUtf8Pattern::TPacked* packed = pattern.Packed().data();
    const uint32_t* starts = pattern.Starts().data();
    const size_t chars = pattern.Starts().size() - 1;
    // Whether the whole pattern matches from the first character's form f at start.
    const auto matchesFrom = [&](int64_t start, const TUtf8Pattern::TPacked& f) -> bool {
        if (start < from || start + f.Length > to || !SameBytes(t + start, f.Bytes, f.Length))
            return false;
        int64_t pos = start + f.Length;
        // The forms are whole UTF-8 characters, and none of those is the beginning of another, so
        // at most one fits at pos. The first fit can be taken without ever going back.
        for (size_t k = 1; k < chars; ++k) {
            const TUtf8Pattern::TPacked* g = packed + starts[k];
            const TUtf8Pattern::TPacked* gEnd = packed + starts[k + 1];
            for (; g != gEnd; ++g)
                if (pos + g->Length <= to && SameBytes(t + pos, g->Bytes, g->Length))
                    break;
            if (g == gEnd)
                return false;
            pos += g->Length;
        }
        return !isWord || IsWholeWordInUtf8(utf8, static_cast<size_t>(start),
                                          static_cast<size_t>(pos), isWord, context);
    };
    // Where a match starts whose anchor character ends at byte j, or -1: the characters after
    // it are matched forwards, those before it backwards.
    const size_t a = pattern.AnchorChar();
    const auto matchAround = [&](int64_t j) -> int64_t {
        for (uint32_t i = starts[a]; i < starts[a + 1]; ++i) {
            const TUtf8Pattern::TPacked& f = packed[i];
            if (f.Bytes[f.Length - 1] != t[j])
                continue;
            // j is the form's last byte: a three-byte form ending at 10 starts at 8. Its end lies
            // within the range because j does, so only the start needs a check.
            int64_t start = j - f.Length + 1;
            if (start < from || !SameBytes(t + start, f.Bytes, f.Length))
                continue;
            int64_t end = j + 1;
            bool ok = true;
            for (size_t k = a + 1; ok && k < chars; ++k) {
                const TUtf8Pattern::TPacked* g = packed + starts[k];
                const TUtf8Pattern::TPacked* gEnd = packed + starts[k + 1];
                for (; g != gEnd; ++g)
                    if (end + g->Length <= to && SameBytes(t + end, g->Bytes, g->Length))
                        break;
                ok = g != gEnd;
                if (ok)
                    end += g->Length;
            }
            // Tests k before lowering it, so the characters a - 1 down to 0 are visited, and none
            // when the anchor is the first character. Each form must end where the part matched so
            // far begins.
            for (size_t k = a; ok && k-- > 0;) {
                const TUtf8Pattern::TPacked* g = packed + starts[k];
                const TUtf8Pattern::TPacked* gEnd = packed + starts[k + 1];
                for (; g != gEnd; ++g)
                    if (start - g->Length >= from &&
                        SameBytes(t + start - g->Length, g->Bytes, g->Length))
                        break;
                ok = g != gEnd;
                if (ok)
                    start -= g->Length;
            }
            if (ok && (!isWord || IsWholeWordInUtf8(utf8, static_cast<size_t>(start),
                                                  static_cast<size_t>(end), isWord, context)))
                return start;
        }
        return -1;
    };
    // Where a match starts whose first character's last byte stands at j, or -1; of forms of
    // different length the one starting last (nearest to To).
    const auto matchAt = [&](int64_t j) -> int64_t {
        int64_t best = -1;
        for (uint32_t i = starts[0]; i < starts[1]; ++i) {
            const TUtf8Pattern::TPacked& f = packed[i];
            const int64_t start = j - f.Length + 1;
            if (f.Bytes[f.Length - 1] == t[j] && start > best && matchesFrom(start, f))
                best = start;
        }
        return best;
    };
    if (range.Backwards) {
        // Going backwards the anchor is not used: the first character's last bytes are looked for
        // from the end, so that the hit is the match starting nearest to To.
        bool last[256] = {};
        for (uint32_t i = starts[0]; i < starts[1]; ++i)
            last[packed[i].Bytes[packed[i].Length - 1]] = true;
        for (int64_t j = to - 1; j >= from; --j)
            if (last[t[j]])
                if (const int64_t at = matchAt(j); at >= 0)
                    return at;
        return -1;
    }
    bool anchor[256] = {};
    for (const char c : pattern.Anchors())
        anchor[static_cast<unsigned char>(c)] = true;
    const std::string& anchors = pattern.Anchors();
    int64_t p = from;
    // A pattern that is not empty has at least one anchor byte, so want[0] is always filled. With
    // more than four, this part is skipped and the loop at the end does the whole range.
    if (anchors.size() <= 4) {
        // Sixteen bytes at a time through the compilers' vector types (one compare per
        // anchor and block), without a platform header.
        TBlock want[4];
        const size_t k = anchors.size();
        for (size_t i = 0; i < k; ++i)
            for (int b = 0; b < 16; ++b)
                want[i][b] = static_cast<unsigned char>(anchors[i]);
        // Runs only while sixteen bytes remain before to, so no load reads past the range.
        for (; to - p >= 16; p += 16) {
            TBlock block;
            // Copied rather than cast, as t + p need not be aligned for a vector.
            std::memcpy(&block, t + p, 16);
            TBlock any = block == want[0];
            for (size_t i = 1; i < k; ++i)
                any |= block == want[i];
            // An equal byte gives a lane of all ones, others zero; both halves being zero means no
            // anchor in the block, which is then skipped in one test.
            uint64_t half[2];
            std::memcpy(half, &any, 16);
            if (!(half[0] | half[1]))
                continue;
            // Goes through the block in ascending order so that the earliest match is returned.
            // matchAround may read beyond the block, so a match across two blocks is found too.
            for (int b = 0; b < 16; ++b)
                if (anchor[t[p + b]])
                    if (const int64_t at = matchAround(p + b); at >= 0)
                        return at;
        }
    }
    // Takes what the blocks left: for a range of 40 bytes they cover the first 32 and this loop
    // the last 8.
    for (; p < to; ++p)
        if (anchor[t[p]])
            if (const int64_t at = matchAround(p); at >= 0)
                return at;
    return -1;
}
