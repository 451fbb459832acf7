/*
 * Checks the settings store TLmkRegFile against a real file in REGEDIT4 text form: typed values,
 * the recent and favorite lists, the byte layouts of toolbars and margins, and files that are
 * damaged, cut off or no export. Many tests write through one store and read through another on
 * the same path, or compare the file's text, because the file is what programs share. A store also
 * has to take up changes made to its file from outside, which lets a test rewrite the file by hand
 * and go on with the same Reg.
 */
#include "settings/LmkRegFile.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "TempFiles.h"
#include "core/Errors.h"
#include "core/uUtils.h"
#include "settings/RegStore.h"

namespace fs = std::filesystem;

namespace {

using TStrings = std::vector<std::string>;
using TBytes = std::vector<uint8_t>;

// A settings file of its own in a fresh folder, and a store on it.
class TRegFileTest : public testing::Test {
protected:
    // mkdtemp replaces the six X of the template in place, so it needs a writable buffer that ends
    // in a zero, which tmpl.data() gives. Reg comes last because it takes the finished file name;
    // no settings file exists yet at that point.
    TRegFileTest() {
        std::string tmpl = (fs::temp_directory_path() / "lumko-regfile-XXXXXX").string();
        Dir = mkdtemp(tmpl.data());
        FileName = Dir + "/Lumko.reg";
        Reg = std::make_unique<TLmkRegFile>(FileName);
    }
    // Members are destroyed after this body, so the folder is already gone when Reg goes. A store
    // that wrote its file only on destruction would find no folder here.
    ~TRegFileTest() override { fs::remove_all(Dir); }

    // What a second program sees: a new store on the same file.
    TLmkRegFile Reopen() const { return TLmkRegFile(FileName); }
    // The file as written by hand, for values the program itself never writes.
    void WriteFile(const std::string& Body) { WriteText(FileName, "REGEDIT4\n\n" + Body); }

    std::string Dir;
    std::string FileName;
    std::unique_ptr<TLmkRegFile> Reg;
};

// Headers as the file spells them. A section name is the key's path below Software\Lumko, so the
// ToolBar header stands for the section Main\ToolBar. Each ends in a line feed, and value lines
// can be appended directly.
const std::string Main = "[HKEY_CURRENT_USER\\Software\\Lumko\\Main]\n";
const std::string Recent = "[HKEY_CURRENT_USER\\Software\\Lumko\\Recent]\n";
const std::string ToolBar = "[HKEY_CURRENT_USER\\Software\\Lumko\\Main\\ToolBar]\n";

// Gives one binary value of Size bytes, all 01: a Size of 3 makes hex:01,01,01, and 0 leaves
// nothing after the colon. The value stays on one line, however long it is.
std::string HexLine(const std::string& Name, size_t Size) {
    std::string line = "\"" + Name + "\"=hex:";
    for (size_t i = 0; i < Size; ++i)
        line += i ? ",01" : "01";
    return line + "\n";
}

} // namespace

TEST_F(TRegFileTest, NoSettingsGiveTheBuiltInDefaults) {
    EXPECT_EQ(Reg->ReadWindowLeft(), 10);
    EXPECT_EQ(Reg->ReadWindowTop(), 10);
    EXPECT_EQ(Reg->ReadWindowWidth(), 592);
    EXPECT_EQ(Reg->ReadWindowHeight(), 400);
    EXPECT_EQ(Reg->ReadWindowState(), 0);
    EXPECT_EQ(Reg->ReadMaxRecentCount(), 4);
    EXPECT_EQ(Reg->ReadMaxFavoriteCount(), 4);
    EXPECT_TRUE(Reg->ReadRecentList().empty());
    EXPECT_TRUE(Reg->ReadFavoriteList().empty());
    EXPECT_EQ(Reg->ReadRecentFile(0), "");
    EXPECT_TRUE(Reg->ReadToolBarCaptions());
    EXPECT_FALSE(Reg->ReadPrintContents());
    EXPECT_FALSE(Reg->ReadPrintInfo());
    EXPECT_EQ(Reg->ReadPrintMargins(), (TMarginsRect{30, 20, 20, 20}));
    EXPECT_TRUE(Reg->ReadToolBarButtons(0).empty());

    const TToolBarsRegData bars = Reg->ReadToolBarsData();
    for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_EQ(bars[i].Name, "ToolBar" + std::to_string(i));
        EXPECT_EQ(bars[i].Visible, i < 3) << i; // the first three shown
        EXPECT_EQ(bars[i].Break, i == 3) << i;  // on one row
    }
    EXPECT_EQ(bars[0].Width, 356);
    EXPECT_EQ(bars[6].Width, 120);
    EXPECT_FALSE(fs::exists(FileName)); // reading writes nothing
}

