// Backups of earlier versions: where they live, how they are named and rotated, and that a
// save keeps the replaced version by a link where it can and by a copy where it must.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "TempFiles.h"
#include "core/Backups.h"
#include "core/Errors.h"
#include "core/FileIO.h"

namespace {

// Times here count nanoseconds since the Unix epoch, so every offset added to them is scaled by
// this.
constexpr int64_t Second = 1000000000;
// 2026-12-25 20:38:12 UTC
constexpr int64_t Christmas = 1798231092LL * Second;

// The order of the members matters, as they are initialised from top to bottom: State needs the
// path of Dir, and Folder is computed from the XDG_STATE_HOME that State has set. With Folder
// first, the backups would be looked for outside the temporary directory.
struct TBackupsTest : testing::Test {
    TTempDir Dir;
    TEnvVar State{"XDG_STATE_HOME", Dir.File("state").c_str()};
    std::string Folder = BackupFolderFor(Dir.File("notes.nib"));
    // Moved on only by Save and by the tests, so the backup names do not depend on the real time.
    int64_t Clock = Christmas;

    // A save of path with contents, keeping the replaced version and then the newest keep.
    void Save(const std::string& path, const std::string& contents, int keep) {
        WriteFileAtomic(
            path, [&](const TByteSink& sink) { sink(contents); },
            [&](const std::string& named, const std::string& old, bool inPlace) {
                // The folder follows the name handed to the hook, not old; the symbolic link test
                // relies on that.
                const std::string folder = BackupFolderFor(named);
                PrepareBackupFolder(folder);
                // The clock advances before it is read, so the first backup is stamped Christmas +
                // 1 s and consecutive saves differ by a second.
                const TKeptBackup kept = KeepBackup(folder, old, inPlace, Clock += Second);
                // Only a link is reported back, since that is what WriteFileAtomic removes again
                // when the save fails later; a copy is reported as an empty string.
                return kept.Linked ? kept.Path : std::string();
            });
        // Reached only when the write did not throw, so a failed save drops no older backup. The
        // version just kept counts towards keep.
        RotateBackups(BackupFolderFor(path), keep);
    }
    std::vector<std::string> Contents() {
        std::vector<std::string> out;
        for (const std::string& b : ListBackups(Folder))
            out.push_back(ReadText(b));
        return out;
    }
};

TEST_F(TBackupsTest, TheFolderIsPrivateAndNamedAfterTheFileAndItsPath) {
    EXPECT_EQ(BackupRootFolder(), Dir.File("state") + "/Lumko/backups");
    // Searching backwards from position 0 can match only at the start, so a result of 0 means
    // "begins with".
    EXPECT_EQ(Folder.rfind(BackupRootFolder() + "/notes.nib-", 0), 0u) << Folder;
    EXPECT_NE(BackupFolderFor(Dir.File("other/notes.nib")), Folder) << "same name, other path";
    // The directory x is never created, so the path has to be resolved without it existing.
    EXPECT_EQ(BackupFolderFor(Dir.File("./x/../notes.nib")), Folder) << "the same path";
    {
        // A relative value counts as unset and the folder falls back to HOME. The block ends both
        // overrides before BackupRootFolder is used again below.
        TEnvVar noState("XDG_STATE_HOME", "relative/is/ignored");
        TEnvVar home("HOME", "/home/someone");
        EXPECT_EQ(LumkoStateFolder(), "/home/someone/.local/state/Lumko");
    }

    PrepareBackupFolder(Folder);
    for (const std::string& dir : {Dir.File("state/Lumko"), BackupRootFolder(), Folder}) {
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0) << dir;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << dir;
    }
    // A folder that others may enter is refused, and nothing is put in it.
    ::chmod(BackupRootFolder().c_str(), 0755);
    // Folder itself still has mode 0700; the refusal comes from its parent, just opened to 0755.
    try {
        PrepareBackupFolder(Folder);
        FAIL() << "a shared folder was taken";
    } catch (const ELumkoError& e) {
        EXPECT_NE(std::string(e.what()).find("other users have access to it"), std::string::npos)
            << e.what();
    }
}

