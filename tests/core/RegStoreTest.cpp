/*
 * Checks the settings in two layers: the functions that parse, format and change a TRegData in
 * memory, and TRegStore, which keeps such data in a file. The in-memory tests address values by a
 * key path relative to Root and compare parsed data or formatted text. The store tests read
 * through Data and write through Modify, then look at the file itself to see what reached the
 * disk. They work in temporary folders; the test of the default location changes the process
 * environment and puts it back.
 */
#include "settings/RegStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "OrdinaryUser.h"
#include "TempFiles.h"
#include "core/Errors.h"

namespace fs = std::filesystem;

namespace {

// A refused text marks the test as failed and prints the text, but the caller still goes on with
// what d then holds.
TRegData Parsed(const std::string& Text) {
    TRegData d;
    EXPECT_TRUE(ParseRegText(Text, d)) << Text;
    return d;
}

// Gives raw bytes another type number, the one the format shows in brackets, as in hex(7).
TRegValue Hex(std::vector<uint8_t> Bytes, uint32_t Type) {
    TRegValue v = RegBinary(std::move(Bytes));
    v.HexType = Type;
    return v;
}

const std::string Root = "HKEY_CURRENT_USER\\Software\\Lumko";

} // namespace

TEST(RegStoreTest, ReadsTheExportOfTheProgram) {
    const TRegData d = Parsed("REGEDIT4\r\n"
                              "\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Lumko]\r\n"
                              "\"InstallDir\"=\"/usr/bin/\"\r\n"
                              "\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Lumko\\Main]\r\n"
                              "\"WindowLeft\"=dword:0000000a\r\n"
                              "\"Key\"=\"text with \\\"quotes\\\" and \\\\ backslash\"\r\n"
                              "\r\n"
                              "[HKEY_CURRENT_USER\\Software\\Lumko\\Main\\ToolBar]\r\n"
                              "\"ToolBarsData\"=hex:01,02,\\\r\n"
                              "  ff\r\n");
    // Key paths are relative to Root, so an empty path means Root itself. Names and paths match in
    // whatever letter case, dword digits are hexadecimal (0000000a is 10), and a backslash at the
    // end of a line joins the next line to the byte list.
    EXPECT_EQ(*FindRegValue(d, "", "InstallDir"), RegText("/usr/bin/"));
    EXPECT_EQ(*FindRegValue(d, "Main", "windowleft"), RegDword(10));
    EXPECT_EQ(*FindRegValue(d, "MAIN", "Key"), RegText("text with \"quotes\" and \\ backslash"));
    EXPECT_EQ(*FindRegValue(d, "Main\\ToolBar", "ToolBarsData"), RegBinary({1, 2, 0xFF}));
}

TEST(RegStoreTest, EveryKindSurvivesTheFileFormat) {
    std::vector<uint8_t> longBytes;
    // 7 and 256 share no factor, so the first 256 steps give each byte value once. 300 bytes at
    // three characters apiece need about 900 characters, which forces several lines.
    for (int i = 0; i < 300; ++i)
        longBytes.push_back(static_cast<uint8_t>(i * 7));
    TRegData d;
    // The list includes what a quoted line cannot hold as it is, such as line breaks and a zero
    // byte, and the empty name, which is the key's default value. The length 3 keeps the zero byte
    // in the string.
    const std::vector<TRegEntry> entries = {
        {"Plain", RegText("/home/u/notes.nib")},
        {"Escapes", RegText("a \"quoted\" \\ back\\slash\\")},
        {"Utf8", RegText("Заметки/日本語/ü.nib")},
        {"Lines", RegText("two\r\nlines\n")},
        {"Zero", RegText(std::string("a\0b", 3))},
        {"Tab", RegText("a\tb")},
        {"Empty", RegText("")},
        {"Dword", RegDword(0xFFFFFFFF)},
        {"Binary", RegBinary({0, 0x7F, 0x80, 0xFF})},
        {"NoBytes", RegBinary({})},
        {"Long", RegBinary(longBytes)},
        {"Multi", Hex({'a', 0, 0, 0}, 7)},
        {"name with \"quotes\" and \\", RegText("x")},
        {"", RegText("the default value")},
    };
    for (const TRegEntry& e : entries)
        PutRegValue(d, "Main\\Deep", e.Name, e.Value);
    const std::string text = FormatRegText(d);
    EXPECT_EQ(Parsed(text), d) << text;
    // The parents of a key are written too, as regedit does.
    ASSERT_EQ(d.Sections.size(), 3u);
    EXPECT_EQ(d.Sections[0].Path, Root);
    EXPECT_EQ(d.Sections[1].Path, Root + "\\Main");
    // A long value is cut into lines of regedit's width.
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        EXPECT_LE(line.size(), 80u) << line;
}