TEST_F(TRegFileTest, EveryKindRoundTripsThroughTheFile) {
    // The quote and the backslash need escaping inside a quoted value, and the letters come from
    // several scripts, so both the escaping and the encoding have to be undone exactly.
    const std::string text = "Quote \" back \\ Ünïcödé Заметки 日本";
    // This line break has to survive in a format that is itself made of lines.
    const std::string lines = "line one\r\nline two";
    Reg->WriteString("", "InstallDir", "/usr/bin/");
    Reg->WriteString("Main", "Text", text);
    Reg->WriteString("Main", "Lines", lines);
    // A dword holds 32 bits without a sign, so the lowest integer, 0x80000000, must come back
    // negative.
    Reg->WriteInteger("Main", "Min", std::numeric_limits<int32_t>::min());
    Reg->WriteInteger("Main", "Max", std::numeric_limits<int32_t>::max());
    Reg->WriteBool("Main", "On", true);
    Reg->WriteBinaryStream("Main\\Deep", "Bytes", TBytes{0, 1, 0xFE, 0xFF});
    TToolBarsRegData bars = DefaultToolBarsData();
    bars[2] = {"Custom", -5, true, false};
    Reg->WriteToolBarsData(bars);
    // The three entries reach the ends of the stored fields: 0 and 255 for the byte, -1 for the
    // 32-bit number.
    const TToolButtonsRegData buttons = {{0, 0, true}, {7, 123456, false}, {255, -1, true}};
    Reg->WriteToolBarButtons(3, buttons);
    Reg->WritePrintMargins({1, -2, 300, 40});
    Reg->WriteWindowState(2);
    const TStrings files = {"/a/один.nib", "/b/two.nib"};
    Reg->WriteRecentList(&files);
    Reg->WriteFavoriteList(&files);

    TLmkRegFile other(FileName); // as another program sees it
    EXPECT_EQ(other.ReadString("", "InstallDir", ""), "/usr/bin/");
    EXPECT_EQ(other.ReadString("Main", "Text", ""), text);
    // Names of sections and values are found in any letter case; they were written as Main and
    // Lines.
    EXPECT_EQ(other.ReadString("main", "lines", ""), lines);
    EXPECT_EQ(other.ReadInteger("Main", "Min", 0), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(other.ReadInteger("Main", "Max", 0), std::numeric_limits<int32_t>::max());
    EXPECT_TRUE(other.ReadBool("Main", "On", false));
    EXPECT_EQ(other.ReadBinaryStream("Main\\Deep", "Bytes"), (TBytes{0, 1, 0xFE, 0xFF}));
    EXPECT_EQ(other.ReadToolBarsData(), bars);
    EXPECT_EQ(other.ReadToolBarButtons(3), buttons);
    EXPECT_EQ(other.ReadPrintMargins(), (TMarginsRect{1, -2, 300, 40}));
    EXPECT_EQ(other.ReadWindowState(), 2);
    EXPECT_EQ(other.ReadRecentList(), files);
    EXPECT_EQ(other.ReadFavoriteList(), files);
    EXPECT_EQ(other.ReadFavoriteFile(1), "/b/two.nib");
}

// An integer comes from a dword or from text that is a whole number, with blanks around it
// allowed. The dword's bits are taken as signed, so ffffffff is -1. Other content gives the
// caller's default, and so does 2147483648, which is one above the 32-bit maximum. A boolean is
// true for a number other than zero, so 2 and -1 both count.
TEST_F(TRegFileTest, IntegersAndBooleansReadLeniently) {
    WriteFile(Main + "\"Dword\"=dword:ffffffff\n"
                     "\"Text\"=\"42\"\n"
                     "\"Negative\"=\" -7 \"\n"
                     "\"Word\"=\"abc\"\n"
                     "\"Empty\"=\"\"\n"
                     "\"Huge\"=\"2147483648\"\n"
                     "\"Binary\"=hex:01,00,00,00\n"
                     "\"Zero\"=\"0\"\n"
                     "\"Two\"=\"2\"\n");
    struct TCase {
        const char* Ident;
        int32_t Integer; // read with default 99
        bool Bool;       // read with default true
    };
    // The defaults are chosen to show where a result came from: 99 is stored nowhere, and with
    // true as the default a false can only come from a stored zero.
    const std::vector<TCase> cases = {
        {"Dword", -1, true}, {"Text", 42, true},    {"Negative", -7, true}, {"Word", 99, true},
        {"Empty", 99, true}, {"Huge", 99, true},    {"Binary", 99, true},   {"Zero", 0, false},
        {"Two", 2, true},    {"Missing", 99, true},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Reg->ReadInteger("Main", c.Ident, 99), c.Integer) << c.Ident;
        EXPECT_EQ(Reg->ReadBool("Main", c.Ident, true), c.Bool) << c.Ident;
    }
    // Unlike ReadInteger, these two do not convert: a dword is no text and gives the default, and
    // a text is no bytes.
    EXPECT_EQ(Reg->ReadString("Main", "Dword", "default"), "default");
    EXPECT_TRUE(Reg->ReadBinaryStream("Main", "Text").empty());
}

TEST_F(TRegFileTest, AnIntegerGoesIntoAnExistingTextValueAsText) {
    WriteFile(Main + "\"WindowLeft\"=\"5\"\n");
    Reg->WriteWindowLeft(-20);
    Reg->WriteWindowTop(30);
    Reg->WriteBool("Main", "Flag", true);
    const std::string text = ReadText(FileName);
    // An integer takes over the kind the value has in the file: WindowLeft was text and stays
    // text. WindowTop is new and becomes a dword, with 30 written as 1e. A new boolean is written
    // as text.
    EXPECT_NE(text.find("\"WindowLeft\"=\"-20\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"WindowTop\"=dword:0000001e"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Flag\"=\"1\""), std::string::npos) << text;
    EXPECT_EQ(Reg->ReadWindowLeft(), -20);
}

