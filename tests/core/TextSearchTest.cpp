/*
 * Exercises text search in stages: turning a selection into a range, finding a pattern inside that
 * range, and walking a text to replace its matches. A range is written as from, to and a backwards
 * flag, with the end exclusive, and -1 means that nothing was found. The stored-text tests use
 * editor positions, where a line break counts as one whatever its bytes. The replace tests go
 * through the local ReplaceAll helper, which scripts the prompt and records where it was asked.
 * The character rules come from one shared table object.
 */
#include "core/TextSearch.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace {

// ASCII rules: letters fold to lower case; letters, digits and '_' make words.
struct TAsciiRules {
    // Both tables are indexed by byte value 0..255. Bytes from 128 up fold to themselves and are
    // not word characters.
    std::array<char, 256> Fold{};
    std::array<uint8_t, 256> Word{};
    TAsciiRules() {
        for (int c = 0; c < 256; ++c) {
            Fold[c] = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
            Word[c] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                      c == '_';
        }
    }
    // The result points into this object's arrays, so the object must outlive it. A null pointer
    // turns the matching rule off: no folding when case matters, no neighbour test without whole
    // words.
    TSearchRules<char> Rules(bool matchCase, bool wholeWord) const {
        return {matchCase ? nullptr : Fold.data(), wholeWord ? Word.data() : nullptr};
    }
};

// Lives as long as the program, so the pointers handed out by Rules stay valid in each test.
const TAsciiRules Ascii;

TEST(SearchRange, EachDirectionFromTheSelection) {
    struct TCase {
        TSearchDirection Dir;
        int64_t Start, End, Length;
        TSearchRange Expected;
    } cases[] = {
        {TSearchDirection::Down, 3, 5, 10, {5, 10, false}},
        {TSearchDirection::Down, 5, 3, 10, {5, 10, false}}, // either order
        {TSearchDirection::Up, 3, 5, 10, {0, 3, true}},
        {TSearchDirection::Everywhere, 3, 5, 10, {0, 10, false}},
        {TSearchDirection::Down, 10, 10, 10, {10, 10, false}}, // empty: finds nothing
        {TSearchDirection::Up, 0, 0, 10, {0, 0, true}},
        {TSearchDirection::Down, 20, 30, 10, {10, 10, false}}, // clamped to the text
    };
    // The direction and the selection are printed on failure because the rows have no names.
    for (const TCase& c : cases)
        EXPECT_EQ(SectionSearchRange(c.Dir, c.Start, c.End, c.Length), c.Expected)
            << int(c.Dir) << " " << c.Start << ".." << c.End;
}

TEST(SearchRange, ASectionTheWalkEntersIsSearchedWhole) {
    // A section entered during the walk has no caret to start from, so the direction changes only
    // the backwards flag and the range covers 0 to the length.
    EXPECT_EQ(EnteredSectionRange(TSearchDirection::Down, 10), (TSearchRange{0, 10, false}));
    EXPECT_EQ(EnteredSectionRange(TSearchDirection::Up, 10), (TSearchRange{0, 10, true}));
    EXPECT_EQ(EnteredSectionRange(TSearchDirection::Everywhere, 10), (TSearchRange{0, 10, false}));
    EXPECT_EQ(EnteredSectionRange(TSearchDirection::Down, 0), (TSearchRange{0, 0, false}));
}

TEST(SearchRange, FollowingSearchStartsPastTheLastMatch) {
    // The last match covers 4..7 of a text of 20. Going down resumes at its end, 7; going up stops
    // at its start, 4, so neither range can return that match again.
    EXPECT_EQ(FollowingSearchRange(TSearchDirection::Down, 4, 7, 20), (TSearchRange{7, 20, false}));
    EXPECT_EQ(FollowingSearchRange(TSearchDirection::Everywhere, 4, 7, 20),
              (TSearchRange{7, 20, false}));
    EXPECT_EQ(FollowingSearchRange(TSearchDirection::Up, 4, 7, 20), (TSearchRange{0, 4, true}));
}

