#include "core/Insertion.h"

#include <gtest/gtest.h>

#include <string>

namespace {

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
    EXPECT_NE(e[7], e[0]);
}

TEST(InsertConcern, NulBytesOrSizeAskFirst) {
    EXPECT_EQ(InsertConcern("plain text\r\n"), TInsertConcern::None);
    EXPECT_EQ(InsertConcern(std::string("a\0b", 3)), TInsertConcern::NotText);
    EXPECT_EQ(InsertConcern(std::string(MaxPlainInsertSize, 'x')), TInsertConcern::None);
    EXPECT_EQ(InsertConcern(std::string(MaxPlainInsertSize + 1, 'x')), TInsertConcern::TooLarge);
}

} // namespace