TEST_F(TRegFileTest, ValuesKeepTheOrderTheyWereWrittenIn) {
    Reg->WriteString("S", "C", "3");
    Reg->WriteString("S", "A", "1");
    Reg->WriteString("S", "B", "2");
    Reg->WriteString("S", "a", "1b"); // a rewrite keeps its place
    TStrings values;
    Reg->ReadSectionValues("S", values);
    // The rewrite through the other letter case changed the second value and added no fourth. The
    // order is that of the first writes, not of the names.
    EXPECT_EQ(values, (TStrings{"3", "1b", "2"}));

    Reg->EraseSection("S");
    EXPECT_FALSE(Reg->SectionExists("S"));
    // An erased section leaves no trace of its old order: C stood first before and now follows B.
    // The vector still holds three values from the earlier read, so the read below must also
    // replace its content rather than append.
    Reg->WriteString("S", "B", "2");
    Reg->WriteString("S", "C", "3");
    Reg->ReadSectionValues("S", values);
    EXPECT_EQ(values, (TStrings{"2", "3"}));
    Reopen().ReadSectionValues("S", values);
    EXPECT_EQ(values, (TStrings{"2", "3"}));
}

TEST_F(TRegFileTest, ListsAreWrittenWholeAndSkipEmptyTexts) {
    const TStrings list = {"x", "y", "z"};
    Reg->WriteList("L", "Item", &list);
    EXPECT_EQ(Reg->ReadString("L", "Item2", ""), "z");
    // The old entry must be gone after the read, since ReadList replaces the content of the list
    // it gets.
    TStrings got = {"stale"};
    Reg->ReadList("L", &got);
    EXPECT_EQ(got, list);

    Reg->ReadList("L", nullptr); // no list, nothing to do
    Reg->WriteList("L", "Item", nullptr);
    EXPECT_TRUE(Reg->ValueExists("L", "Item0"));
    // A shorter list also removes the numbered values left over from the longer one, and an empty
    // list removes the section. Only a null list leaves the stored one alone.
    const TStrings shorter = {"only"};
    Reg->WriteList("L", "Item", &shorter);
    EXPECT_FALSE(Reg->ValueExists("L", "Item1"));
    const TStrings none;
    Reg->WriteList("L", "Item", &none);
    EXPECT_FALSE(Reg->SectionExists("L"));

    WriteFile(Recent + "\"RecentFile0\"=\"/a.nib\"\n"
                       "\"RecentFile1\"=\"\"\n"
                       "\"RecentFile2\"=dword:00000001\n"
                       "\"RecentFile3\"=\"/b.nib\"\n");
    // The empty text and the dword are skipped and the rest closes up, so the file's number 3
    // becomes the second entry. ReadRecentFile on the next line goes by the number in the value's
    // name, not by the place in the list.
    EXPECT_EQ(Reg->ReadRecentList(), (TStrings{"/a.nib", "/b.nib"}));
    EXPECT_EQ(Reg->ReadRecentFile(3), "/b.nib");
}

TEST_F(TRegFileTest, RecentFilesKeepTheNewestUpToTheCapacity) {
    for (int i = 1; i <= 6; ++i)
        Reg->AddRecentFile("/f" + std::to_string(i) + ".nib");
    // Each name goes in front and the built-in capacity is 4, so after six additions the two
    // oldest have dropped out.
    EXPECT_EQ(Reg->ReadRecentList(), (TStrings{"/f6.nib", "/f5.nib", "/f4.nib", "/f3.nib"}));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Reg->ReadRecentFile(i), "/f" + std::to_string(6 - i) + ".nib");
    EXPECT_FALSE(Reg->ValueExists("Recent", "RecentFile4"));

    // A name already there, in other letters' case, changes nothing at all.
    const std::string before = ReadText(FileName);
    Reg->AddRecentFile("/F4.NIB");
    EXPECT_EQ(ReadText(FileName), before);
    // The known name is not moved to the front either: it keeps its place and the spelling it was
    // first stored with.
    EXPECT_EQ(Reg->ReadRecentFile(2), "/f4.nib");
}

