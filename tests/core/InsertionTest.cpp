/*
 * Covers the rules for inserting things into a text: file links, date and time formats, and
 * whether a file may go in. Three separate decisions concern a file: InsertConcern looks at its
 * bytes and size, InsertSizeRefusal weighs the size against free memory and a ceiling, and
 * MemAvailableOf extracts the free memory from the kernel's text. An amount of 0 means that the
 * memory is not known, and this meaning links the last two.
 */
#include "core/Insertion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A drive-letter path gets a third slash and its backslashes become slashes, whereas in a path
// starting with "/" a backslash is encoded as %5C. Each space is encoded separately, so two give
// %20%20.
TEST(FileUri, PercentEncodesWhatAPathMayHold) {
    struct TCase {
        const char* Path;
        const char* Uri;
    } cases[] = {
        {"/home/u/notes.txt", "file:///home/u/notes.txt"},
        {"/a  b/c d.txt", "file:///a%20%20b/c%20d.txt"},
        {"/x/#1 50%?.txt", "file:///x/%231%2050%25%3F.txt"},
        {"/t/\xD0\xB6.txt", "file:///t/%D0%B6.txt"}, // UTF-8 of a Cyrillic letter
        {"/a\\b", "file:///a%5Cb"},                    // a backslash is part of a Linux name
        {"C:\\My Files\\a.txt", "file:///C:/My%20Files/a.txt"},
        {"/k/a-b_c.d~e", "file:///k/a-b_c.d~e"},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(FileUri(c.Path), c.Uri) << c.Path;
}

TEST(DateTimeEntries, FourteenFormatsOfOneMoment) {
    TFormatSettings fs = DefaultFormatSettings();
    fs.DateSeparator = ".";
    // Day, month, hour and minutes are all below ten on a 12-hour clock, so padded and unpadded
    // formats differ: "2:7 PM" against "2:07 pm".
    const TDateTime moment = EncodeDateTime(2024, 3, 5, 14, 7, 9);
    const std::vector<std::string> e = DateTimeEntries(moment, fs);
    ASSERT_EQ(e.size(), 14u);
    EXPECT_EQ(e[1], "5.3.24");
    EXPECT_EQ(e[2], "03.05.2024");
    EXPECT_EQ(e[3], "2024.03.05");
    EXPECT_EQ(e[4], "05.Mar.2024");
    EXPECT_EQ(e[6], "Tuesday, March 05");
    EXPECT_EQ(e[10], "2:7 PM");
    EXPECT_EQ(e[11], "2:07 pm");
    EXPECT_EQ(e[12], "02:07 PM");
    EXPECT_EQ(e[13], "02:07:09 PM");
    const std::vector<std::string> midnight = DateTimeEntries(EncodeDateTime(2024, 3, 5), fs);
    EXPECT_EQ(midnight[7], midnight[0]); // the date alone
    // Entry 7 adds the time to entry 0 only when there is one, so the two agree at midnight and
    // differ at 14:07:09.
    EXPECT_NE(e[7], e[0]);
}

TEST(InsertConcern, NulBytesOrSizeAskFirst) {
    EXPECT_EQ(InsertConcern("plain text\r\n"), TInsertConcern::None);
    // The explicit length is needed, since a string built from the literal alone would end at the
    // NUL.
    EXPECT_EQ(InsertConcern(std::string("a\0b", 3)), TInsertConcern::NotText);
    // The limit is inclusive: exactly MaxPlainInsertSize bytes raise no question, one more does.
    EXPECT_EQ(InsertConcern(std::string(MaxPlainInsertSize, 'x')), TInsertConcern::None);
    EXPECT_EQ(InsertConcern(std::string(MaxPlainInsertSize + 1, 'x')), TInsertConcern::TooLarge);
}

} // namespace

namespace {

// Both limits are inclusive. The message for 10 MB times perByte speaks of 320 MB, so each byte is
// reckoned at 32 bytes of memory, and 512 MB would need 16384 MB where 8192 are available. The
// ceiling applies whatever the memory, and the size shown is rounded up: one byte over 1024 MB
// reads as 1025 MB.
TEST(InsertSizeRefusal, AFileMustFitTheMemoryWithRoomAndTheCeiling) {
    constexpr uint64_t MB = 1u << 20;
    const uint64_t perByte = InsertMemoryPerByte;
    struct TCase {
        uint64_t Size, Available;
        const char* Refused; // a part of the message, or nullptr when inserted
    } cases[] = {
        {0, 0, nullptr},
        {10 * MB, 0, nullptr},                       // memory not known: the ceiling only
        {10 * MB, 10 * MB * perByte, nullptr},       // just enough room
        {10 * MB + 1, 10 * MB * perByte, "need more memory than is available (320 MB)"},
        {512 * MB, 8192 * MB, "its 512 MB of text need more memory"},
        {2048 * MB, UINT64_MAX, "it is 2048 MB, and at most 1024 MB"},
        {MaxInsertSize, 0, nullptr},
        {MaxInsertSize + 1, 0, "at most 1024 MB can be inserted"},
        {MaxInsertSize + 1, UINT64_MAX, "it is 1025 MB"},
    };
    for (const TCase& c : cases) {
        const std::string refusal = InsertSizeRefusal("/home/u/big.txt", c.Size, c.Available);
        // An empty result means that the file may be inserted.
        if (!c.Refused) {
            EXPECT_EQ(refusal, "") << c.Size << " / " << c.Available;
            continue;
        }
        EXPECT_NE(refusal.find(c.Refused), std::string::npos) << refusal;
        // rfind with position 0 can match only at the start, so this tests the beginning of the
        // message.
        EXPECT_EQ(refusal.rfind("The file \"/home/u/big.txt\" is too large to insert: ", 0), 0u)
            << refusal;
    }
}

// The kernel's figure is in kB of 1024 bytes, hence the shift by 10. A missing line, a missing
// number, another unit or a number too large for 64 bits all give 0, which InsertSizeRefusal
// treats as not known.
TEST(MemAvailableOf, ReadsTheKernelsLineInBytes) {
    const struct {
        const char* Text;
        uint64_t Bytes;
    } cases[] = {
        {"MemTotal:       24000000 kB\nMemFree:  100 kB\nMemAvailable:   12345678 kB\n",
         uint64_t{12345678} << 10},
        {"MemAvailable:\t1 kB", 1024},
        {"MemTotal: 5 kB\nMemFree: 3 kB\n", 0},   // an old kernel without it
        {"MemAvailable: 12 MB\n", 0},              // a unit it does not know
        {"MemAvailable: kB\n", 0},
        {"MemAvailable: 99999999999999999999999 kB\n", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MemAvailableOf(c.Text), c.Bytes) << c.Text;
    // This system's, for what it is worth: something on Linux.
    EXPECT_GT(AvailableMemory(), 0u);
}

} // namespace