TEST(FindInText, RangesCaseAndWholeWords) {
    struct TCase {
        const char* Text;
        const char* Pattern;
        TSearchRange Range;
        bool MatchCase, WholeWord;
        // Index of the match in Text, counted from the start of the text and not from Range, or
        // -1. In "abc abc" a search from 1 gives 4, not 3.
        int64_t Expected;
    } cases[] = {
        {"abc abc", "abc", {0, 7, false}, false, false, 0},
        {"abc abc", "abc", {1, 7, false}, false, false, 4},
        {"abc abc", "abc", {0, 7, true}, false, false, 4},   // backwards: nearest to the end
        {"abc abc", "abc", {0, 6, true}, false, false, 0},   // must lie wholly inside
        {"abc abc", "abc", {5, 7, false}, false, false, -1}, // no room
        {"xABCx", "abc", {0, 5, false}, false, false, 1},
        {"xABCx", "abc", {0, 5, false}, true, false, -1},
        {"xABCx abc", "ABC", {0, 9, false}, true, false, 1},
        {"cat concat cat_ cat", "cat", {0, 19, false}, false, true, 0},
        {"concat cat_ cat.", "cat", {0, 16, false}, false, true, 12},
        {"concat cat_ cat.", "cat", {0, 16, true}, false, true, 12},
        {"concat", "cat", {0, 6, false}, false, true, -1},
        // A neighbour outside the range still counts for the whole-word test.
        {"xcat", "cat", {1, 4, false}, false, true, -1},
        {"abc", "", {0, 3, false}, false, false, -1},
        {"", "a", {0, 0, false}, false, false, -1},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FindInText<char>(c.Text, c.Pattern, c.Range, Ascii.Rules(c.MatchCase, c.WholeWord)),
                  c.Expected)
            << c.Text << " / " << c.Pattern;
}

TEST(StoredText, PositionsCountALineBreakAsOneCharacter) {
    // The breaks are CR LF, LF and CR: 11 bytes but 10 positions. The pair at bytes 2 and 3 is
    // position 2, so 'c' is position 3 at byte 4.
    const std::string stored = "ab\r\ncd\nef\rg";
    // a b | c d | e f | g  as positions 0..10, breaks one each.
    EXPECT_EQ(StoredLength(stored), 10);
    EXPECT_EQ(StoredOffset(stored, 3), 4u);   // 'c'
    EXPECT_EQ(StoredOffset(stored, 2), 2u);   // the CR LF pair
    // A position past the end is clamped to the end of the bytes.
    EXPECT_EQ(StoredOffset(stored, 99), stored.size());
    EXPECT_EQ(StoredPosition(stored, 4), 3);
    EXPECT_EQ(StoredPosition(stored, stored.size()), 10);
    // Includes 10, the position after the last character, which must survive the round trip like
    // the others.
    for (int64_t p = 0; p <= 10; ++p)
        EXPECT_EQ(StoredPosition(stored, StoredOffset(stored, p)), p);
}

TEST(StoredText, FindsWithEditorPositions) {
    // The last "one" starts at byte 10 but at position 8, since each of the two CR LF pairs before
    // it counts once. The results below are positions.
    const std::string stored = "one\r\ntwo\r\none";
    const TSearchRules<char> rules = Ascii.Rules(false, false);
    EXPECT_EQ(FindInStored(stored, "one", TSearchDirection::Everywhere, 5, 5, rules), 0);
    EXPECT_EQ(FindInStored(stored, "one", TSearchDirection::Down, 1, 1, rules), 8);
    // Upwards from 8 the range ends where the last "one" starts, so only the first one lies inside
    // it. The upper-case pattern matches through folding.
    EXPECT_EQ(FindInStored(stored, "ONE", TSearchDirection::Up, 8, 8, rules), 0);
    EXPECT_EQ(FindInStored(stored, "one", TSearchDirection::Up, 0, 0, rules), -1);
    // "two" starts at position 4, so a search down from 5 has already passed its first letter.
    EXPECT_EQ(FindInStored(stored, "two", TSearchDirection::Down, 5, 5, rules), -1);
}