TEST_F(TRegFileTest, LetterCaseIsIgnoredBeyondAscii) {
    struct TCase {
        const char* A;
        const char* B;
        bool Same;
    };
    // Letter case is folded for Cyrillic, accented Latin and Greek, while a different letter still
    // counts as different. In the last case the bytes C3 and E3 are no valid UTF-8. They lie 0x20
    // apart, like an upper and a lower case letter in a one-byte code page, and must not be taken
    // for such a pair.
    const std::vector<TCase> cases = {
        {"/home/Документ.nib", "/HOME/документ.NIB", true},
        {"/Ünï.nib", "/üNÏ.nib", true},
        {"/Ωμέγα.nib", "/ΩΜΈΓΑ.nib", true},
        {"/a.nib", "/a.ni", false},
        {"/документ.nib", "/дакумент.nib", false},
        {"/\xFF.nib", "/\xFF.nib", true}, // bytes that are no UTF-8 still compare
        {"/\xC3.nib", "/\xE3.nib", false},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(SameFileNameText(c.A, c.B), c.Same) << c.A << " " << c.B;

    Reg->AddFavoriteFile("/home/Документ.nib");
    Reg->AddFavoriteFile("/home/ДОКУМЕНТ.NIB");
    // The second spelling is dropped and the first one stays as it was given.
    EXPECT_EQ(Reg->ReadFavoriteList(), TStrings{"/home/Документ.nib"});
}

TEST_F(TRegFileTest, CapacityComesFromTheStoreAtEachAddition) {
    struct TCase {
        const char* Max; // "MaxRecentCount" as stored by hand
        TStrings Shown;  // the list as read, before the addition
        TStrings Expected;
        bool SectionLeft;
    };
    // A capacity of 0 or below, as ffffffff is -1, shows nothing, and an addition then removes the
    // section. The text 3 counts as a number. The text junk gives the built-in 4, so the new name
    // pushes out only the last of the four.
    const std::vector<TCase> cases = {
        {"dword:00000000", {}, {}, false},
        {"dword:ffffffff", {}, {}, false},
        {"dword:00000002", {"/1.nib", "/2.nib"}, {"/new.nib", "/1.nib"}, true},
        {"\"3\"", {"/1.nib", "/2.nib", "/3.nib"}, {"/new.nib", "/1.nib", "/2.nib"}, true},
        {"\"junk\"", {"/1.nib", "/2.nib", "/3.nib", "/4.nib"},
         {"/new.nib", "/1.nib", "/2.nib", "/3.nib"}, true},
    };
    const TStrings stored = {"/1.nib", "/2.nib", "/3.nib", "/4.nib"};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Max);
        WriteFile(Main + "\"MaxRecentCount\"=" + c.Max + "\n" + Recent +
                  "\"RecentFile0\"=\"/1.nib\"\n\"RecentFile1\"=\"/2.nib\"\n"
                  "\"RecentFile2\"=\"/3.nib\"\n\"RecentFile3\"=\"/4.nib\"\n");
        // The list reads up to the capacity; a name listed there changes nothing.
        EXPECT_EQ(Reg->ReadRecentList(), c.Shown);
        if (!c.Shown.empty()) {
            const std::string before = ReadText(FileName);
            Reg->AddRecentFile("/1.NIB");
            EXPECT_EQ(ReadText(FileName), before);
        }
        // A lowered capacity alone cuts nothing from the file, whatever else is written.
        Reg->WriteWindowLeft(7);
        // ReadSectionValues takes no notice of the capacity, so it shows the stored names that
        // ReadRecentList holds back.
        TStrings all;
        Reg->ReadSectionValues("Recent", all);
        EXPECT_EQ(all, stored);
        // Only an addition applies the capacity to the file. With 2, the new name and /1.nib
        // remain and the other three go.
        Reg->AddRecentFile("/new.nib");
        EXPECT_EQ(Reg->ReadRecentList(), c.Expected);
        EXPECT_EQ(Reg->SectionExists("Recent"), c.SectionLeft);
    }
    // A name the file holds past the capacity is not in the list: it comes in as new.
    WriteFile(Main + "\"MaxRecentCount\"=dword:00000002\n" + Recent +
              "\"RecentFile0\"=\"/1.nib\"\n\"RecentFile1\"=\"/2.nib\"\n"
              "\"RecentFile2\"=\"/3.nib\"\n");
    Reg->AddRecentFile("/3.NIB");
    TStrings all;
    Reg->ReadSectionValues("Recent", all);
    // Two places hold the new name and /1.nib. Both /2.nib and the old spelling of the third name
    // are gone from the file itself, not just from the list as read.
    EXPECT_EQ(all, (TStrings{"/3.NIB", "/1.nib"}));
}

TEST_F(TRegFileTest, FavoritesUseTheirOwnSectionAndCapacity) {
    WriteFile(Main + "\"MaxFavoriteCount\"=dword:00000001\n");
    Reg->AddFavoriteFile("/a.nib");
    Reg->AddFavoriteFile("/b.nib");
    EXPECT_EQ(Reg->ReadFavoriteList(), TStrings{"/b.nib"});
    // The values are numbered from 0 under their own prefix, FavoriteFile, where the recent list
    // uses RecentFile.
    EXPECT_EQ(Reg->ReadString("FavoriteList", "FavoriteFile0", ""), "/b.nib");
    EXPECT_TRUE(Reg->ReadRecentList().empty());
    EXPECT_EQ(Reg->ReadMaxFavoriteCount(), 1);

    // Read up to their own capacity, the recent one's aside.
    const TStrings three = {"/x.nib", "/y.nib", "/z.nib"};
    // The capacity is still 1 here, but writing a whole list does not cut by it: once it is raised
    // to 2, /y.nib is there to be read.
    Reg->WriteFavoriteList(&three);
    Reg->WriteRecentList(&three);
    Reg->WriteInteger("Main", "MaxFavoriteCount", 2);
    EXPECT_EQ(Reg->ReadFavoriteList(), (TStrings{"/x.nib", "/y.nib"}));
    EXPECT_EQ(Reg->ReadRecentList(), three);
}