TEST_F(TBackupsTest, NamesSortAsTimesAndAreReadBack) {
    // The name holds microseconds: 123456789 ns is cut to .123456, so reading it back gives
    // 123456000.
    EXPECT_EQ(BackupName(Christmas + 123456789), "2026-12-25_20-38-12.123456Z.nib");
    EXPECT_EQ(BackupTime("2026-12-25_20-38-12.123456Z.nib"), Christmas + 123456000);
    for (const char* other : {"notes.nib", "2026-12-25_20-38-12.123456Z.nib.part",
                              "2026-12-25_20-38-12.12345xZ.nib", ""})
        EXPECT_FALSE(IsBackupName(other)) << other;
    // Comparing names as strings must equal comparing times, also where the fraction wraps from
    // .999999 to .000000 and, in the next line, where 400 days lead into 2028.
    EXPECT_LT(BackupName(Christmas + 999999999), BackupName(Christmas + Second));
    EXPECT_LT(BackupName(Christmas), BackupName(Christmas + 400LL * 24 * 3600 * Second));
}

TEST_F(TBackupsTest, EachSaveKeepsTheReplacedVersionAndTheOldestGo) {
    const std::string path = Dir.File("notes.nib");
    WriteText(path, "v1");
    ::chmod(path.c_str(), 0640);
    // The four saves keep v1 to v4 in turn; the last one exceeds three, and v1 goes.
    for (const char* next : {"v2", "v3", "v4", "v5"})
        Save(path, next, 3);
    EXPECT_EQ(ReadText(path), "v5");
    EXPECT_EQ(Contents(), (std::vector<std::string>{"v2", "v3", "v4"}));
    for (const std::string& b : ListBackups(Folder)) {
        struct stat st {};
        ASSERT_EQ(::stat(b.c_str(), &st), 0);
        // v1, the only file given 0640 by hand, is already gone, so each save must have passed the
        // mode on to the new file.
        EXPECT_EQ(st.st_mode & 07777, 0640u) << "the mode is kept";
        EXPECT_EQ(st.st_nlink, 1u) << "the save left no second name";
    }
    // Fewer kept from now on, and none at all.
    Save(path, "v6", 1);
    EXPECT_EQ(Contents(), (std::vector<std::string>{"v5"}));
    // The backup of v6 is made first and then rotated away with v5.
    Save(path, "v7", 0);
    EXPECT_TRUE(Contents().empty());
}

TEST_F(TBackupsTest, TheOldFileIsKeptByALinkNotACopy) {
    const std::string path = Dir.File("notes.nib");
    WriteText(path, "old");
    const TFileIdentity before = FileIdentityOf(path);
    Save(path, "new", 3);
    ASSERT_EQ(ListBackups(Folder).size(), 1u);
    const TFileIdentity kept = FileIdentityOf(ListBackups(Folder)[0]);
    EXPECT_EQ(kept.Inode, before.Inode) << "the old file's own data, not a copy";
    // Inode numbers are unique only within one device, so both are compared.
    EXPECT_EQ(kept.Device, before.Device);
    EXPECT_NE(FileIdentityOf(path).Inode, before.Inode);
}

TEST_F(TBackupsTest, AFileWithOtherHardLinksIsCopiedBeforeItIsOverwritten) {
    const std::string path = Dir.File("notes.nib");
    const std::string other = Dir.File("also.nib");
    WriteText(path, "old");
    ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
    const TFileIdentity before = FileIdentityOf(path);
    Save(path, "new", 3);
    // Replacing the file by a rename would leave also.nib with the old text. Writing in place
    // keeps both names together, but would also overwrite a linked backup, hence the copy.
    EXPECT_EQ(FileIdentityOf(path).Inode, before.Inode) << "written in place, as before";
    EXPECT_EQ(ReadText(other), "new");
    EXPECT_EQ(Contents(), (std::vector<std::string>{"old"}));
    EXPECT_NE(FileIdentityOf(ListBackups(Folder)[0]).Inode, before.Inode);
}

