/*
 * Tests the core helpers for file times, dialog filters, message boxes and text shortening, mostly
 * from tables. A test lists its inputs with the expected results in a local array, then loops over
 * them with a SCOPED_TRACE, so that a failure names its row. The time conversion depends on the
 * process-wide time zone, so that test runs in a fixture which saves TZ first and restores it at
 * the end. The text tests compare exact bytes, and those for very long input check lengths against
 * the limits the helpers are given or use by default.
 */
#include "core/uUtils.h"

#include "core/CodePage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using namespace std::chrono;

// Adds the clock fields to midnight UTC of the date, so the result doesn't depend on TZ: 10:20:31
// becomes the day's start plus 37231 seconds.
system_clock::time_point UtcTime(int y, unsigned m, unsigned d, int h, int n, int s, int ms = 0) {
    return sys_days{year{y} / month{m} / day{d}} + hours{h} + minutes{n} + seconds{s} +
           milliseconds{ms};
}

// Pins the local time zone for one test and puts the caller's back afterwards.
class TZoneFixture : public testing::Test {
protected:
    void SetUp() override {
        const char* tz = std::getenv("TZ");
        // An unset TZ and an empty one mean different things to the C library, so the flag keeps
        // them apart; SavedZone alone would be empty for both.
        HadZone = tz != nullptr;
        // The text is copied because the pointer from getenv may no longer be valid once UseZone
        // calls setenv.
        if (tz)
            SavedZone = tz;
    }
    void TearDown() override {
        if (HadZone)
            setenv("TZ", SavedZone.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library may keep the zone it read earlier; tzset makes it read the restored value,
        // so later tests in this process see the caller's zone.
        tzset();
    }
    static void UseZone(const char* zone) {
        setenv("TZ", zone, 1);
        tzset();
    }

private:
    bool HadZone = false;
    std::string SavedZone;
};

} // namespace

TEST(UtilsTest, ProgramFolderHoldsThisExecutable) {
    const std::string folder = ProgramFolder();
    ASSERT_FALSE(folder.empty());
    // The closing slash is part of the result, which lets callers append a file name directly, as
    // the last check here does.
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(folder.front(), '/');
    // This ties the test to the name of its own binary: if the build target is renamed, this
    // string has to change with it.
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "core_UtilsTest"));
}