TEST(RegStoreTest, WritesRegeditsFormat) {
    TRegData d;
    PutRegValue(d, "Main", "WindowLeft", RegDword(10));
    PutRegValue(d, "Main", "Key", RegText("q\"b\\"));
    PutRegValue(d, "Main", "Bin", RegBinary({1, 0xAB}));
    // Values come out in the order they were put in, not sorted. A dword has eight lowercase
    // digits, and in the text a backslash goes before the quote and before the backslash. The
    // parent key is written though it has no values, and a blank line closes each key.
    EXPECT_EQ(FormatRegText(d), "REGEDIT4\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\Lumko]\n"
                                "\n"
                                "[HKEY_CURRENT_USER\\Software\\Lumko\\Main]\n"
                                "\"WindowLeft\"=dword:0000000a\n"
                                "\"Key\"=\"q\\\"b\\\\\"\n"
                                "\"Bin\"=hex:01,ab\n"
                                "\n");
}

TEST(RegStoreTest, BadLinesAreSkippedAndGoodOnesKept) {
    struct TCase {
        const char* Line;
        std::optional<TRegValue> Expected; // of "V" in Main
    };
    // The good lines show how much is tolerated: keywords in capitals, spaces around signs and
    // commas, and hex(1), which is text whose closing zero byte is dropped, so 41,42,00 is "AB". A
    // dword needs exactly eight digits: seven and nine are both refused.
    const std::vector<TCase> cases = {
        {"\"V\"=hex:01,0", std::nullopt},        // truncated byte
        {"\"V\"=hex:01,02,", std::nullopt},      // truncated list
        {"\"V\"=hex:01,02,\\", std::nullopt},    // continuation that never comes
        {"\"V\"=hex:0g", std::nullopt},          // not hex
        {"\"V\"=hex(:01", std::nullopt},         // broken type
        {"\"V\"=dword:", std::nullopt},          // no digits
        {"\"V\"=dword:123456789", std::nullopt}, // too many digits
        {"\"V\"=\"open", std::nullopt},          // unterminated text
        {"\"V\"=\"a\" junk", std::nullopt},      // junk after the text
        {"\"V\"", std::nullopt},                 // no value
        {"\"V\"=-", std::nullopt},               // a deletion
        {"V=\"x\"", std::nullopt},               // unquoted name
        {"\"V\"=dword:0000000", std::nullopt},   // cut short
        {"\"V\"=DWORD:000000Ff", RegDword(255)},
        {"\"V\" = \"spaced\"  ", RegText("spaced")},
        {"\"V\"=HEX:01, 02 ,03", RegBinary({1, 2, 3})},
        {"\"V\"=hex(1):41,42,00", RegText("AB")},
        {"\"V\"=\"a\\nb\"", RegText("a\\nb")}, // an unknown escape keeps its backslash
        {"\"V\"=hex:", RegBinary({})},
    };
    for (const TCase& c : cases) {
        // The line stands between two good ones, because a continuation that leads nowhere must
        // not swallow the "After" line behind it.
        const std::string text =
            "REGEDIT4\n\n[" + Root + "\\Main]\n\"Before\"=\"1\"\n" + c.Line + "\n\"After\"=\"2\"\n";
        const TRegData d = Parsed(text);
        const TRegValue* v = FindRegValue(d, "Main", "V");
        if (c.Expected)
            EXPECT_TRUE(v && *v == *c.Expected) << c.Line;
        else
            EXPECT_EQ(v, nullptr) << c.Line;
        EXPECT_NE(FindRegValue(d, "Main", "Before"), nullptr) << c.Line;
        EXPECT_NE(FindRegValue(d, "Main", "After"), nullptr) << c.Line;
    }
}

