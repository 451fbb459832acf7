// Finding text in a section the way the find dialog does: the range each direction searches,
// the whole-word and case rules, the walk of replace all, and positions in stored text (CR LF
// counts as one character, as in the editor). The rules work on any character type: the
// editor's UTF-16 text and a section's stored bytes use the same code, with tables the caller
// fills from the locale.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

enum class TSearchDirection { Down = 0, Up = 1, Everywhere = 2 };

// Where one search looks: a match must lie wholly within [From, To). Backwards finds the
// match nearest to To.
struct TSearchRange {
    int64_t From = 0;
    int64_t To = 0;
    bool Backwards = false;
    bool operator==(const TSearchRange&) const = default;
};

// The range of a search in one section from its selection [selStart, selEnd) (either order)
// and its length: Down from the selection's end, Up back from its start, Everywhere the whole
// text. Positions are clamped to the text.
TSearchRange SectionSearchRange(TSearchDirection direction, int64_t selStart, int64_t selEnd,
                                int64_t length);
// The range of a section that a search over each section walks into: the whole text, from its
// start (back from its end for Up), whatever selection the section remembers, so that no match
// of a section the walk passes is missed.
TSearchRange EnteredSectionRange(TSearchDirection direction, int64_t length);
// The range of the search that follows a replacement or a skipped match in the same text, so
// that replace all ends: forwards from resumeAt (the end of the inserted text or of the
// skipped match) for Down and Everywhere, backwards from the match's start for Up, whatever
// the replacement holds.
TSearchRange FollowingSearchRange(TSearchDirection direction, int64_t matchStart,
                                  int64_t resumeAt, int64_t length);

// How characters compare. Fold maps every character value to its case-folded one (nullptr:
// case sensitive); Word tells the characters of a word (nullptr: any match counts, not only
// whole words). Tables are indexed by the unsigned character value and cover the whole type
// (256 entries for bytes, 65536 for UTF-16 units).
template <class C> struct TSearchRules {
    const C* Fold = nullptr;
    const uint8_t* Word = nullptr;
};

namespace TextSearchDetail {
template <class C> inline size_t Index(C c) {
    return static_cast<size_t>(static_cast<std::make_unsigned_t<C>>(c));
}
template <class C> inline C Folded(const TSearchRules<C>& rules, C c) {
    return rules.Fold ? rules.Fold[Index(c)] : c;
}
} // namespace TextSearchDetail

// Whether [pos, pos + length) of text stands as a whole word: no word character touches it on
// either side.
template <class C>
bool IsWholeWordAt(std::basic_string_view<C> text, size_t pos, size_t length,
                   const uint8_t* word) {
    using namespace TextSearchDetail;
    if (pos > 0 && word[Index(text[pos - 1])])
        return false;
    return pos + length >= text.size() || !word[Index(text[pos + length])];
}

// The first match of pattern in range (the last one when searching backwards), or -1. An
// empty pattern or range finds nothing.
template <class C>
int64_t FindInText(std::basic_string_view<C> text, std::basic_string_view<C> pattern,
                   TSearchRange range, const TSearchRules<C>& rules) {
    using namespace TextSearchDetail;
    const int64_t size = static_cast<int64_t>(text.size());
    const int64_t from = std::max<int64_t>(0, range.From);
    const int64_t to = std::min<int64_t>(size, range.To);
    const int64_t n = static_cast<int64_t>(pattern.size());
    if (n == 0 || to - from < n)
        return -1;
    std::basic_string<C> folded(pattern);
    for (C& c : folded)
        c = Folded(rules, c);
    const C first = folded[0];
    const C* t = text.data();
    const auto matchesAt = [&](int64_t i) {
        for (int64_t k = 1; k < n; ++k)
            if (Folded(rules, t[i + k]) != folded[static_cast<size_t>(k)])
                return false;
        return !rules.Word || IsWholeWordAt(text, static_cast<size_t>(i),
                                            static_cast<size_t>(n), rules.Word);
    };
    const int64_t last = to - n;
    if (!range.Backwards) {
        if (!rules.Fold) {
            for (int64_t i = from; i <= last; ++i)
                if (t[i] == first && matchesAt(i))
                    return i;
        } else {
            for (int64_t i = from; i <= last; ++i)
                if (rules.Fold[Index(t[i])] == first && matchesAt(i))
                    return i;
        }
    } else {
        for (int64_t i = last; i >= from; --i)
            if (Folded(rules, t[i]) == first && matchesAt(i))
                return i;
    }
    return -1;
}

// The answer for one match of replace all with a prompt.
enum class TReplaceAnswer { Yes, No, Cancel };

struct TReplaceWalk {
    // Starts of the replaced matches in the text as it was, ascending.
    std::vector<int64_t> Replaced;
    bool Cancelled = false;
    // Where the last match that was looked at starts in the text as it is after the
    // replacements, and its length there; -1 when none was found.
    int64_t LastStart = -1;
    int64_t LastLength = 0;
};

