/*
 * Checks how place holders in a text pattern are filled in and how the list of patterns survives
 * in the registry-style settings file. Expansion is tested as a plain function from text and
 * values to text. Storage is tested through separate TLmkRegFile objects on one temporary file, so
 * that what one writes has to reach another through the file. The last test starts from
 * hand-written files with odd contents.
 */
#include "core/TextPatterns.h"

#include <gtest/gtest.h>

#include "TempFiles.h"
#include "settings/LmkPatterns.h"
#include "settings/LmkRegFile.h"

namespace {

TEST(TextPatterns, PlaceHoldersAreFilledOnce) {
    // The values are, in order, those for %date%, %time%, %section% and %notebook%.
    const TPatternValues v{"25.12.2026", "21:05", "To do", "Notes"};
    const struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"%date% %time%", "25.12.2026 21:05"},
        {"[%section%] of %notebook%", "[To do] of Notes"},
        {"100%% sure, 50%%%date%", "100% sure, 50%25.12.2026"},
        {"%%date%%", "%date%"},
        {"50% off, %unknown%, %DATE%, %", "50% off, %unknown%, %DATE%, %"},
        {"%date%%time%", "25.12.2026" "21:05"},
        {"", ""},
    };
    // The text is read once from left to right, and "%%" gives one percent sign. In "50%%%date%"
    // the first two signs become "%" and the third opens %date%, while "%%date%%" ends as the
    // plain text "%date%". Unknown names and names in capitals stay as they are.
    for (const auto& c : cases)
        EXPECT_EQ(ExpandPattern(c.Text, v), c.Expected) << c.Text;
    // A value that looks like a place holder is not expanded again.
    EXPECT_EQ(ExpandPattern("%section%!", {"d", "t", "%date%", "n"}), "%date%!");
}

TEST(TextPatterns, TheStoreKeepsAnyTextAndAnEmptyList) {
    TTempDir dir;
    const std::string file = dir.File("Lumko.reg");
    {
        TLmkRegFile reg(file);
        EXPECT_EQ(ReadPatterns(reg), DefaultPatterns()) << "a first start has the examples";
        ASSERT_EQ(DefaultPatterns().size(), 2u);
        EXPECT_EQ(DefaultPatterns()[0].Name, "Date heading");
        EXPECT_EQ(DefaultPatterns()[1].Name, "Meeting notes");
    }
    // Quotes, brackets, backslashes and line breaks are what the file format itself is built from,
    // so they must come back unchanged.
    const std::vector<TTextPattern> tricky = {
        {"Key = \"value\" [x]", "a=b\n[HKEY_CURRENT_USER\\Software]\n\"quoted\" \\ end\n"},
        {"\xD0\x9F\xD0\xBB\xD0\xB0\xD0\xBD", "\xD0\x94\xD0\xB0\xD1\x82\xD0\xB0: %date%\r\n\t100%%"},
        {"empty", ""},
    };
    {
        TLmkRegFile reg(file);
        WritePatterns(reg, tricky);
    }
    {
        TLmkRegFile reg(file);
        EXPECT_EQ(ReadPatterns(reg), tricky) << "read back by another program from the file";
        EXPECT_EQ(reg.ReadString("Main", "Other", "kept"), "kept");
    }
    const std::string text = ReadText(file);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Lumko\\Options\\Templates]"),
              std::string::npos);
    EXPECT_EQ(text.find("\n[HKEY_CURRENT_USER\\Software]"), std::string::npos)
        << "a text line never becomes a key of the file";
    {
        TLmkRegFile reg(file);
        WritePatterns(reg, {});
        TLmkRegFile again(file);
        EXPECT_TRUE(ReadPatterns(again).empty()) << "removing every pattern does not bring back the examples";
        // A name cannot span lines.
        WritePatterns(reg, {{"one\r\ntwo", "x"}});
        // This reader was opened before the last write and must still see it. The name is cut at
        // its line break.
        EXPECT_EQ(ReadPatterns(again), (std::vector<TTextPattern>{{"one", "x"}}));
    }
}

TEST(TextPatterns, AStrangeFileReadsAsFarAsItMakesSense) {
    TTempDir dir;
    const std::string file = dir.File("Lumko.reg");
    WriteText(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Lumko\\Options\\Templates]\r\n"
                    "\"Count\"=dword:7fffffff\r\n\"Name0\"=\"a\"\r\n\"Text0\"=\"x\"\r\n"
                    "\"Text1\"=\"no name\"\r\n\"Name2\"=\"c\"\r\n\r\n");
    TLmkRegFile reg(file);
    // The huge count is no obstacle: entry 1 is passed over for want of a name, and entry 2,
    // without a text, gets an empty one.
    EXPECT_EQ(ReadPatterns(reg), (std::vector<TTextPattern>{{"a", "x"}, {"c", ""}}));
    WriteText(file, "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Lumko\\Options\\Templates]\r\n"
                    "\"Count\"=\"-5\"\r\n\r\n");
    TLmkRegFile other(file);
    // A count of "-5" is treated like no stored list, so the examples return, unlike after an
    // empty list was saved.
    EXPECT_EQ(ReadPatterns(other), DefaultPatterns());
}

} // namespace