TEST_F(TZoneFixture, FileTimesBecomeLocalTimeInTwoSecondSteps) {
    struct TCase {
        const char* Zone;
        system_clock::time_point Stamp;
        // An empty value means that the conversion must refuse the time stamp.
        std::optional<TDateTime> Expected;
    };
    // Odd seconds round down, never up: 31.999 still gives 30. The zone is applied before the
    // range check, so 03:00 UTC on 1 January 2044 passes as 22:00 on 31 December 2043, five hours
    // back, while the same hour in 1980 falls into 1979 and is refused.
    const TCase cases[] = {
        {"UTC0", UtcTime(2024, 3, 5, 10, 20, 31), EncodeDateTime(2024, 3, 5, 10, 20, 30)},
        {"UTC0", UtcTime(2024, 3, 5, 10, 20, 31, 999), EncodeDateTime(2024, 3, 5, 10, 20, 30)},
        {"UTC0", UtcTime(2024, 3, 5, 10, 20, 30), EncodeDateTime(2024, 3, 5, 10, 20, 30)},
        // Summer and winter time of the zone.
        {"EST5EDT", UtcTime(2024, 7, 1, 14, 20, 31), EncodeDateTime(2024, 7, 1, 10, 20, 30)},
        {"EST5EDT", UtcTime(2024, 1, 15, 15, 0, 0), EncodeDateTime(2024, 1, 15, 10, 0, 0)},
        // The ends of what the packed form holds, in local time.
        {"UTC0", UtcTime(1980, 1, 1, 0, 0, 0), EncodeDateTime(1980, 1, 1)},
        {"UTC0", UtcTime(2043, 12, 31, 23, 59, 58), EncodeDateTime(2043, 12, 31, 23, 59, 58)},
        {"UTC0", UtcTime(2043, 12, 31, 23, 59, 59), EncodeDateTime(2043, 12, 31, 23, 59, 58)},
        {"UTC0", UtcTime(2044, 1, 1, 0, 0, 0), std::nullopt},
        {"UTC0", UtcTime(2090, 6, 1, 0, 0, 0), std::nullopt},
        {"UTC0", UtcTime(1979, 12, 31, 23, 59, 59), std::nullopt},
        {"UTC0", UtcTime(1969, 6, 1, 0, 0, 0), std::nullopt},
        {"EST5EDT", UtcTime(2044, 1, 1, 3, 0, 0), EncodeDateTime(2043, 12, 31, 22, 0, 0)},
        {"EST5EDT", UtcTime(1980, 1, 1, 3, 0, 0), std::nullopt},
    };
    for (const TCase& c : cases) {
        // The stamp is shown in whole seconds, so the first two rows, which differ by 999 ms,
        // print the same trace.
        SCOPED_TRACE(testing::Message()
                     << c.Zone << " "
                     << duration_cast<seconds>(c.Stamp.time_since_epoch()).count());
        UseZone(c.Zone);
        const std::optional<TDateTime> got = FileTimeToDateTime(c.Stamp);
        // This has to be an ASSERT: if a value came back where none was expected, going on would
        // dereference the empty c.Expected.
        ASSERT_EQ(got.has_value(), c.Expected.has_value());
        if (got) {
            // Comparing formatted text gives readable failures and ignores differences too small
            // to show in milliseconds.
            EXPECT_EQ(
                FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", *got, DefaultFormatSettings()),
                FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", *c.Expected, DefaultFormatSettings()));
        }
    }
}

TEST(UtilsTest, FilterEntryDescribesTheExtension) {
    struct TCase {
        const char* Extension;
        const char* Expected;
    };
    // The pattern is in lower case however the extension was typed, while an extension without a
    // description of its own shows it in capitals: "Doc" gives "DOC files (*.doc)". Only "*"
    // stands for all files; "All" is an ordinary extension and gives *.all.
    const TCase cases[] = {
        {"nib", "Notes Info Base (*.nib)|*.nib|"},
        {"NIB", "Notes Info Base (*.nib)|*.nib|"},
        {"*", "All files (*.*)|*.*|"},
        {"All", "All files (*.all)|*.all|"},
        {"html", "Internet pages (*.html)|*.html|"},
        {"HTM", "Internet pages (*.htm)|*.htm|"},
        {"txt", "Text files (*.txt)|*.txt|"},
        {"hjt", "Treepad file (*.hjt)|*.hjt|"},
        {"Xml", "XML Document (*.xml)|*.xml|"},
        {"Doc", "DOC files (*.doc)|*.doc|"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Extension);
        EXPECT_EQ(FilterEntry(c.Extension), c.Expected);
    }
}

// Each entry ends with its own bar, so joining them needs no separator.
TEST(UtilsTest, BuildFilterJoinsTheEntriesInOrder) {
    EXPECT_EQ(BuildFilter({"*", "nib", "txt", "xml"}),
              "All files (*.*)|*.*|Notes Info Base (*.nib)|*.nib|Text files (*.txt)|*.txt|"
              "XML Document (*.xml)|*.xml|");
    EXPECT_EQ(BuildFilter({"NIB", "*"}), "Notes Info Base (*.nib)|*.nib|All files (*.*)|*.*|");
    EXPECT_EQ(BuildFilter({}), "");
}

TEST(UtilsTest, FilterToQtGivesQtsFilterList) {
    struct TCase {
        const char* Filter;
        const char* Expected;
    };
    // A description and its pattern become one item, and ";;" separates the items. The brackets
    // are rebuilt from the pattern, not from the description: "Notebooks" gains "(*.nib)", "*.*"
    // turns into "*", and "*.txt; *.text" is listed with a single space. A pair that lacks either
    // a pattern field or its contents is dropped.
    const TCase cases[] = {
        {"All files (*.*)|*.*|Notes Info Base (*.nib)|*.nib|Text files (*.txt)|*.txt|"
         "XML Document (*.xml)|*.xml|",
         "All files (*);;Notes Info Base (*.nib);;Text files (*.txt);;XML Document (*.xml)"},
        {"", ""},
        {"Texts (*.txt;*.text)|*.txt; *.text|", "Texts (*.txt *.text)"},
        {"Notebooks|*.nib|", "Notebooks (*.nib)"},
        {"Text files (*.txt)|*.txt", "Text files (*.txt)"}, // no closing bar
        {"All files (*.*)|*.*|Dangling", "All files (*)"},  // description without pattern
        {"Nothing (*.x)||Text files (*.txt)|*.txt|", "Text files (*.txt)"}, // empty pattern
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Filter);
        EXPECT_EQ(FilterToQt(c.Filter), c.Expected);
    }
}