// A line the program does not read comes back as it was, where it was, when the file is
// written again, also after the key it stands in changed.
TEST(RegStoreTest, LinesNotReadAreWrittenBackInPlace) {
    const std::vector<std::string> lines = {
        "\"V\"=hex:01,0",
        "\"V\"=hex:01,02,\\",
        "\"V\"=hex:0g",
        "\"V\"=hex(:01",
        "\"V\"=dword:",
        "\"Bad\"=dword:zz",
        "\"V\"=\"open",
        "\"V\"=\"a\" junk",
        "\"V\"",
        "\"V\"=-",
        "V=\"x\"",
        "  \"V\"=dword:0000000 ",
        "junk line \xC0\xE1\xE2 \xFF",
        "; a comment",
        "\"Cut\"=hex:01,\\\n  0g", // a continuation that does not parse: both lines
    };
    const std::string head = "REGEDIT4\n\n[" + Root + "\\Main]\n\"Before\"=\"1\"\n";
    const std::string tail = "\"After\"=\"2\"\n\n";
    for (const std::string& line : lines) {
        const std::string text = head + line + "\n" + tail;
        TRegData d = Parsed(text);
        EXPECT_EQ(FindRegValue(d, "Main", "V"), nullptr) << line;
        // The text names no parent key and none appears here, so parents are added by putting a
        // value and not by reading or formatting.
        EXPECT_EQ(FormatRegText(d), text) << line;
        PutRegValue(d, "Main", "Before", RegText("one"));
        PutRegValue(d, "Main", "New", RegDword(3));
        // Before keeps its place above the unread line, New goes behind the last value, and Root,
        // which the put added as the parent of Main, comes at the end of the file.
        const std::string changed = "REGEDIT4\n\n[" + Root + "\\Main]\n\"Before\"=\"one\"\n" +
                                    line + "\n\"After\"=\"2\"\n\"New\"=dword:00000003\n\n[" + Root +
                                    "]\n\n";
        EXPECT_EQ(FormatRegText(d), changed) << line;
        EXPECT_EQ(Parsed(changed), d) << line;
    }

    // Lines that belong to no key: before the first, after a header that does not parse and
    // after a deletion. They stay outside every key, also when the key before them goes.
    const std::string loose = "REGEDIT4\n"
                              "\"Orphan\"=\"x\"\n"
                              "\n[" +
                              Root + "\\Main]\n\"A\"=\"1\"\n\n" + "[" + Root + "\\Main] junk\n" +
                              "\"Junk\"=\"x\"\n" + "[-" + Root + "\\Gone]\n" + "\"Deleted\"=\"x\"\n\n" +
                              "[" + Root + "\\Other]\n\"B\"=\"2\"\n\n";
    TRegData d = Parsed(loose);
    EXPECT_EQ(FormatRegText(d), loose);
    EXPECT_EQ(FindRegValue(d, "Main", "Junk"), nullptr);
    PutRegValue(d, "Main", "C", RegText("3")); // goes into the key, not after the bad header
    EXPECT_EQ(*FindRegValue(Parsed(FormatRegText(d)), "Main", "C"), RegText("3"));
    // Takes A and C along with the key. The lines behind the bad header and the deletion belong to
    // no key and must stay, in their old order. The Root key at the end of the text below comes
    // from the put of C.
    EraseRegSection(d, "Main");
    const std::string erased = FormatRegText(d);
    EXPECT_EQ(erased, "REGEDIT4\n\"Orphan\"=\"x\"\n[" + Root + "\\Main] junk\n\"Junk\"=\"x\"\n[-" +
                          Root + "\\Gone]\n\"Deleted\"=\"x\"\n\n[" + Root +
                          "\\Other]\n\"B\"=\"2\"\n\n[" + Root + "]\n\n");
    EXPECT_EQ(Parsed(erased), d);
}

