/*
 * Exercises a list of "key=value" lines whose keys ignore case, including the letters of
 * Windows-1251. SetText splits a text into lines, Value and SetValue work on the first line whose
 * key matches, and Text joins the lines again with CR LF. Lines without an equals sign are kept as
 * they are.
 */
#include <gtest/gtest.h>

#include "core/InfoList.h"

TEST(InfoList, KeysIgnoreCaseAndTheSettingRuleHolds) {
    TInfoList list;
    // CR LF, a lone LF and a lone CR each end a line, and the text stops at the NUL, which makes
    // four lines.
    list.SetText("Name=Diary\r\nno equals sign\nAUTHOR=me\rName=second\0ignored");
    EXPECT_EQ(list.Lines.size(), 4u);
    EXPECT_EQ(list.Value("name"), "Diary") << "the first matching line";
    EXPECT_EQ(list.Value("Author"), "me");
    EXPECT_EQ(list.Value("missing"), "");
    list.SetValue("author", "you");
    EXPECT_EQ(list.Lines[2], "author=you") << "written in the caller's spelling, in place";
    // Only the first "=" separates key from value, so the value may contain more of them.
    list.SetValue("KeyWords", "a=b");
    EXPECT_EQ(list.Lines.back(), "KeyWords=a=b");
    EXPECT_EQ(list.Value("keywords"), "a=b");
    list.SetValue("NAME", "");
    EXPECT_EQ(list.Value("Name"), "second") << "an empty value deletes one line";
    EXPECT_EQ(list.Lines[0], "no equals sign");
    EXPECT_EQ(list.Text(), "no equals sign\r\nauthor=you\r\nName=second\r\nKeyWords=a=b\r\n");
    EXPECT_EQ(list.TextSize(), list.Text().size());
}

// Several of the pairs that must differ, such as "@" and "`" or C0 and A0, are 0x20 apart just
// like letter pairs, so folding by that bit alone would fail.
TEST(InfoList, KeysFoldCaseAsLettersOfTheCodePage) {
    const struct {
        const char* Key;
        const char* Asked;
        bool Same;
    } cases[] = {
        {"\xC8\xEC\xFF", "\xE8\xEC\xFF", true}, // Имя, имя
        {"\xDF", "\xFF", true},                 // Я, я
        {"\xA8", "\xB8", true},                 // Ё, ё
        {"\xB2", "\xB3", true},                 // І, і
        {"\xA5", "\xB4", true},                 // Ґ, ґ
        {"\xA1", "\xA2", true},                 // Ў, ў
        {"\xAA", "\xBA", true},                 // Є, є
        {"\x80", "\x90", true},                 // Ђ, ђ
        {"\x8A", "\x9A", true},                 // Љ, љ
        {"\xC0", "\xA0", false},                // А, no-break space
        {"\xD7", "\xF7", true},                 // Ч, ч
        {"@", "`", false},
        {"[", "{", false},
        {"\xB5", "\x95", false}, // µ, bullet
    };
    for (const auto& c : cases) {
        TInfoList list;
        list.SetText(std::string(c.Key) + "=1");
        EXPECT_EQ(list.Value(c.Asked), c.Same ? "1" : "") << c.Key << " " << c.Asked;
        list.SetValue(c.Asked, "2");
        // A matching key rewrites the one line; any other key appends a second.
        EXPECT_EQ(list.Lines.size(), c.Same ? 1u : 2u) << c.Key << " " << c.Asked;
    }
}