// The value is seven records of 15 bytes, 105 in all. A record has a length byte, eight bytes of
// name padded with zeros, the width as four bytes with the lowest first, and two flags, stored as
// FF for true. The break flag comes before the visible one: bar 3 is hidden and starts a row, and
// its record ends in FF, 0.
TEST_F(TRegFileTest, ToolBarsDataIsTheFixedLayout) {
    TToolBarsRegData bars = DefaultToolBarsData();
    bars[0] = {"LongerThanEight", 0x01020304, true, true};
    bars[1] = {"", -2, false, false};
    Reg->WriteToolBarsData(bars);
    const TBytes bytes = Reg->ReadBinaryStream("Main\\ToolBar", "ToolBarsData");
    ASSERT_EQ(bytes.size(), 105u);
    const TBytes first = {8, 'L', 'o', 'n', 'g', 'e', 'r', 'T', 'h', 4, 3, 2, 1, 0xFF, 0xFF};
    const TBytes second = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0};
    const TBytes fourth = {8, 'T', 'o', 'o', 'l', 'B', 'a', 'r', '3', 85, 0, 0, 0, 0xFF, 0};
    EXPECT_EQ(TBytes(bytes.begin(), bytes.begin() + 15), first);
    EXPECT_EQ(TBytes(bytes.begin() + 15, bytes.begin() + 30), second);
    EXPECT_EQ(TBytes(bytes.begin() + 45, bytes.begin() + 60), fourth);
    // The name was cut to eight characters on writing, so the rest cannot come back.
    EXPECT_EQ(Reg->ReadToolBarsData()[0].Name, "LongerTh");

    // Reading: bytes past the name are ignored, any non-zero flag is true, a length byte past
    // 8 reads 8 characters.
    TBytes stored = bytes;
    // Offset 15 is where the second record starts and 30 the third, each with its length byte. The
    // width bytes of the second, at 15 + 9 to 15 + 12, are not touched, which is why -2 is still
    // expected below.
    stored[15] = 2;
    stored[16] = 'A';
    stored[17] = 'B';
    stored[18] = 'Z';
    stored[15 + 13] = 1;
    stored[15 + 14] = 0x80;
    stored[30] = 200;
    Reg->WriteBinaryStream("Main\\ToolBar", "ToolBarsData", stored);
    const TToolBarsRegData read = Reg->ReadToolBarsData();
    EXPECT_EQ(read[1], (TToolBarRegData{"AB", -2, true, true}));
    EXPECT_EQ(read[2].Name, "ToolBar2");
}

// A button takes six bytes: one byte, a 32-bit number with its lowest byte first, and a flag that
// is FF for true. Margins are four such numbers, 16 bytes, with negative ones in two's complement.
TEST_F(TRegFileTest, ButtonsAndMarginsAreTheFixedLayouts) {
    Reg->WriteToolBarButtons(6, {{9, 0x01020304, true}, {0, -1, false}});
    EXPECT_EQ(Reg->ReadBinaryStream("Main\\ToolBar", "ToolBar6"),
              (TBytes{9, 4, 3, 2, 1, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0}));
    Reg->WritePrintMargins({30, -1, 0x01020304, 5});
    EXPECT_EQ(Reg->ReadBinaryStream("Print", "PrintMargins"),
              (TBytes{30, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 4, 3, 2, 1, 5, 0, 0, 0}));
    // No buttons are stored as an empty value, which ValueExists tells apart from a missing one
    // although both read as an empty list.
    Reg->WriteToolBarButtons(1, {});
    EXPECT_TRUE(Reg->ValueExists("Main\\ToolBar", "ToolBar1"));
    EXPECT_TRUE(Reg->ReadToolBarButtons(1).empty());
}

TEST_F(TRegFileTest, WrongLengthsGiveTheDefaults) {
    struct TCase {
        size_t Size;
        bool BarsUsed, MarginsUsed;
        size_t Buttons;
    };
    // Bars need exactly 105 bytes and margins exactly 16, while buttons need a multiple of 6. A
    // length that is off by one in either direction gives the defaults, and 7 bytes do not give
    // one button with a byte left over.
    const std::vector<TCase> cases = {
        {0, false, false, 0},   {6, false, false, 1},  {7, false, false, 0},
        {15, false, false, 0},  {16, false, true, 0},  {17, false, false, 0},
        {104, false, false, 0}, {105, true, false, 0}, {106, false, false, 0},
    };
    for (const TCase& c : cases) {
        WriteFile(ToolBar + HexLine("ToolBarsData", c.Size) + HexLine("ToolBar0", c.Size) +
                  "[HKEY_CURRENT_USER\\Software\\Lumko\\Print]\n" +
                  HexLine("PrintMargins", c.Size));
        // Comparing with the defaults tells whether the bytes were used: bytes of 01 make every
        // number 0x01010101, which no built-in width or margin equals.
        EXPECT_EQ(Reg->ReadToolBarsData() != DefaultToolBarsData(), c.BarsUsed) << c.Size;
        EXPECT_EQ(Reg->ReadPrintMargins() != DefaultPrintMargins(), c.MarginsUsed) << c.Size;
        EXPECT_EQ(Reg->ReadToolBarButtons(0).size(), c.Buttons) << c.Size;
    }
    // Values of another kind are no bytes at all.
    WriteFile(ToolBar + "\"ToolBarsData\"=\"text\"\n\"ToolBar0\"=dword:00000006\n");
    EXPECT_EQ(Reg->ReadToolBarsData(), DefaultToolBarsData());
    EXPECT_TRUE(Reg->ReadToolBarButtons(0).empty());
}