TEST(RegStoreTest, ManyValuesAreFoundInAnyLetterCase) {
    std::string text = "REGEDIT4\n\n[" + Root + "\\Main]\n";
    for (int i = 0; i < 5000; ++i)
        text += FormatStr("\"Value%d\"=dword:%08x\n", i, i);
    text += "\"VALUE17\"=\"again\"\n"; // the same name: a rewrite in place
    TRegData d = Parsed(text);
    // main points into d, so it is used before keys are added and erased further down, which may
    // move them.
    const TRegSection* main = FindRegSection(d, "main");
    ASSERT_NE(main, nullptr);
    // The text has 5001 value lines, but the last one rewrites entry 17: it adds no entry, and the
    // name keeps its first spelling, Value17.
    ASSERT_EQ(main->Values.size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(main->Values[static_cast<size_t>(i)].Name, FormatStr("Value%d", i));
        if (i != 17) {
            ASSERT_EQ(*FindRegValue(d, "MAIN", FormatStr("vALUE%d", i)), RegDword(i)) << i;
        }
    }
    EXPECT_EQ(main->Values[17].Value, RegText("again"));
    EXPECT_EQ(FindRegValue(d, "Main", "Value5000"), nullptr);

    // Sections found after others went, and values after the list was replaced.
    for (int i = 0; i < 300; ++i)
        PutRegValue(d, FormatStr("Key%d", i), "A", RegDword(i));
    // Erasing from the middle shifts the keys behind it, so a lookup that trusted a remembered
    // place would now miss key299.
    EraseRegSection(d, "Key1");
    EXPECT_EQ(FindRegSection(d, "Key1"), nullptr);
    EXPECT_EQ(*FindRegValue(d, "key299", "a"), RegDword(299));
    // PutRegValues replaces the whole list of the key, where PutRegValue sets one entry, so the
    // 5000 old values go.
    PutRegValues(d, "Main", {{"X", RegText("x")}, {"Y", RegText("y")}});
    EXPECT_EQ(FindRegValue(d, "Main", "Value0"), nullptr);
    EXPECT_EQ(*FindRegValue(d, "Main", "y"), RegText("y"));
}

TEST(RegStoreTest, ValuesOutsideAValidKeyAreSkipped) {
    const TRegData d = Parsed("\xEF\xBB\xBFREGEDIT4\n"
                              "\"Orphan\"=\"x\"\n"
                              "; a comment\n"
                              "[-" +
                              Root +
                              "\\Gone]\n"
                              "\"Deleted\"=\"x\"\n"
                              "[" +
                              Root +
                              "\\Main] junk\n"
                              "\"Junk\"=\"x\"\n"
                              "[" +
                              Root + "\\Main]\n\"Kept\"=\"y\"\n");
    EXPECT_EQ(FindRegValue(d, "Main", "Junk"), nullptr);
    EXPECT_EQ(FindRegValue(d, "Gone", "Deleted"), nullptr);
    // The minus of a deletion header must not end up as part of a key name either.
    EXPECT_EQ(FindRegValue(d, "-Gone", "Deleted"), nullptr);
    EXPECT_EQ(*FindRegValue(d, "Main", "Kept"), RegText("y"));
    // Of the three headers just one opens a key, and reading adds no parent for it.
    EXPECT_EQ(d.Sections.size(), 1u);
}

TEST(RegStoreTest, OnlyRegistryExportsAreRead) {
    TRegData d;
    EXPECT_FALSE(ParseRegText("", d));
    EXPECT_FALSE(ParseRegText("[" + Root + "]\n\"A\"=\"x\"\n", d));
    // The literal is split because E is a hex digit, which would otherwise be read as part of the
    // escape before it. The length 8 keeps the zero bytes at the end.
    EXPECT_FALSE(ParseRegText(std::string("\x7F"
                                          "ELF\x02\x01\x00\x00",
                                          8),
                              d));
    EXPECT_TRUE(d.Sections.empty());
    // A version 5 export keeps hex(1) text in UTF-16.
    ASSERT_TRUE(ParseRegText("Windows Registry Editor Version 5.00\n\n[" + Root +
                                 "]\n\"A\"=hex(1):41,00,16,04,3d,d8,00,de,00,00\n",
                             d));
    // The bytes are UTF-16, low byte first: 41,00 is A, 16,04 is U+0416, and 3d,d8,00,de is the
    // surrogate pair D83D DE00 for U+1F600. They become one, two and four bytes of UTF-8, and the
    // closing zero is dropped.
    EXPECT_EQ(*FindRegValue(d, "", "A"), RegText("A\xD0\x96\xF0\x9F\x98\x80"));
}

