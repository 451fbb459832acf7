#include <gtest/gtest.h>

#include "core/InfoList.h"

TEST(InfoList, KeysIgnoreCaseAndTheSettingRuleHolds) {
    TInfoList list;
    list.SetText("Name=Diary\r\nno equals sign\nAUTHOR=me\rName=second\0ignored");
    EXPECT_EQ(list.Lines.size(), 4u);
    EXPECT_EQ(list.Value("name"), "Diary") << "the first matching line";
    EXPECT_EQ(list.Value("Author"), "me");
    EXPECT_EQ(list.Value("missing"), "");
    list.SetValue("author", "you");
    EXPECT_EQ(list.Lines[2], "author=you") << "written in the caller's spelling, in place";
    list.SetValue("KeyWords", "a=b");
    EXPECT_EQ(list.Lines.back(), "KeyWords=a=b");
    EXPECT_EQ(list.Value("keywords"), "a=b");
    list.SetValue("NAME", "");
    EXPECT_EQ(list.Value("Name"), "second") << "an empty value deletes one line";
    EXPECT_EQ(list.Lines[0], "no equals sign");
    EXPECT_EQ(list.Text(), "no equals sign\r\nauthor=you\r\nName=second\r\nKeyWords=a=b\r\n");
    EXPECT_EQ(list.TextSize(), list.Text().size());
}

TEST(InfoList, CyrillicKeysFoldCase) {
    TInfoList list;
    list.SetText("\xC8\xEC\xFF=1"); // Имя
    EXPECT_EQ(list.Value("\xE8\xEC\xFF"), "1");
}