TEST(UtilsTest, ChooseMessagePictureSwapsSystemIconsForOurOwn) {
    struct TCase {
        unsigned Flags;
        unsigned ExpectedFlags;
        TMessagePicture Expected;
    };
    // Only the icon part may change: 0x1000u comes through beside the new icon. Stop and
    // exclamation share one picture. Where no picture is chosen the flags must come back
    // untouched, also when MB_USERICON was set by the caller.
    const TCase cases[] = {
        {MB_YESNO | MB_ICONQUESTION, MB_YESNO | MB_USERICON, TMessagePicture::Question},
        {MB_OK | MB_ICONSTOP, MB_OK | MB_USERICON, TMessagePicture::Exclamation},
        {MB_YESNOCANCEL | MB_ICONEXCLAMATION, MB_YESNOCANCEL | MB_USERICON,
         TMessagePicture::Exclamation},
        {MB_OKCANCEL | MB_ICONINFORMATION, MB_OKCANCEL | MB_USERICON, TMessagePicture::Information},
        {0x1000u | MB_ICONQUESTION, 0x1000u | MB_USERICON, TMessagePicture::Question},
        {MB_YESNO, MB_YESNO, TMessagePicture::None},
        {MB_OK | MB_USERICON, MB_OK | MB_USERICON, TMessagePicture::None},
        {0x50u, 0x50u, TMessagePicture::None},
    };
    for (const TCase& c : cases) {
        // The trace prints the flags in decimal, so the row 0x50u appears as 80.
        SCOPED_TRACE(c.Flags);
        const TMessageBoxChoice choice = ChooseMessagePicture(c.Flags);
        EXPECT_EQ(choice.Flags, c.ExpectedFlags);
        EXPECT_EQ(choice.Picture, c.Expected);
    }
}

TEST(UtilsTest, ErrorBoxTextAppendsAPeriodAfterCharactersSortingAfterIt) {
    struct TCase {
        const char* Message;
        const char* Expected;
    };
    // The last byte decides: '!', '"' and ')' sort before '.', so they get no period, while '/',
    // digits, letters and the backslash sort after it. The comparison has to be unsigned, or 0x9F
    // would count as negative where char is signed and the last row would lose its period.
    const TCase cases[] = {
        {"", ""},
        {"Invalid file structure", "Invalid file structure."},
        {"Can not open file \"a.nib\".", "Can not open file \"a.nib\"."},
        {"Invalid level (3) for item \"x\"", "Invalid level (3) for item \"x\""},
        {"Done!", "Done!"},
        {"Value (x)", "Value (x)"},
        {"Path C:\\dir\\", "Path C:\\dir\\."},
        {"Count 5", "Count 5."},
        {"a/", "a/."},
        {"Gr\xC3\xB6\xC3\x9F", "Gr\xC3\xB6\xC3\x9F."}, // a UTF-8 byte sorts after '.'
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        EXPECT_EQ(ErrorBoxText(c.Message), c.Expected);
    }
}