TEST(RegStoreTest, EraseTakesTheSubkeysAlong) {
    TRegData d;
    PutRegValue(d, "Main", "A", RegText("1"));
    PutRegValue(d, "Main\\ToolBar", "B", RegText("2"));
    // MainX begins with the letters of Main but is no subkey of it, so the erase has to match
    // whole path parts and not just a prefix.
    PutRegValue(d, "MainX", "C", RegText("3"));
    EraseRegSection(d, "main");
    EXPECT_EQ(FindRegSection(d, "Main"), nullptr);
    EXPECT_EQ(FindRegSection(d, "Main\\ToolBar"), nullptr);
    EXPECT_NE(FindRegValue(d, "MainX", "C"), nullptr);
    // A name stands on one line of the file, so one with a line break could not be read back; it
    // is refused when it is put.
    EXPECT_THROW(PutRegValue(d, "Main", "a\nb", RegText("x")), ELumkoError);
}

TEST(RegStoreTest, DefaultLocationFollowsTheEnvironment) {
    struct TVar {
        const char* Name;
        std::optional<std::string> Saved;
    };
    // The environment belongs to the whole process, so the values are put back at the end. They
    // are saved as copies, because a pointer from getenv may not survive setenv. A variable that
    // was unset stays without a value here and is unset again.
    std::vector<TVar> vars = {{"LUMKO_SETTINGS", {}}, {"XDG_CONFIG_HOME", {}}, {"HOME", {}}};
    for (TVar& v : vars)
        if (const char* s = std::getenv(v.Name))
            v.Saved = s;

    struct TCase {
        const char* Settings;
        const char* Xdg;
        std::string Expected;
    };
    // LUMKO_SETTINGS wins unless it is unset or empty. Next comes XDG_CONFIG_HOME if it is an
    // absolute path, and then .config in HOME.
    const std::vector<TCase> cases = {
        {"/t/own.reg", "/x", "/t/own.reg"},
        {"", "/x", "/x/Lumko/Lumko.reg"},
        {nullptr, "/x", "/x/Lumko/Lumko.reg"},
        {nullptr, "relative", "/h/.config/Lumko/Lumko.reg"},
        {nullptr, nullptr, "/h/.config/Lumko/Lumko.reg"},
    };
    setenv("HOME", "/h", 1);
    for (const TCase& c : cases) {
        c.Settings ? setenv("LUMKO_SETTINGS", c.Settings, 1) : unsetenv("LUMKO_SETTINGS");
        c.Xdg ? setenv("XDG_CONFIG_HOME", c.Xdg, 1) : unsetenv("XDG_CONFIG_HOME");
        EXPECT_EQ(TRegStore::DefaultFileName(), c.Expected);
    }
    for (const TVar& v : vars)
        v.Saved ? setenv(v.Name, v.Saved->c_str(), 1) : unsetenv(v.Name);
}

TEST(RegStoreTest, WritesGoStraightToTheFileAndFoldersAreMade) {
    TTempDir dir;
    const std::string file = dir.File("a/b/Lumko.reg");
    TRegStore store(file);
    EXPECT_TRUE(store.Data().Sections.empty());
    EXPECT_FALSE(fs::exists(file)); // reading creates nothing
    // The folders a and b do not exist yet, so this first write has to make both.
    store.Modify([](TRegData& d) { PutRegValue(d, "Main", "A", RegText("x")); });
    EXPECT_EQ(ReadText(file), FormatRegText(store.Data()));
    EXPECT_EQ(*FindRegValue(Parsed(ReadText(file)), "Main", "A"), RegText("x"));
    // No temporary file is left beside it.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path + "/a/b"))
        names.push_back(e.path().filename().string());
    // A directory is listed in no fixed order, so the names are sorted before the comparison. The
    // lock file is expected to stay; a leftover temporary file would add a name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Lumko.reg", "Lumko.reg.lock"}));
}

