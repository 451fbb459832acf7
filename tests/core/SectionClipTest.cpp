/*
 * Checks the clipboard form of sections: a subtree is serialized as a small notebook image, parsed
 * back for a notebook of the same or another code page, and rendered as plain text. Payload is the
 * usual source of good input, and the damaged cases are cut from it or built by hand. The last
 * tests cover the size limits and the opposite path, where plain text becomes a section.
 */
#include <gtest/gtest.h>

#include "NotebookFixture.h"
#include "core/Errors.h"
#include "core/InfoList.h"
#include "core/NibFormat.h"
#include "core/SectionClip.h"
#include "core/uSection.h"

namespace {

struct TSectionClipTest : TNotebookFixture, testing::Test {
    // A ("first\r\nsecond"); A>A1 ("\xE0"); A>A1>A1a; B
    static std::string Payload(const TTreeNode* node) {
        std::vector<TDeletedSection> sections;
        AppendSubtree(node, sections);
        return BuildClipSections(sections, TCodePage::Win1251);
    }
    TSectionClipTest() {
        Notebook.AddMode = 0;
        A = Tree().AddRoot("A");
        Section(A).Content = "first\r\nsecond";
        A1 = Tree().AddChild(A, "A1");
        Section(A1).Content = "\xE0"; // CYRILLIC SMALL LETTER A in Windows-1251
        Tree().AddChild(A1, "A1a");
        Tree().AddRoot("B");
    }
    // Both nodes belong to the fixture's tree. The constructor sets them so that tests can copy
    // from either level.
    TTreeNode* A = nullptr;
    TTreeNode* A1 = nullptr;
};

TEST_F(TSectionClipTest, ACopiedSubtreeComesBackWithItsLevelsAndTexts) {
    const std::string payload = Payload(A);
    const std::vector<TDeletedSection> back = ParseClipSections(payload, TCodePage::Win1251);
    // B is outside the copied subtree, so just A, A1 and A1a come back.
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[0].Name, "A");
    EXPECT_EQ(back[0].Content, "first\r\nsecond");
    EXPECT_EQ(back[1].Level, 1);
    EXPECT_EQ(back[1].Content, "\xE0");
    EXPECT_EQ(back[2].Level, 2);
    EXPECT_EQ(back[2].Name, "A1a");
    // The header names the code page, so another page's notebook gets the same characters.
    const std::vector<TDeletedSection> dos = ParseClipSections(payload, TCodePage::Dos866);
    EXPECT_EQ(dos[1].Content, "\xA0"); // the same letter in CP866
    // A1 is at level 1 in the notebook but 0 in its own payload: levels count from the copied
    // node.
    EXPECT_EQ(ParseClipSections(Payload(A1), TCodePage::Win1251)
                  .front()
                  .Level,
              0);
}

TEST_F(TSectionClipTest, ThePlainTextIsTheOutlineThenEachSection) {
    const std::string payload = Payload(A);
    // The outline has one tab per level. The result is UTF-8 with bare line feeds, so \xE0 becomes
    // \xD0\xB0, and the empty A1a adds just its name.
    EXPECT_EQ(ClipPlainText(ParseClipSections(payload, TCodePage::Win1251), TCodePage::Win1251),
              "A\n\tA1\n\t\tA1a\n"
              "\nA\nfirst\nsecond\n"
              "\nA1\n\xD0\xB0\n"
              "\nA1a\n");
}

TEST_F(TSectionClipTest, ADamagedOrHostilePayloadIsRefusedWithAMessage) {
    const std::string good = Payload(A);
    TInfoList header;
    header.SetValue("CodePage", "12345");
    TSectionTree one;
    one.AddRoot("x");
    const std::string unknownPage = BuildNib(header, one);
    // The same header is used again with a known page, so the next image can fail only on its
    // character.
    header.SetValue("CodePage", "866");
    TSectionTree lossy;
    lossy.AddRoot("\xFC"); // CP866 "№", which Windows-1252 lacks
    const std::string noRoom = BuildNib(header, lossy);
    // The level jump is a whole image with correct lengths: 7 counts the bytes of "a\r\n\t\t\tb",
    // where b sits three levels below a. The huge length, 0x7FFFFFFF in little-endian order, has
    // no data after it. Strings with zero bytes need an explicit size, or they would end at the
    // first zero.
    const struct {
        const char* What;
        std::string Payload;
        const char* Message;
    } cases[] = {
        {"empty", "", "Invalid file structure"},
        {"no signature", "NIX\x01" + good.substr(4), "Invalid file structure"},
        {"cut short", good.substr(0, good.size() - 3), "Invalid file structure"},
        {"a level jump", "NIB\x01" + std::string("\0\0\0\0", 4) + std::string("\x07\0\0\0", 4) +
                             "a\r\n\t\t\tb" + std::string(8, '\0'),
         "Invalid level"},
        {"a huge length", "NIB\x01" + std::string("\xFF\xFF\xFF\x7F", 4), "Invalid file structure"},
        {"no sections", "NIB\x01" + std::string(8, '\0'), "holds no section"},
        {"an unknown code page", unknownPage, "which Lumko does not know"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // EXPECT_THROW would not show the message, so the exception is caught here and its text
        // searched.
        try {
            ParseClipSections(c.Payload, TCodePage::Win1251);
            ADD_FAILURE() << "accepted";
        } catch (const ELumkoError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
        }
    }
    // The image is well formed and its page is known, but a character without a place in the
    // target page is refused, not replaced.
    EXPECT_THROW(ParseClipSections(noRoom, TCodePage::Win1252), ELumkoError);
}

TEST_F(TSectionClipTest, ABigPayloadIsRefusedBeforeItIsRead) {
    // The limit itself is still accepted, and a second argument of 0 doesn't lead to a memory
    // refusal.
    EXPECT_EQ(ClipSizeRefusal(MaxClipSize, 0), "");
    EXPECT_NE(ClipSizeRefusal(MaxClipSize + 1, 0).find("at most 256 MB"), std::string::npos);
    // 100 MB is refused with 200 MB available, so the check allows for more memory than the
    // payload's own size.
    EXPECT_NE(ClipSizeRefusal(100 << 20, 200 << 20).find("more memory than is available"),
              std::string::npos);
    EXPECT_EQ(ClipSizeRefusal(10 << 20, 200 << 20), "");
}

TEST_F(TSectionClipTest, PlainTextBecomesOneSectionNamedAfterItsFirstLine) {
    TDeletedSection s = SectionFromPlainText("  Title line\nbody\r\nend", TCodePage::Win1251);
    EXPECT_EQ(s.Name, "Title line");
    // Only the name is trimmed. The content keeps its leading spaces, and a lone \n becomes \r\n
    // while an existing \r\n is not doubled.
    EXPECT_EQ(s.Content, "  Title line\r\nbody\r\nend");
    EXPECT_EQ(SectionFromPlainText("\xD0\xB0", TCodePage::Win1251).Name, "\xE0");
    // Windows-1251 has the euro sign but not the emoji, so one character that doesn't fit refuses
    // the whole text.
    EXPECT_THROW(SectionFromPlainText("\xE2\x82\xAC\xF0\x9F\x98\x80", TCodePage::Win1251),
                 ELumkoError);
}

} // namespace