// Characters of UTF-8 text, an ill-formed sequence counted as one.
static size_t Utf8Chars(std::string_view s) {
    size_t n = 0;
    // Steps by whole characters; the loop ends only because Utf8CharLength gives at least 1 for
    // text that isn't empty.
    for (size_t i = 0; i < s.size(); i += Utf8CharLength(s.substr(i)))
        ++n;
    return n;
}

TEST(UtilsTest, CutTextKeepsWholeCharactersAndMarksTheCut) {
    const std::string ya = "\xD1\x8F";          // "я", two bytes
    const std::string euro = "\xE2\x82\xAC";    // "€", three bytes
    const std::string smile = "\xF0\x9F\x98\x80"; // four bytes
    struct TCase {
        const char* Case;
        std::string Text;
        size_t Max;
        TCutAt At;
        std::string Expected;
    };
    // Max counts characters and includes the three dots. Cutting "abcdefgh" to 6 leaves 3 letters
    // plus "...". In the middle the remaining room is halved and an odd character goes to the
    // front: 15 leaves 12, so 6 and 6, and 14 leaves 11, so 6 and 5. With room for fewer than
    // three characters only that many dots remain.
    const TCase cases[] = {
        {"short enough", "abcdef", 6, TCutAt::End, "abcdef"},
        {"empty", "", 4, TCutAt::End, ""},
        {"ASCII", "abcdefgh", 6, TCutAt::End, "abc..."},
        // Eight two-byte characters fit in 8 although their 16 bytes do not.
        {"Cyrillic that fits", ya + ya + ya + ya + ya + ya + ya + ya, 8, TCutAt::End,
         ya + ya + ya + ya + ya + ya + ya + ya},
        {"Cyrillic", ya + ya + ya + ya + ya + ya, 5, TCutAt::End, ya + ya + "..."},
        {"three-byte", euro + euro + euro + euro + euro, 4, TCutAt::End, euro + "..."},
        {"four-byte", smile + "a" + smile + smile + smile + smile, 5, TCutAt::End, smile + "a..."},
        // Ill-formed bytes (a Latin-1 file name) are characters of their own.
        {"ill-formed", "\xE9\xE9\xE9\xE9\xE9\xE9", 5, TCutAt::End, "\xE9\xE9..."},
        {"truncated sequence", "a\xE2\x82" + ya + ya + ya + ya, 5, TCutAt::End, "a\xE2\x82..."},
        {"path, middle", "/home/user/folder/name.nib", 15, TCutAt::Middle, "/home/...me.nib"},
        {"path, odd room", "/home/user/folder/name.nib", 14, TCutAt::Middle, "/home/...e.nib"},
        {"Cyrillic, middle", ya + "a" + ya + ya + ya + ya + "b" + ya, 7, TCutAt::Middle, ya + "a..." + "b" + ya},
        {"middle, fits", "abcdefg", 7, TCutAt::Middle, "abcdefg"},
        {"tiny room", "abcdef", 2, TCutAt::End, ".."},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Case);
        const std::string cut = CutText(c.Text, c.Max, c.At);
        EXPECT_EQ(cut, c.Expected);
        EXPECT_LE(Utf8Chars(cut), c.Max);
    }
}

