/*
 * Checks the rules behind the find history, the whole-number boxes and the go-to command through
 * plain function calls. The history tests hand the same vector and an equality predicate to each
 * call, so duplicates and order are judged across calls. The parsing tests run tables in which
 * nullopt stands for refused input.
 */
#include "core/FindRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The four-iterator form of std::equal also compares lengths, so a prefix such as "ab" never
// equals "abc".
bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return std::tolower(x) == std::tolower(y); });
}

TEST(FindHistory, NewestFirstCaseInsensitiveNoReordering) {
    std::vector<std::string> h;
    const auto rec = [&](const char* t) { RecordInHistory(h, std::string(t), SameIgnoringCase); };
    rec("abc");
    rec("ABC");
    EXPECT_EQ(h, (std::vector<std::string>{"abc"}));
    rec("x");
    rec("y");
    rec("X"); // present: keeps its place, not moved up
    EXPECT_EQ(h, (std::vector<std::string>{"y", "x", "abc"}));
}

TEST(FindHistory, FiftyEntriesAtMost) {
    std::vector<std::string> h;
    // All 51 entries differ, so the last call pushes out the oldest, "1", and leaves "2" at the
    // back.
    for (int i = 1; i <= 51; ++i)
        RecordInHistory(h, std::to_string(i), SameIgnoringCase);
    ASSERT_EQ(h.size(), 50u);
    EXPECT_EQ(h.front(), "51");
    EXPECT_EQ(h.back(), "2");
}

// One past either use of the range matters: 2147483647 is taken, while 2147483648 gives nullopt
// instead of wrapping.
TEST(WholeNumber, WhatTheBoxesTake) {
    struct TCase {
        const char* Text;
        std::optional<int32_t> Expected;
    } cases[] = {{"12", 12},       {"-3", -3},         {"+7", 7},           {" 5 ", 5},
                 {"", std::nullopt}, {"-", std::nullopt}, {"1a", std::nullopt}, {"1.5", std::nullopt},
                 {"2147483647", 2147483647}, {"2147483648", std::nullopt},
                 {"-2147483648", INT32_MIN}, {"99999999999", std::nullopt}};
    for (const TCase& c : cases)
        EXPECT_EQ(ParseWholeNumber(c.Text), c.Expected) << '"' << c.Text << '"';
}

TEST(GoTo, LineAndPositionRules) {
    struct TCase {
        const char* Line;
        const char* Position;
        int32_t Lines;
        std::optional<TGoToTarget> Expected;
    } cases[] = {
        {"-3", "", 10, TGoToTarget{3, 1}},
        {"3", "-4", 10, TGoToTarget{3, 4}},
        {"999", "", 10, TGoToTarget{10, 1}},
        {"2", "500", 10, TGoToTarget{2, 500}}, // the position is not checked against the line
        {"4", "", 0, TGoToTarget{0, 1}},       // no lines: the caret's line
        {"0", "", 10, std::nullopt},
        {"1", "0", 10, std::nullopt},
        {"", "", 10, std::nullopt},
        {"x", "", 10, std::nullopt},
        {"1", "y", 10, std::nullopt},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(GoToTarget(c.Line, c.Position, c.Lines), c.Expected)
            << c.Line << " / " << c.Position;
}

} // namespace