TEST_F(TRegFileTest, FilesThatAreNoExportGiveDefaultsAndStayAsTheyAre) {
    std::string binary;
    // As 31 is odd, i * 31 runs through all 256 byte values in each half of the loop, so the text
    // holds zeros, stray line ends and quotes.
    for (int i = 0; i < 512; ++i)
        binary += static_cast<char>(i * 31);
    // In turn: good lines under a wrong first line, bytes alone, bytes under the right first line,
    // and bytes after a good value. The good WindowLeft is 0x63, or 99, and must not be used even
    // where it stands before the damage.
    const std::vector<std::string> files = {
        "garbage\n" + Main + "\"WindowLeft\"=dword:00000063\n",
        binary,
        "REGEDIT4\n" + binary,
        "REGEDIT4\n\n" + Main + "\"WindowLeft\"=dword:00000063\n" + binary,
    };
    for (const std::string& content : files) {
        WriteText(FileName, content);
        TLmkRegFile reg(FileName);
        EXPECT_TRUE(reg.IsMemoryOnly()); // for the program to tell the user
        EXPECT_EQ(reg.ReadWindowLeft(), 10);
        EXPECT_EQ(reg.ReadToolBarsData(), DefaultToolBarsData());
        reg.WriteWindowLeft(50); // kept for this run only
        EXPECT_EQ(reg.ReadWindowLeft(), 50);
        // The file keeps its content byte for byte, although the store now answers with the
        // written 50.
        EXPECT_EQ(ReadText(FileName), content);
    }
}

// What the program cannot read stays in the file as it was, where it was: a damaged value, a
// line of junk, a header that does not parse with the lines after it.
TEST_F(TRegFileTest, LinesItCannotReadSurviveItsWrites) {
    const std::string loose = "; written by hand\n"
                              "\"Orphan\"=\"before any key\"\n";
    const std::string bad = "\"Bad\"=dword:zz\n"
                            "junk \xC0\xE1\xE2 \xFF without quotes\n";
    // The backslash continues the value on a second line, where 0g is no hex byte. Both lines have
    // to stay, and stay together.
    const std::string cut = "\"Cut\"=hex:01,\\\n"
                            "  0g\n";
    // Neither header opens a section: one has text after its bracket, the other has the minus sign
    // that asks for a key to be deleted. The values under them must not fall to the section
    // before, here Main.
    const std::string broken = "[HKEY_CURRENT_USER\\Software\\Lumko\\Print] junk\n"
                               "\"PrintInfo\"=\"1\"\n"
                               "[-HKEY_CURRENT_USER\\Software\\Lumko\\Gone]\n"
                               "\"Deleted\"=\"x\"\n";
    // A readable value with the same name follows this line in the file, so the name alone must
    // not decide which of the two is rewritten.
    const std::string recentBad = "\"RecentFile1\"=dword:zz\n";
    WriteText(FileName, "REGEDIT4\n" + loose + "\n" + Main + "\"WindowLeft\"=dword:00000001\n" + bad +
                            "\"WindowTop\"=dword:00000002\n" + cut + "\n" + broken + "\n" + Recent +
                            "\"RecentFile0\"=\"/a.nib\"\n" + recentBad +
                            "\"RecentFile1\"=\"/b.nib\"\n");
    Reg->WriteWindowLeft(50);
    Reg->AddRecentFile("/c.nib");
    Reg->UpdateFile();
    EXPECT_FALSE(Reg->ReadPrintInfo()); // as the header before it does not parse
    // Only the written values differ: 50 is 0x32, and the new name moves the others one number
    // down. The damaged RecentFile1 keeps its place between the readable 0 and 1. The last header,
    // for the Lumko key without values, is added at the end.
    EXPECT_EQ(ReadText(FileName),
              "REGEDIT4\n" + loose + "\n" + Main + "\"WindowLeft\"=dword:00000032\n" + bad +
                  "\"WindowTop\"=dword:00000002\n" + cut + "\n" + broken + "\n" + Recent +
                  "\"RecentFile0\"=\"/c.nib\"\n" + recentBad + "\"RecentFile1\"=\"/a.nib\"\n" +
                  "\"RecentFile2\"=\"/b.nib\"\n\n[HKEY_CURRENT_USER\\Software\\Lumko]\n\n");
    EXPECT_EQ(Reopen().ReadRecentList(), (TStrings{"/c.nib", "/a.nib", "/b.nib"}));
}