TEST_F(TBackupsTest, ASymbolicLinkKeepsTheFileItPointsTo) {
    const std::string real = Dir.File("real.nib");
    const std::string link = Dir.File("notes.nib");
    WriteText(real, "old");
    ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
    Save(link, "new", 3);
    struct stat st {};
    // lstat looks at the link itself, where stat would follow it to real.nib.
    ASSERT_EQ(::lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_EQ(ReadText(real), "new");
    EXPECT_EQ(Contents(), (std::vector<std::string>{"old"})) << "under the name the user opened";
}

TEST_F(TBackupsTest, ANewBackupSortsLastEvenWhenTheClockWentBack) {
    const std::string path = Dir.File("notes.nib");
    WriteText(path, "v1");
    Save(path, "v2", 3);
    // The next saves are stamped 3598 s and 3597 s before Christmas, earlier than the backup of v1
    // at + 1 s. Going by those times alone, the last rotation would keep v1 and drop v2.
    Clock -= 3600 * Second;
    Save(path, "v3", 3);
    Save(path, "v4", 2);
    EXPECT_EQ(Contents(), (std::vector<std::string>{"v2", "v3"}));
}

TEST_F(TBackupsTest, ABackupThatCannotBeMadeFailsNothingButItself) {
    const std::string path = Dir.File("notes.nib");
    WriteText(path, "old");
    // No folder to put it in: the hook's error ends the save with the old file untouched.
    EXPECT_THROW(WriteFileAtomic(
                     path, [](const TByteSink& sink) { sink("new"); },
                     [](const std::string&, const std::string& old, bool inPlace) {
                         return KeepBackup("/nonexistent/folder", old, inPlace, Christmas).Path;
                     }),
                 ELumkoError);
    EXPECT_EQ(ReadText(path), "old");
    size_t files = 0;
    // Not recursive, and directories add nothing, so notes.nib should be the only file counted.
    for (const auto& e : std::filesystem::directory_iterator(Dir.Path))
        files += e.is_regular_file();
    EXPECT_EQ(files, 1u) << "no temporary file left";
}

TEST_F(TBackupsTest, ASaveThatFailsAfterTheLinkTakesTheLinkBack) {
    const std::string path = Dir.File("notes.nib");
    WriteText(path, "old");
    PrepareBackupFolder(Folder);
    std::string linked;
    // Something takes the file's place before the rename: the save fails, and the old file
    // must not keep a second name in the backups.
    EXPECT_THROW(WriteFileAtomic(
                     path, [](const TByteSink& sink) { sink("new"); },
                     [&](const std::string&, const std::string& old, bool inPlace) {
                         linked = KeepBackup(Folder, old, inPlace, Christmas).Path;
                         // The backup link exists by now, so the old data has two names. A file
                         // cannot be renamed over a directory, which makes the final step fail.
                         std::filesystem::rename(old, Dir.File("moved.nib"));
                         std::filesystem::create_directory(old);
                         return linked;
                     }),
                 ELumkoError);
    // With an empty path the next check would pass without proving anything.
    ASSERT_FALSE(linked.empty());
    EXPECT_FALSE(std::filesystem::exists(linked));
    EXPECT_TRUE(ListBackups(Folder).empty());
    struct stat st {};
    ASSERT_EQ(::stat(Dir.File("moved.nib").c_str(), &st), 0);
    // moved.nib is the old file under its new name; a count of 1 shows that the backup's link to
    // it is gone.
    EXPECT_EQ(st.st_nlink, 1u);
}

} // namespace
