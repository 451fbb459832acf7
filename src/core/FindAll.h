// The search behind "Find all" and lumko-nib grep: every match of a pattern in stored section
// text (bytes in the notebook's code page, lines ended by CR LF, CR or LF), with the line each
// lies on, under the find dialog's case and whole-word rules. The case folding and the word
// characters of a code page are worked out here from Unicode, so the command-line tool and the
// window compare bytes alike.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "core/CodePage.h"
#include "core/TextSearch.h"

// The byte of the lower-case letter for each byte of cp (itself where the page has none), and
// whether a byte stands for a word character (a letter, a digit or '_').
std::array<char, 256> CodePageCaseFolding(TCodePage cp);
std::array<uint8_t, 256> CodePageWordBytes(TCodePage cp);

// One match and the line that holds it. Offsets are bytes of the searched text; the line runs
// from LineStart to LineEnd, its break not included.
struct TLineMatch {
    int32_t Line = 0; // from 1
    size_t LineStart = 0;
    size_t LineEnd = 0;
    size_t Start = 0;
    size_t Length = 0;
};

// A pattern prepared once for many texts. The search looks for one byte of the pattern (in
// each of its cases) with the C library's memchr, which scans many bytes a step, and checks the
// pattern around each hit; Tune picks the byte that is rarest in a sample of the texts, so a
// text that holds no match costs little more than a scan of its bytes. Where a byte has more
// than two cases, a skip table over folded bytes (Horspool) does the work. The rules' tables
// must outlive it.
class TBytePattern {
public:
    TBytePattern(std::string_view pattern, const TSearchRules<char>& rules);
    bool Empty() const { return FPattern.empty(); }
    size_t Length() const { return FPattern.size(); }
    // Whether a match (by the rules, whole word included) starts at offset.
    bool MatchesAt(std::string_view text, size_t offset) const;
    // The first match at or after from, or npos.
    size_t Find(std::string_view text, size_t from) const;
    size_t Find(std::string_view text, size_t from, size_t& length) const {
        length = FPattern.size();
        return Find(text, from);
    }
    // Chooses the byte to look for by how often each occurs in sample.
    void Tune(std::string_view sample);

private:
    size_t FindBySkips(std::string_view text, size_t from) const;
    void Choose(size_t index);
    // The byte looked for: its place in the pattern and the bytes that fold to it.
    size_t FAnchor = 0;
    std::array<unsigned char, 2> FAnchorBytes{};
    size_t FAnchorCount = 0;
    std::string FPattern; // folded
    std::array<uint8_t, 256> FSkip{};
    std::array<char, 256> FFold{};
    const uint8_t* FWord;
    bool FFolds;
};

// A pattern for the text of a UTF-8 notebook, under the rules of the find dialog there: each
// character matches any of its case forms (Unicode's simple case folding, see TUtf8Pattern),
// and whole words are bounded by the characters isWord names. A match's length follows the
// forms it met. isWord and its context must outlive it.
class TUtf8LinePattern {
public:
    TUtf8LinePattern(TUtf8Pattern pattern, TIsWordChar isWord, const void* context);
    bool Empty() const { return FPattern.Empty(); }
    bool MatchesAt(std::string_view text, size_t offset) const;
    // The first match at or after from and its length in bytes, or npos.
    size_t Find(std::string_view text, size_t from, size_t& length) const;
    // Looks first for the character that is rarest in sample.
    void Tune(std::string_view sample) { FPattern.ChooseAnchor(sample); }

private:
    // The length of the match that starts at offset, whole words aside, or 0.
    size_t MatchLength(std::string_view text, size_t offset) const;
    TUtf8Pattern FPattern;
    TIsWordChar FIsWord;
    const void* FContext;
};

// The Unicode rules a UTF-8 search needs beyond the core's reach (the case forms of a
// pattern's characters, the letters and digits that make words), which come from the Qt side
// as the window's find has them: a program installs them at start. Without them only ASCII
// letters fold, and only ASCII letters, digits and '_' make words.
struct TUtf8SearchRules {
    // The forms of a pattern given in UTF-8 (invalid bytes stand for themselves).
    TUtf8Pattern (*Pattern)(std::string_view utf8, bool matchCase) = nullptr;
    TIsWordChar IsWord = nullptr;
    const void* WordContext = nullptr;
};
void SetUtf8SearchRules(const TUtf8SearchRules& rules);
const TUtf8SearchRules& Utf8SearchRules();

// The pattern of Find all and grep for a notebook of either kind: bytes compared through the
// code page's tables, or UTF-8 through its case forms.
using TLinePattern = std::variant<TBytePattern, TUtf8LinePattern>;
// Built from the pattern's UTF-8 text (for UTF-8, by the installed rules); an empty pattern,
// which finds nothing, when the code page cannot hold the text.
TLinePattern MakeLinePattern(std::string_view utf8, TCodePage cp, bool matchCase,
                             bool wholeWord);
inline bool PatternEmpty(const TLinePattern& p) {
    return std::visit([](const auto& x) { return x.Empty(); }, p);
}
inline bool PatternMatchesAt(const TLinePattern& p, std::string_view text, size_t offset) {
    return std::visit([&](const auto& x) { return x.MatchesAt(text, offset); }, p);
}
inline void TunePattern(TLinePattern& p, std::string_view sample) {
    std::visit([&](auto& x) { x.Tune(sample); }, p);
}

// The editor's length of stored text in cp: UTF-16 units, a CR LF one character. In UTF-8
// a character beyond U+FFFF takes two units, and each byte of an invalid sequence one.
int64_t EditorLength(std::string_view stored, TCodePage cp);

// Adds the line breaks of text[from, to) to line (CR LF, CR and LF are one each), and moves
// lineStart behind the last of them.
void CountLineBreaks(std::string_view text, size_t from, size_t to, int32_t& line,
                     size_t& lineStart);

// Calls found(match) for each match in text, in text order; a match begins after the end of
// the one before. found returns false to stop, and so does the function then.
template <class P, class F> bool ForEachLineMatch(std::string_view text, const P& pattern, F found) {
    if (pattern.Empty())
        return true;
    TLineMatch m;
    m.Line = 1;
    size_t counted = 0; // line breaks are counted up to here
    size_t length = 0;
    for (size_t at = pattern.Find(text, 0, length); at != std::string_view::npos;
         at = pattern.Find(text, at + length, length)) {
        CountLineBreaks(text, counted, at, m.Line, m.LineStart);
        counted = at;
        size_t end = at + length;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n')
            ++end;
        m.LineEnd = end;
        m.Start = at;
        m.Length = length;
        if (!found(static_cast<const TLineMatch&>(m)))
            return false;
    }
    return true;
}
template <class F> bool ForEachLineMatch(std::string_view text, const TLinePattern& pattern, F found) {
    return std::visit([&](const auto& p) { return ForEachLineMatch(text, p, found); }, pattern);
}

// The path shown for a section in the results: its ancestors' names and its own, joined by
// " / ".
inline constexpr std::string_view ResultPathSeparator = " / ";

// The title of the results: "3 matches in 2 sections", "1 match in 1 section", "0 matches";
// "more than N matches..." when the search stopped at its limit.
std::string FindAllSummary(size_t matches, size_t sections, bool limited);
