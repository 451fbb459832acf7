/*
 * Checks the helpers behind a list of files: captions numbered from a zero-based index, the digit
 * key of an entry, and cutting a list to a capacity.
 */
#include "core/FileLists.h"

#include <gtest/gtest.h>

#include "core/uUtils.h"

namespace {

TEST(FileLists, CaptionsAreNumberedFromOne) {
    EXPECT_EQ(NumberedCaption(0, "/home/u/a.nib"), "1 /home/u/a.nib");
    EXPECT_EQ(NumberedCaption(9, "b"), "10 b");
    const std::string longPath = "/" + std::string(1000, 'd') + "/name.nib";
    const std::string caption = NumberedCaption(2, longPath);
    EXPECT_EQ(caption, "3 " + ShownPath(longPath));
    // The full path has 1 + 1000 + 9 = 1010 characters, so this holds only if the caption shortens
    // it.
    EXPECT_LT(caption.size(), 300u);
    EXPECT_NE(caption.find("name.nib"), std::string::npos) << "the file's name stays";
}

TEST(FileLists, ShortcutDigits) {
    const struct {
        int Index;
        std::optional<char> Digit;
    } cases[] = {{-1, std::nullopt}, {0, '1'}, {4, '5'}, {8, '9'}, {9, '0'}, {10, std::nullopt},
                 {99, std::nullopt}};
    // Index 9, the tenth entry, gets '0'; from index 10 on there is no digit left.
    for (const auto& c : cases)
        EXPECT_EQ(EntryShortcutDigit(c.Index), c.Digit) << c.Index;
}

TEST(FileLists, CutToCapacity) {
    const std::vector<std::string> four = {"a", "b", "c", "d"};
    const struct {
        int32_t Capacity;
        size_t Kept;
        bool Cut;
    } cases[] = {{-5, 0, true}, {0, 0, true}, {1, 1, true}, {3, 3, true}, {4, 4, false},
                 {99, 4, false}};
    for (const auto& c : cases) {
        std::vector<std::string> list = four;
        // The result tells whether entries were dropped: four entries at capacity 4 give false. A
        // negative capacity empties the list as 0 does.
        EXPECT_EQ(CutToCapacity(list, c.Capacity), c.Cut) << c.Capacity;
        EXPECT_EQ(list, std::vector<std::string>(four.begin(), four.begin() + long(c.Kept)));
    }
}

} // namespace