TEST(RegStoreTest, SeesAnotherProgramsWritesAndKeepsThem) {
    TTempDir dir;
    const std::string file = dir.File("Lumko.reg");
    // Two stores on one file stand for two programs: neither is told of the other's writes, so
    // each has to notice them from the file.
    TRegStore a(file), b(file);
    for (int i = 0; i < 20; ++i) {
        // In round 0 b writes and a reads; in round 1 they swap. A writer that started from its
        // old copy would drop the other's last value, and the count at the end would fall below
        // 20.
        TRegStore& writer = i % 2 ? a : b;
        writer.Modify(
            [&](TRegData& d) { PutRegValue(d, "Main", "K" + std::to_string(i), RegDword(i)); });
        TRegStore& reader = i % 2 ? b : a;
        ASSERT_NE(FindRegValue(reader.Data(), "Main", "K" + std::to_string(i)), nullptr) << i;
    }
    EXPECT_EQ(FindRegSection(Parsed(ReadText(file)), "Main")->Values.size(), 20u);
}

TEST(RegStoreTest, ConcurrentProgramsLoseNoWrite) {
    TTempDir dir;
    const std::string file = dir.File("Lumko.reg");
    const int perChild = 40;
    std::vector<pid_t> children;
    for (int c = 0; c < 2; ++c) {
        // Each child writes 40 names that carry its own number, so no name is written twice, and a
        // write lost to the other process shows as a gap among the 80.
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int status = 0;
            // An exception that left this branch could make the child go on with the remaining
            // tests as a second copy of the parent. A failure becomes exit status 1, which the
            // parent checks.
            try {
                TRegStore store(file);
                for (int i = 0; i < perChild; ++i)
                    store.Modify([&](TRegData& d) {
                        PutRegValue(d, "Main", FormatStr("C%dK%d", c, i), RegDword(i));
                    });
            } catch (...) {
                status = 1;
            }
            // _exit runs neither the destructors of this function nor the exit handlers copied
            // from the parent, so the child cleans up nothing that the other processes still use.
            _exit(status);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const TRegData d = Parsed(ReadText(file));
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < perChild; ++i)
            EXPECT_NE(FindRegValue(d, "Main", FormatStr("C%dK%d", c, i)), nullptr) << c << i;
}

TEST(RegStoreTest, ForeignFilesAreReadAsNothingAndNeverReplaced) {
    const std::vector<std::string> contents = {
        "just some text\n[" + Root + "\\Main]\n\"A\"=\"x\"\n",
        std::string("\x00\x01\x02\xFF\xFE binary\x00", 12),
        "\xFF\xFE"
        "W\0i\0n\0", // a UTF-16 export is not read
        // Binary bytes after the first line: not a file a person or a program wrote as text.
        "REGEDIT4\n\n[" + Root + "\\Main]\n\"A\"=\"x\"\n" + std::string("\x00\x01\x02\xFF\x7F", 5),
        "REGEDIT4\r\n\x1b[1m\x07\r\n",
    };
    for (const std::string& content : contents) {
        TTempDir dir;
        const std::string file = dir.File("Lumko.reg");
        WriteText(file, content);
        TRegStore store(file);
        // One of the contents has A under a valid header and is still refused as a whole, for the
        // binary bytes behind it.
        EXPECT_EQ(FindRegValue(store.Data(), "Main", "A"), nullptr);
        store.Modify([](TRegData& d) { PutRegValue(d, "Main", "B", RegText("kept")); });
        // The store goes on in memory: the change can be read back but is not written, because
        // writing would destroy a file the program does not understand.
        EXPECT_TRUE(store.IsMemoryOnly());
        EXPECT_EQ(*FindRegValue(store.Data(), "Main", "B"), RegText("kept"));
        EXPECT_EQ(ReadText(file), content);
    }
}

TEST(RegStoreTest, DamagedExportKeepsItsGoodValues) {
    TTempDir dir;
    const std::string file = dir.File("Lumko.reg");
    // The text breaks off in the middle of a byte and has no final line break, as after an
    // interrupted write.
    const std::string damaged =
        "REGEDIT4\n\n[" + Root + "\\Main]\n\"Good\"=\"1\"\n\"Cut\"=hex:01,0";
    WriteText(file, damaged);
    TRegStore store(file);
    EXPECT_EQ(*FindRegValue(store.Data(), "Main", "Good"), RegText("1"));
    EXPECT_EQ(FindRegValue(store.Data(), "Main", "Cut"), nullptr);
    EXPECT_EQ(ReadText(file), damaged); // reading leaves it alone
    // The valid first line makes this a settings file despite the damage, so it is rewritten and
    // the store does not fall back to memory.
    store.Modify([](TRegData& d) { PutRegValue(d, "Main", "New", RegText("2")); });
    EXPECT_FALSE(store.IsMemoryOnly());
    const TRegData onDisk = Parsed(ReadText(file));
    EXPECT_NE(FindRegValue(onDisk, "Main", "Good"), nullptr);
    EXPECT_NE(FindRegValue(onDisk, "Main", "New"), nullptr);
}