// Replace all in one text: the first search over range, every following one after the last
// replacement or skipped match (FollowingSearchRange), so each match present at the start is
// visited at most once and the walk always ends. ask(start) is called for each match with its
// start in the text as it would be after the replacements so far; without ask every match is
// replaced. The text itself is not changed: see ApplyReplacements.
template <class C, class Ask>
TReplaceWalk WalkReplaceAll(std::basic_string_view<C> text, std::basic_string_view<C> pattern,
                            size_t replacementLength, TSearchDirection direction,
                            TSearchRange range, const TSearchRules<C>& rules, Ask ask) {
    TReplaceWalk walk;
    const int64_t n = static_cast<int64_t>(pattern.size());
    const int64_t grow = static_cast<int64_t>(replacementLength) - n;
    const int64_t length = static_cast<int64_t>(text.size());
    int64_t shift = 0; // how far the replacements so far moved this match
    for (;;) {
        const int64_t pos = FindInText(text, pattern, range, rules);
        if (pos < 0)
            break;
        // Up replaces behind the search, so earlier text keeps its place.
        const int64_t shown = direction == TSearchDirection::Up ? pos : pos + shift;
        const TReplaceAnswer answer = ask(shown);
        if (answer == TReplaceAnswer::Cancel) {
            walk.Cancelled = true;
            walk.LastStart = shown;
            walk.LastLength = n;
            break;
        }
        walk.LastStart = shown;
        walk.LastLength = n;
        if (answer == TReplaceAnswer::Yes) {
            walk.Replaced.push_back(pos);
            walk.LastLength = static_cast<int64_t>(replacementLength);
            if (direction != TSearchDirection::Up)
                shift += grow;
        }
        range = FollowingSearchRange(direction, pos, pos + n, length);
    }
    if (direction == TSearchDirection::Up)
        std::reverse(walk.Replaced.begin(), walk.Replaced.end());
    return walk;
}

// The text with replacement put in place of the pattern-long match at each start (ascending).
template <class S>
S ApplyReplacements(const S& text, const std::vector<int64_t>& starts, size_t patternLength,
                    const S& replacement) {
    S out;
    out.reserve(text.size() + starts.size() * replacement.size());
    size_t at = 0;
    for (const int64_t s : starts) {
        const size_t start = static_cast<size_t>(s);
        out.append(text.data() + at, start - at);
        out.append(replacement);
        at = start + patternLength;
    }
    out.append(text.data() + at, text.size() - at);
    return out;
}

// Stored section text (lines ended by CR LF, CR or LF) against editor positions, where every
// line break is one character. Positions beyond the text give its end.
size_t StoredOffset(std::string_view stored, int64_t position);
int64_t StoredPosition(std::string_view stored, size_t offset);
// The editor length of stored text.
int64_t StoredLength(std::string_view stored);
// Search in stored text with editor positions: the selection and the result are positions,
// the search runs on the bytes. -1 when nothing is found.
int64_t FindInStored(std::string_view stored, std::string_view pattern,
                     TSearchDirection direction, int64_t selStart, int64_t selEnd,
                     const TSearchRules<char>& rules);

// A pattern for text stored as UTF-8: for each of its characters, every byte form that
// matches there (the character's own and, without match case, those of the characters of the
// same case fold), all whole characters. The caller folds; the search compares bytes.
class TUtf8Pattern {
public:
    TUtf8Pattern() = default;
    explicit TUtf8Pattern(std::vector<std::vector<std::string>> forms);
    bool Empty() const { return FForms.empty(); }
    const std::vector<std::vector<std::string>>& Forms() const { return FForms; }
    // The character a forward search looks for first, and the last bytes of its forms: a
    // match is looked for only where one of them stands, which a vector compare finds many
    // bytes at a time. The first character unless ChooseAnchor picked another.
    size_t AnchorChar() const { return FAnchorChar; }
    const std::string& Anchors() const { return FAnchors; }
    // Picks the character whose last bytes are rarest in sample (text like the one to be
    // searched): a word's first letters may be common where the word is rare.
    void ChooseAnchor(std::string_view sample);

    // The forms packed for the search: those of character k are Packed()[Starts()[k]] up to
    // Packed()[Starts()[k + 1]].
    struct TPacked {
        unsigned char Bytes[4];
        uint8_t Length;
    };
    const std::vector<TPacked>& Packed() const { return FPacked; }
    const std::vector<uint32_t>& Starts() const { return FStarts; }

private:
    void SetAnchor(size_t k);
    std::vector<std::vector<std::string>> FForms;
    size_t FAnchorChar = 0;
    std::string FAnchors;
    std::vector<TPacked> FPacked;
    std::vector<uint32_t> FStarts;
};

// The first match of pattern in range of utf8 (byte offsets), the last one when searching
// backwards, or -1. isWord, when given, tells the characters of a word: only a match that no
// word character touches counts.
using TIsWordChar = bool (*)(char32_t, const void* context);
int64_t FindInUtf8(std::string_view utf8, const TUtf8Pattern& pattern, TSearchRange range,
                   TIsWordChar isWord = nullptr, const void* context = nullptr);
// Whether utf8[start, end) stands as a whole word: no word character touches it on either side.
bool IsWholeWordInUtf8(std::string_view utf8, size_t start, size_t end, TIsWordChar isWord,
                       const void* context);