TEST(UtilsTest, CutTextOfMegabytesIsShort) {
    // 8 MB of Cyrillic, as a hostile header Name: every cut keeps whole characters.
    std::string text;
    for (int i = 0; i < 4 * 1024 * 1024; ++i)
        text += "\xD0\x96";
    for (TCutAt at : {TCutAt::End, TCutAt::Middle}) {
        const std::string cut = CutText(text, ShownTextLength, at);
        EXPECT_EQ(Utf8Chars(cut), ShownTextLength);
        // All characters but the dots take two bytes here, so the byte count follows from the
        // character count; a split character would make it differ.
        EXPECT_EQ(cut.size(), (ShownTextLength - 3) * 2 + 3);
        EXPECT_NE(cut.find("..."), std::string::npos);
    }
    const std::string path = "/" + std::string(5000, 'd') + "/notes.nib";
    const std::string shown = ShownPath(path);
    EXPECT_EQ(shown.size(), ShownTextLength);
    EXPECT_EQ(shown.substr(0, 2), "/d");
    // A middle cut must leave the file name readable, so the last ten characters have to survive
    // along with the start of the path.
    EXPECT_EQ(shown.substr(shown.size() - 10), "/notes.nib");
}

TEST(UtilsTest, CutCodePageTextCountsBytes) {
    // "Дневник" in Windows-1251: every byte is a character.
    const std::string name = "\xC4\xED\xE5\xE2\xED\xE8\xEA";
    EXPECT_EQ(CutCodePageText(name, 7), name);
    EXPECT_EQ(CutCodePageText(name, 6), "\xC4\xED\xE5...");
    // Six bytes leave three beside the dots: two go to the front and one to the end, the same
    // split as in CutText.
    EXPECT_EQ(CutCodePageText(name, 6, TCutAt::Middle), "\xC4\xED...\xEA");
    EXPECT_EQ(CutCodePageText(std::string(16 << 20, 'N')).size(), ShownTextLength);
}

TEST(UtilsTest, CutMessageBoundsLinesAndCharacters) {
    std::string lines;
    for (int i = 1; i <= 30; ++i)
        lines += "line " + std::to_string(i) + "\n";
    const std::string cut = CutMessage(lines, 1000, 3);
    // The dots stand on a line of their own after the last full line, so the result has one line
    // more than the limit.
    EXPECT_EQ(cut, "line 1\nline 2\nline 3\n...");
    EXPECT_EQ(CutMessage("one\ntwo", 1000, 3), "one\ntwo");
    // The line end after the third line doesn't open a fourth, so nothing is cut and no dots are
    // added.
    EXPECT_EQ(CutMessage("one\ntwo\nthree\n", 1000, 3), "one\ntwo\nthree\n");
    EXPECT_EQ(CutMessage(std::string(5000, 'x'), 10, 3), "xxxxxxx...");
    // Without explicit limits the defaults apply; two million empty lines test the line limit and
    // a single long line below tests the character limit.
    const std::string big = CutMessage(std::string(2 << 20, '\n'));
    EXPECT_LE(std::count(big.begin(), big.end(), '\n'), static_cast<long>(MessageLineCount));
    EXPECT_LE(CutMessage(std::string(2 << 20, 'y')).size(), MessageTextLength);
}

TEST(UtilsTest, WrappableTextBreaksLongRunsBetweenCharacters) {
    // A zero-width space: invisible, but a place where a line may wrap.
    const std::string zw = "\xE2\x80\x8B";
    const std::string ya = "\xD1\x8F";
    EXPECT_EQ(WrappableText("short words stay", 5), "short words stay");
    // The count restarts at a space or line end: the ten-letter run is broken after 4 and 8
    // letters, and "klm" is left alone.
    EXPECT_EQ(WrappableText("abcdefghij klm", 4), "abcd" + zw + "efgh" + zw + "ij klm");
    EXPECT_EQ(WrappableText(ya + ya + ya + "\n" + ya + ya + ya, 2),
              ya + ya + zw + ya + "\n" + ya + ya + zw + ya);
    // A run of exactly the limit gets no break, so none is left dangling at its end.
    EXPECT_EQ(WrappableText("abcd", 4), "abcd");
    EXPECT_EQ(WrappableText("", 4), "");
}