// Every line the program writes, rewrites or keeps ends as the file's lines do: LF alone or
// CR LF throughout; a new file gets LF.
TEST_F(TRegFileTest, WritesKeepTheFilesLineEnds) {
    // Counts LF alone, CR LF and CR alone, returned in this order. A pair is counted at its LF by
    // looking back, and its CR is passed over by looking ahead, so no byte counts twice.
    const auto lineEnds = [](const std::string& Text) {
        size_t lf = 0, crlf = 0, cr = 0;
        for (size_t i = 0; i < Text.size(); ++i) {
            if (Text[i] == '\n')
                ++(i > 0 && Text[i - 1] == '\r' ? crlf : lf);
            else if (Text[i] == '\r' && (i + 1 == Text.size() || Text[i + 1] != '\n'))
                ++cr;
        }
        return std::array<size_t, 3>{lf, crlf, cr};
    };
    // Goes through the different ways a store changes its file, as each of them produces line ends
    // of its own.
    const auto write = [&](TLmkRegFile& reg) {
        reg.WriteWindowLeft(50);             // rewritten in place
        reg.WriteString("Main", "New", "v"); // a new value in a key of the file
        reg.AddRecentFile("/c.nib");         // a list written whole
        TToolBarsRegData bars = DefaultToolBarsData();
        bars[0].Width = 1;
        reg.WriteToolBarsData(bars);               // a binary value over several lines
        reg.WriteBool("Print", "PrintInfo", true); // a new key
    };
    for (const bool crlf : {false, true}) {
        SCOPED_TRACE(crlf ? "CR LF" : "LF");
        const std::string nl = crlf ? "\r\n" : "\n";
        std::string text = "REGEDIT4" + nl + "; by hand" + nl + nl +
                           "[HKEY_CURRENT_USER\\Software\\Lumko\\Main]" + nl +
                           "\"WindowLeft\"=dword:00000001" + nl + "junk that is kept" + nl +
                           "\"Cut\"=hex:01,\\" + nl + "  0g" + nl +
                           "\"WindowTop\"=dword:00000002" + nl + nl +
                           "[HKEY_CURRENT_USER\\Software\\Lumko\\Recent]" + nl +
                           "\"RecentFile0\"=\"/a.nib\"" + nl + "; the last line, no end";
        WriteText(FileName, text);
        TLmkRegFile reg(FileName);
        write(reg);
        const std::string written = ReadText(FileName);
        const std::array<size_t, 3> ends = lineEnds(written);
        // The kind that does not belong: LF alone in a CR LF file, or CR LF in an LF file.
        EXPECT_EQ(ends[crlf ? 0 : 1], 0u) << written;
        EXPECT_EQ(ends[2], 0u) << written;
        // Enough proper line ends must be there, or the zero counts above would also pass on a
        // file that had lost its content.
        EXPECT_GT(ends[crlf ? 1 : 0], 15u) << written;
        // Each line is searched together with its line end, so the last one, which had none, must
        // have gained one before anything was put after it.
        for (const char* kept :
             {"; by hand", "junk that is kept", "  0g", "; the last line, no end"})
            EXPECT_NE(written.find(kept + nl), std::string::npos) << kept;
        TLmkRegFile again(FileName);
        EXPECT_EQ(again.ReadWindowLeft(), 50);
        EXPECT_EQ(again.ReadWindowTop(), 2);
        EXPECT_EQ(again.ReadRecentList(), (TStrings{"/c.nib", "/a.nib"}));
        EXPECT_EQ(again.ReadToolBarsData()[0].Width, 1);
        EXPECT_TRUE(again.ReadPrintInfo());
    }
    fs::remove(FileName);
    TLmkRegFile fresh(FileName);
    write(fresh);
    const std::array<size_t, 3> ends = lineEnds(ReadText(FileName));
    EXPECT_EQ(ends[1] + ends[2], 0u);
    EXPECT_GT(ends[0], 10u);
}

TEST_F(TRegFileTest, ALongListIsReadAndWrittenWhole) {
    // 0x2710 is 10000, well above the 3000 names, so the capacity cuts nothing here.
    WriteFile(Main + "\"MaxRecentCount\"=dword:00002710\n");
    TStrings list;
    for (int i = 0; i < 3000; ++i)
        list.push_back("/notes/" + std::to_string(i) + ".nib");
    Reg->WriteRecentList(&list);
    TLmkRegFile other = Reopen();
    EXPECT_EQ(other.ReadRecentList(), list);
    for (int i = 0; i < 3000; ++i)
        ASSERT_EQ(other.ReadRecentFile(i), list[static_cast<size_t>(i)]) << i;

    const std::string before = ReadText(FileName);
    // A name from the middle of the list, in other letters' case, must still be recognized and
    // change nothing.
    other.AddRecentFile("/NOTES/1500.NIB");
    EXPECT_EQ(ReadText(FileName), before);
    other.AddRecentFile("/new.nib");
    list.insert(list.begin(), "/new.nib");
    EXPECT_EQ(Reg->ReadRecentList(), list);
    // The name in front moved each of the others up by one, so the last, once at 2999, is now at
    // 3000. Reg reads this although the other store wrote it.
    EXPECT_EQ(Reg->ReadRecentFile(3000), "/notes/2999.nib");
    list.resize(10);
    Reg->WriteRecentList(&list);
    EXPECT_FALSE(Reopen().ValueExists("Recent", "RecentFile10"));
    EXPECT_EQ(Reopen().ReadRecentList(), list);
}