// Replace all with the given answers (empty: no prompt). Returns the new text and the
// positions the prompt was asked at.
struct TReplaceResult {
    std::string Text;
    // Positions are in the text as changed so far, not in the original one.
    std::vector<int64_t> Asked;
    bool Cancelled;
};
// The walk is given only the length of the replacement, enough to shift the positions it asks at.
// The new text is built afterwards by ApplyReplacements from the original text and the matches the
// walk accepted. Selection bounds are plain indexes into the text here.
TReplaceResult ReplaceAll(const std::string& text, const std::string& pattern,
                          const std::string& replacement, TSearchDirection dir, int64_t selStart,
                          int64_t selEnd, std::string answers = {}, bool wholeWord = false) {
    TReplaceResult r;
    size_t next = 0;
    const TReplaceWalk walk = WalkReplaceAll<char>(
        text, pattern, replacement.size(), dir,
        SectionSearchRange(dir, selStart, selEnd, static_cast<int64_t>(text.size())),
        Ascii.Rules(false, wholeWord), [&](int64_t at) {
            r.Asked.push_back(at);
            // Without a script each match is accepted, as when the user is not prompted.
            if (answers.empty())
                return TReplaceAnswer::Yes;
            // Past the script every answer is the last one: a walk that loops runs out here.
            const char a = next < answers.size() ? answers[next++] : 'C';
            if (r.Asked.size() > 100)
                return TReplaceAnswer::Cancel;
            return a == 'Y' ? TReplaceAnswer::Yes : a == 'N' ? TReplaceAnswer::No : TReplaceAnswer::Cancel;
        });
    r.Text = ApplyReplacements(text, walk.Replaced, pattern.size(), replacement);
    r.Cancelled = walk.Cancelled;
    return r;
}

TEST(ReplaceAll, EndsAndVisitsEachMatchOnce) {
    using D = TSearchDirection;
    // SelStart and SelEnd give the range through SectionSearchRange, and Answers holds one letter
    // for each prompt: Y, N or C. Asked shows the shift: with "ab" replaced by "xyz", the matches
    // at 0, 3 and 6 are asked at 0, 4 and 8. Going up there is no shift, because the replaced text
    // lies behind the matches still to come.
    struct TCase {
        const char* Name;
        std::string Text, Pattern, Replacement;
        D Dir;
        int64_t SelStart, SelEnd;
        std::string Answers;
        std::string Expected;
        std::vector<int64_t> Asked;
    } cases[] = {
        {"down from the caret", "a a a", "a", "b", D::Down, 1, 1, "YYY", "a b b", {2, 4}},
        {"down, replacement holds the text", "a a", "a", "aa", D::Down, 0, 0, "YY", "aa aa",
         {0, 3}},
        {"everywhere, replacement holds the text", "a a", "a", "aa", D::Everywhere, 2, 2, "YY",
         "aa aa", {0, 3}},
        {"everywhere, No does not find the same match again", "a a a", "a", "b",
         D::Everywhere, 0, 0, "NYN", "a b a", {0, 2, 4}},
        {"up, replacement holds the text", "a a", "a", "xa", D::Up, 3, 3, "YY", "xa xa", {2, 0}},
        {"up, No goes on before the skipped match", "a a a", "a", "b", D::Up, 5, 5, "NYY",
         "b b a", {4, 2, 0}},
        {"cancel keeps what was replaced", "a a a", "a", "b", D::Down, 0, 0, "YC", "b a a",
         {0, 2}},
        {"growing shift is shown", "ab ab ab", "ab", "xyz", D::Down, 0, 0, "YYY",
         "xyz xyz xyz", {0, 4, 8}},
        {"nothing found", "xyz", "a", "b", D::Everywhere, 0, 0, "", "xyz", {}},
        {"the pattern in the replacement with no prompt", "aaa", "a", "aa", D::Everywhere, 0, 0,
         "", "aaaaaa", {0, 2, 4}},
    };
    // Text and prompts are compared separately: a walk could produce the right text and still ask
    // at wrong positions.
    for (const TCase& c : cases) {
        const TReplaceResult r =
            ReplaceAll(c.Text, c.Pattern, c.Replacement, c.Dir, c.SelStart, c.SelEnd, c.Answers);
        EXPECT_EQ(r.Text, c.Expected) << c.Name;
        EXPECT_EQ(r.Asked, c.Asked) << c.Name;
    }
}

TEST(ReplaceAll, WholeWordsAndCase) {
    const TReplaceResult r =
        ReplaceAll("Cat concat CAT", "cat", "dog", TSearchDirection::Everywhere, 0, 0, {}, true);
    // The "cat" in "concat" follows a letter and stays. The replacement goes in as given and does
    // not take over the case of "Cat" or "CAT".
    EXPECT_EQ(r.Text, "dog concat dog");
}

} // namespace
