// A folder's entries by the bytes of their names, and renames that never replace anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "TempFiles.h"
#include "core/Errors.h"
#include "core/FolderList.h"

// The bytes FF and FE are not valid UTF-8, and EF BF BD encodes the replacement character that
// decoders commonly show for such bytes. A listing that passed names through a text conversion
// could merge the three files, so the names are compared byte for byte.
TEST(FolderListTest, ListsEveryEntryByItsBytes) {
    TTempDir dir;
    for (const char* name : {"a\xFF", "a\xFE", "a\xEF\xBF\xBD", ".hidden"})
        WriteText(dir.File(name), name);
    ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
    // Links are judged by their target: "to-sub" must come back as a folder, "to-file" as none.
    ASSERT_EQ(::symlink("sub", dir.File("to-sub").c_str()), 0);
    ASSERT_EQ(::symlink("a\xFF", dir.File("to-file").c_str()), 0);
    std::vector<std::pair<std::string, bool>> got;
    for (const TFolderEntry& e : ListFolder(dir.Path))
        got.emplace_back(e.Name, e.Folder);
    // The order of the listing is not part of the check. std::string compares bytes as unsigned,
    // hence EF before FE before FF in the expected list.
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<std::string, bool>> expected = {
        {".hidden", false}, {"a\xEF\xBF\xBD", false}, {"a\xFE", false}, {"a\xFF", false},
        {"sub", true},      {"to-file", false},       {"to-sub", true},
    };
    EXPECT_EQ(got, expected);

    try {
        ListFolder(dir.File("missing"));
        // Reached only when no exception came; without it a silent return would pass.
        ADD_FAILURE() << "no error";
    } catch (const ELumkoError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open folder \"" + dir.File("missing") +
                                             "\". No such file or directory");
    }
}

TEST(FolderListTest, RenamesOnlyOntoAFreeName) {
    const struct {
        const char* From;
        const char* To;
        const char* Error; // nullptr: renamed
    } cases[] = {
        {"a\xFF", "b", nullptr},
        {"a\xFE", "a\xEF\xBF\xBD", "File exists"}, // shows alike, is another file
        {"a\xFE", "sub", "File exists"},
        {"a\xFE", "sub/x", "Invalid argument"},
        {"a\xFE", "..", "Invalid argument"},
        {"a\xFE", "", "Invalid argument"},
        {"missing", "c", "No such file or directory"},
        {"a\xFE", "a\xFE", nullptr}, // unchanged
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.From) + " -> " + c.To);
        // A new folder for each case keeps one rename from changing the start of the next.
        TTempDir dir;
        // Each file holds its own original name, so its content later tells which file ended up
        // under a name.
        for (const char* name : {"a\xFF", "a\xFE", "a\xEF\xBF\xBD"})
            WriteText(dir.File(name), name);
        ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0700), 0);
        try {
            RenameEntry(dir.Path, c.From, c.To);
            EXPECT_EQ(c.Error, nullptr);
            EXPECT_EQ(ReadText(dir.File(c.To)), c.From);
            // When the name is unchanged the source must still exist, so this check would fail
            // wrongly.
            if (std::string(c.From) != c.To) {
                EXPECT_FALSE(std::filesystem::exists(dir.File(c.From)));
            }
        } catch (const ELumkoError& e) {
            // The assertion must stop the test here, because a null Error would otherwise be
            // appended to a string below.
            ASSERT_NE(c.Error, nullptr) << e.what();
            EXPECT_EQ(std::string(e.what()), std::string("Cannot rename \"") + c.From + "\" to \"" +
                                                 c.To + "\". " + c.Error);
            // Nothing moved, nothing replaced.
            for (const char* name : {"a\xFF", "a\xFE", "a\xEF\xBF\xBD"})
                EXPECT_EQ(ReadText(dir.File(name)), name);
            EXPECT_TRUE(std::filesystem::is_directory(dir.File("sub")));
        }
    }
}