// A file cut off anywhere gives each value either as stored or its default, never a part of
// it, and reading leaves the file as it is.
TEST_F(TRegFileTest, ATruncatedFileGivesWholeValuesOrDefaults) {
    TToolBarsRegData bars = DefaultToolBarsData();
    bars[4] = {"Mine", 77, true, true};
    const TMarginsRect margins = {1, 2, 3, 4};
    // WindowLeft is stored as a dword and WindowTop as text, so the cut falls into both kinds, as
    // well as into the byte values after them.
    Reg->WriteWindowLeft(99);
    Reg->WriteString("Main", "WindowTop", "77");
    Reg->WriteToolBarsData(bars);
    Reg->WritePrintMargins(margins);
    Reg->WriteString("Print", "Last", "end");
    const std::string full = ReadText(FileName);
    // The file is cut after every possible number of bytes, from none up to all but the last one.
    for (size_t cut = 0; cut < full.size(); ++cut) {
        const std::string part = full.substr(0, cut);
        WriteText(FileName, part);
        TLmkRegFile reg(FileName);
        const int32_t left = reg.ReadWindowLeft();
        const int32_t top = reg.ReadWindowTop();
        const TToolBarsRegData readBars = reg.ReadToolBarsData();
        const TMarginsRect readMargins = reg.ReadPrintMargins();
        // A part would show as another number: 7 for a cut 77, or a dword with digits missing.
        EXPECT_TRUE(left == 99 || left == 10) << cut << ": " << left;
        EXPECT_TRUE(top == 77 || top == 10) << cut << ": " << top;
        EXPECT_TRUE(readBars == bars || readBars == DefaultToolBarsData()) << cut;
        EXPECT_TRUE(readMargins == margins || readMargins == DefaultPrintMargins()) << cut;
        // One side says that the value was read, the other that its closing quote is missing, so
        // exactly one must hold. The value counts from the quote on, even if the line end after it
        // is cut off.
        EXPECT_NE(reg.ReadString("Print", "Last", "") == "end", part.find("end\"") == part.npos)
            << cut;
        EXPECT_EQ(ReadText(FileName), part);
    }
}

// Both stores stay open and write by turns. Each must take up what the other has written before it
// writes itself, or its older view of the file would wipe out the other's values.
TEST_F(TRegFileTest, TwoProgramsWritingInTurnLoseNothing) {
    TLmkRegFile other(FileName);
    for (int i = 0; i < 10; ++i) {
        Reg->WriteInteger("Main", "Mine" + std::to_string(i), i);
        other.WriteInteger("Main", "Theirs" + std::to_string(i), -i);
        other.AddRecentFile("/other" + std::to_string(i));
        Reg->AddRecentFile("/mine" + std::to_string(i));
    }
    TLmkRegFile third(FileName);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(third.ReadInteger("Main", "Mine" + std::to_string(i), 99), i);
        EXPECT_EQ(third.ReadInteger("Main", "Theirs" + std::to_string(i), 99), -i);
    }
    // The capacity of 4 holds just the last two rounds. In a round the other store adds first, so
    // its name stands behind Reg's.
    EXPECT_EQ(third.ReadRecentList(), (TStrings{"/mine9", "/other9", "/mine8", "/other8"}));
    EXPECT_EQ(Reg->ReadRecentList(), third.ReadRecentList());
}

TEST_F(TRegFileTest, AFailedWriteRaisesAndKeepsTheOldValue) {
    // A plain file stands where the folder would have to be, so the settings file cannot be
    // created and the write must fail.
    WriteText(Dir + "/plain", "x");
    TLmkRegFile reg(Dir + "/plain/Lumko.reg");
    EXPECT_THROW(reg.WriteWindowLeft(5), ELumkoError);
    // The failed write must not stay in memory either: the value reads as the built-in 10 and not
    // as 5.
    EXPECT_EQ(reg.ReadWindowLeft(), 10);
}

TEST_F(TRegFileTest, TheProgramsInstanceRecordsWhereItIs) {
    const char* saved = std::getenv("LUMKO_SETTINGS");
    // The text is copied because setenv below can make the pointer from getenv invalid. An empty
    // optional stands for a variable that was not set.
    const std::optional<std::string> old = saved ? std::optional<std::string>(saved) : std::nullopt;
    // CreateRegFile takes its file from this variable, so it has to be set first; the global
    // instance would otherwise use the user's own settings.
    setenv("LUMKO_SETTINGS", FileName.c_str(), 1);
    CreateRegFile();
    ASSERT_NE(RegFile, nullptr);
    EXPECT_EQ(RegFile->GetFileName(), FileName);
    FreeRegFile();
    EXPECT_EQ(RegFile, nullptr);
    // The global instance is gone by now, so a new store shows that the program's folder was
    // really written to the file.
    EXPECT_EQ(TLmkRegFile(FileName).ReadString("", "InstallDir", ""), ProgramFolder());
    // Puts back the old value, or removes the variable if there was none, so that later tests in
    // this process see the environment as it was.
    old ? setenv("LUMKO_SETTINGS", old->c_str(), 1) : unsetenv("LUMKO_SETTINGS");
}