TEST(RegStoreTest, FailedWriteRaisesAndLeavesTheOldFile) {
    TTempDir dir;
    // A folder that is a regular file.
    WriteText(dir.File("plain"), "x");
    // plain is a file, so the folder that should hold the settings cannot be made in its place.
    TRegStore nowhere(dir.File("plain/Lumko.reg"));
    try {
        nowhere.Modify([](TRegData& d) { PutRegValue(d, "Main", "A", RegText("x")); });
        ADD_FAILURE() << "no error";
    } catch (const ELumkoError& e) {
        EXPECT_NE(std::string(e.what()).find(dir.File("plain/Lumko.reg")), std::string::npos)
            << e.what();
        // The first letter is left out so that the message matches with a capital or a small one.
        EXPECT_NE(std::string(e.what()).find("ot a directory"), std::string::npos) << e.what();
    }
    // A change that did not reach the disk must not stay in memory either, or the program would go
    // on with settings that are gone at the next start.
    EXPECT_EQ(FindRegValue(nowhere.Data(), "Main", "A"), nullptr);

    // An existing file whose lock cannot be made stays as it was.
    const std::string file = dir.File("Lumko.reg");
    TRegStore store(file);
    store.Modify([](TRegData& d) { PutRegValue(d, "Main", "A", RegText("old")); });
    const std::string before = ReadText(file);
    fs::remove(file + ".lock");
    // A folder under the lock's name cannot be opened for writing, so Modify has to give up before
    // it touches the settings file.
    fs::create_directory(file + ".lock");
    EXPECT_THROW(store.Modify([](TRegData& d) { PutRegValue(d, "Main", "A", RegText("new")); }),
                 ELumkoError);
    EXPECT_EQ(ReadText(file), before);
    EXPECT_EQ(*FindRegValue(store.Data(), "Main", "A"), RegText("old"));
}

TEST(RegStoreTest, AReadOnlySettingsFileIsNotRewritten) {
    TTempDir dir;
    const std::string file = UserFolder(dir.Path) + "/Lumko.reg";
    const std::string text = "REGEDIT4\r\n\r\n[" + Root + "\\Main]\r\n\"A\"=\"old\"\r\n";
    WriteText(file, text);
    GiveToUser(file);
    // The folder belongs to the user, so replacing the file by a rename would work despite the
    // mode 0444. The refusal therefore has to come from a check of the file itself.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    // Giving the file away takes root, so the switch comes after it. Declared after dir, user also
    // ends first, and root is back before dir ends.
    TAsOrdinaryUser user;
    TRegStore store(file);
    try {
        store.Modify([](TRegData& d) { PutRegValue(d, "Main", "A", RegText("new")); });
        ADD_FAILURE() << "no error";
    } catch (const ELumkoError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file \"" + file + "\". Permission denied");
    }
    EXPECT_EQ(ReadText(file), text);
    EXPECT_EQ(*FindRegValue(store.Data(), "Main", "A"), RegText("old"));
}

TEST(RegStoreTest, ALinkedFileStaysLinked) {
    TTempDir dir;
    const std::string real = dir.File("real.reg");
    const std::string link = dir.File("Lumko.reg");
    WriteText(real, "REGEDIT4\n");
    fs::create_symlink(real, link);
    TRegStore store(link);
    store.Modify([](TRegData& d) { PutRegValue(d, "Main", "A", RegText("x")); });
    // Renaming a new file onto the link would replace the link itself, so the store has to write
    // to the file it points to.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_NE(FindRegValue(Parsed(ReadText(real)), "Main", "A"), nullptr);
}
