// The window-free rules of opening, saving, importing and renaming.
#include <gtest/gtest.h>

#include "core/Lifecycle.h"
#include "core/SectionPath.h"
#include "core/SectionTree.h"
#include "core/uUtils.h"

// Only what follows the last dot of the file name counts: a folder called "a.nib" does not make
// its file a notebook, and neither does "x.nib.bak".
TEST(LifecycleTest, OpenKindFollowsTheExtensionWhateverItsCase) {
    const struct {
        const char* File;
        TOpenKind Kind;
    } cases[] = {
        {"/a/b.nib", TOpenKind::Notebook},     {"/a/B.NiB", TOpenKind::Notebook},
        {"/a/Notes.TXT", TOpenKind::Text},     {"/a/n.txt", TOpenKind::Text},
        {"/a/data.xml", TOpenKind::Foreign},   {"/a/README", TOpenKind::Foreign},
        {"/a.nib/readme", TOpenKind::Foreign}, {"/a/x.nib.bak", TOpenKind::Foreign},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenKindOf(c.File), c.Kind) << c.File;
}

// The last extension is replaced, so "archive.tar.gz" keeps its ".tar". A name without one gets
// ".nib" appended, even if its folder has a dot, and a name already ending in ".nib" stays the
// same.
TEST(LifecycleTest, SaveDerivesTheNibNameInTheSameFolder) {
    const struct {
        const char* From;
        const char* To;
    } cases[] = {
        {"/home/u/Notes.TXT", "/home/u/Notes.nib"},
        {"/home/u/data.xml", "/home/u/data.nib"},
        {"/home/u/README", "/home/u/README.nib"},
        {"/home/u/a.b/c", "/home/u/a.b/c.nib"},
        {"/home/u/x.nib", "/home/u/x.nib"},
        {"/home/u/archive.tar.gz", "/home/u/archive.tar.nib"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaveNameFor(c.From), c.To) << c.From;
}

TEST(LifecycleTest, FileNameParts) {
    EXPECT_EQ(ExtractFileName("/a/b/Notes.TXT"), "Notes.TXT");
    EXPECT_EQ(ExtractFileName("plain"), "plain");
    // The extension includes its dot and keeps its case, so callers have to fold the case
    // themselves.
    EXPECT_EQ(ExtractFileExt("/a/b/Notes.TXT"), ".TXT");
    EXPECT_EQ(ExtractFileExt("/a.d/none"), "");
    // Only the file name is compared, without regard to case, and it must match whole: with ".nib"
    // added it is an ordinary name.
    EXPECT_TRUE(IsUnnamed("(No Name)"));
    EXPECT_TRUE(IsUnnamed("/some/folder/(no name)"));
    EXPECT_FALSE(IsUnnamed("/some/folder/(No Name).nib"));
    EXPECT_FALSE(IsUnnamed("/x/notes.nib"));
}

TEST(LifecycleTest, CaptionShowsTheHeaderNameBeforeTheTitle) {
    TInfoList info;
    // Without a name in the header the title stands alone, with no dash.
    EXPECT_EQ(CaptionText(info, TCodePage::Win1251), "Lumko");
    info.SetValue("Name", "Diary");
    EXPECT_EQ(CaptionText(info, TCodePage::Win1251), "Diary - Lumko");
    // The header stores bytes of the code page, while the caption is UTF-8, so seven bytes become
    // fourteen.
    info.SetValue("Name", "\xC4\xED\xE5\xE2\xED\xE8\xEA"); // "Дневник" in Windows-1251
    EXPECT_EQ(CaptionText(info, TCodePage::Win1251),
              "\xD0\x94\xD0\xBD\xD0\xB5\xD0\xB2\xD0\xBD\xD0\xB8\xD0\xBA - Lumko");
}

TEST(LifecycleTest, CaptionCutsALongNameAndLeavesTheHeaderWhole) {
    // 16 MB of "Д" in Windows-1251, 32 MB as UTF-8: more than a window system takes.
    TInfoList info;
    info.SetValue("Name", std::string(16 << 20, '\xC4'));
    const std::string caption = CaptionText(info, TCodePage::Win1251);
    std::string expected;
    // ShownTextLength counts characters, not bytes, and includes the three dots, so three fewer
    // letters remain. The " - Lumko" part comes on top of it.
    for (size_t i = 0; i + 3 < ShownTextLength; ++i)
        expected += "\xD0\x94";
    EXPECT_EQ(caption, expected + "... - Lumko");
    // Shortening is for display only; the stored name keeps all its bytes.
    EXPECT_EQ(info.Value("Name").size(), size_t(16 << 20));
}

// CR LF, a lone LF and a lone CR each count as one line end. A last line without an end gets one,
// a text that already has it gains no extra empty line, and an empty text stays empty.
TEST(LifecycleTest, TextBecomesLinesEachEndedByCrLf) {
    const struct {
        const char* In;
        const char* Out;
    } cases[] = {
        {"", ""},
        {"abc", "abc\r\n"},
        {"a\nb", "a\r\nb\r\n"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\r\nb\r\n"},
        {"a\n\nb", "a\r\n\r\nb\r\n"},
        {"\n", "\r\n"},
        {"a\r\n\r\n", "a\r\n\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextToLines(c.In), c.Out) << c.In;
}

TEST(LifecycleTest, ImportReadsUtf8AsUtf8AndAnythingElseInTheCodePage) {
    // "Привет" in UTF-8, with and without a byte order mark.
    const std::string utf8 = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82";
    const std::string cp1251 = "\xCF\xF0\xE8\xE2\xE5\xF2";
    // Both files must give the same result, so the byte order mark may appear neither in the shown
    // text nor in the content.
    for (const std::string& file : {utf8 + "\r\n", "\xEF\xBB\xBF" + utf8 + "\r\n"}) {
        const TImportedText t = ImportTextImage(file, TCodePage::Win1251);
        EXPECT_TRUE(t.Utf8);
        // Shown is UTF-8 with LF line ends, while Content.Bytes holds the same text in the code
        // page with CR LF.
        EXPECT_EQ(t.Shown, utf8 + "\n");
        EXPECT_TRUE(t.Content.Ok());
        EXPECT_EQ(t.Content.Bytes, cp1251 + "\r\n");
    }
    // The same word stored in Windows-1251 is no valid UTF-8: every byte is a character.
    const TImportedText t = ImportTextImage(cp1251 + "\r\nx\ry", TCodePage::Win1251);
    EXPECT_FALSE(t.Utf8);
    // The missing last line end is added to the content only; the shown text ends as the file did.
    EXPECT_EQ(t.Shown, utf8 + "\nx\ny");
    EXPECT_EQ(t.Content.Bytes, cp1251 + "\r\nx\r\ny\r\n");
}

TEST(LifecycleTest, ImportCountsCharactersTheCodePageCannotHold) {
    // "a€b✓" : the euro sign is in Windows-1252, the check mark in no single-byte page.
    const TImportedText t = ImportTextImage("a\xE2\x82\xAC"
                                            "b\xE2\x9C\x93",
                                            TCodePage::Win1252);
    EXPECT_TRUE(t.Utf8);
    // The euro sign fits the page as byte 80 and is not counted. The check mark is stored as "?"
    // and remembered as the first character that was lost.
    EXPECT_EQ(t.Content.BadCount, 1u);
    EXPECT_EQ(t.Content.FirstBadChar, U'\u2713');
    EXPECT_EQ(t.Content.Bytes, "a\x80"
                               "b?\r\n");
}

// The result is nullopt when the old name stays. The new text is cleaned before it is compared, so
// "  Diary" equals "Diary" and blanks alone count as empty. A change of case is a real change. A
// line break, CR LF included, becomes a single space, as a name takes one line.
TEST(LifecycleTest, EditedNameKeepsTheOldNameForEmptyOrEqualText) {
    const struct {
        const char* Old;
        const char* New;
        std::optional<std::string> Result;
    } cases[] = {
        {"Diary", "", std::nullopt},
        {"Diary", "Diary", std::nullopt},
        {"Diary", "  \t", std::nullopt},
        {"Diary", "  Diary", std::nullopt},
        {"Diary", "diary", "diary"},
        {"Diary", "Notes", "Notes"},
        {"Diary", "\tTwo\r\nlines", "Two lines"},
        {"Diary", "a\nb", "a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditedName(c.Old, c.New), c.Result) << c.New;
}

TEST(LifecycleTest, SectionPathJoinsAncestorsWithBackslashes) {
    TSectionTree tree;
    TTreeNode* a = tree.AddRoot("A");
    TTreeNode* b = tree.AddChild(a, "B");
    TTreeNode* c = tree.AddChild(b, "C");
    // A backslash in a name is not escaped, so this path reads the same as that of a section E
    // under D.
    TTreeNode* d = tree.AddRoot("D\\E");
    EXPECT_EQ(SectionPath(a), "A");
    EXPECT_EQ(SectionPath(c), "A\\B\\C");
    EXPECT_EQ(SectionPath(d), "D\\E");
    // No section is valid input and gives an empty path.
    EXPECT_EQ(SectionPath(nullptr), "");
}
