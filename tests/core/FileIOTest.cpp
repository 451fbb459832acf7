/*
 * Drives the atomic save, the file identity and the whole-file read of core/FileIO against real
 * files in a temporary folder. Small helpers turn the outcome of a save into a string, stat a path
 * without following links, list dot-names and probe locks, so tests can compare plain values. The
 * save tests look at the target and also at its folder, because a save writes a temporary file
 * there that must be gone afterwards. Ownership tests depend on who runs them: root hands files to
 * other users and acts as one for a limited scope.
 */
#include "core/FileIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "OrdinaryUser.h"
#include "TempFiles.h"
#include "core/Errors.h"

namespace fs = std::filesystem;

namespace {

// Only ELumkoError becomes a string; an exception of another type leaves the helper and fails the
// test.
std::string SaveError(const std::string& path, const std::string& data) {
    try {
        WriteFileAtomic(path, data);
    } catch (const ELumkoError& e) {
        return e.what();
    }
    return "saved";
}

// Uses lstat, so a symbolic link is described itself and not its target; the S_ISLNK checks depend
// on that. A failed call is recorded but the test goes on.
struct stat Stat(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st;
}

// The names in folder that begin with a dot, which is what a temporary file looks like.
std::vector<std::string> HiddenNames(const std::string& folder) {
    std::vector<std::string> names;
    // The iterator leaves out "." and "..", so a leading dot is part of a real name. Folders count
    // as well, and the order is unspecified.
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string()[0] == '.')
            names.push_back(e.path().filename().string());
    return names;
}

// Whether another open file could lock path now.
bool Lockable(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0) << path;
    // An flock lock belongs to one opening of the file, so this second descriptor conflicts even
    // with a lock held by the same process. LOCK_NB makes a held lock an immediate failure instead
    // of a wait, and closing the descriptor drops a lock that the probe did get.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

// Saves path and reports the temporary file it used while writing, and whether it was locked.
struct TSeenTemp {
    std::string Name;
    bool Locked = false;
};
TSeenTemp SaveSeeingTemp(const std::string& path, const std::string& data) {
    TSeenTemp seen;
    const std::string folder = fs::path(path).parent_path().string();
    const std::vector<std::string> before = HiddenNames(folder);
    // The folder has to be listed inside the callback, while the temporary file still exists.
    // Names that were there before the save are left out, so a stale file is not taken for the one
    // in use.
    WriteFileAtomic(path, [&](const TByteSink& sink) {
        sink(data);
        for (const std::string& name : HiddenNames(folder))
            if (std::find(before.begin(), before.end(), name) == before.end()) {
                EXPECT_TRUE(seen.Name.empty()) << "a second temporary file " << name;
                seen.Name = name;
                seen.Locked = !Lockable(folder + "/" + name);
            }
    });
    return seen;
}

} // namespace

// Renaming over a file needs write permission on its folder, not on the file, so a read-only file
// would be replaced unless the save looks at its mode. The message has to name the path as it was
// given, the link's own name included.
TEST(FileIO, AFileTheUserMayNotWriteIsNotReplaced) {
    TTempDir dir;
    const std::string home = UserFolder(dir.Path);
    const std::string file = home + "/ro.nib";
    WriteText(file, "old");
    GiveToUser(file);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const std::string link = home + "/link.nib";
    ASSERT_EQ(::symlink("ro.nib", link.c_str()), 0);
    GiveToUser(link);
    for (const std::string& target : {file, link}) {
        TAsOrdinaryUser user;
        EXPECT_EQ(SaveError(target, "new"),
                  "Cannot create file \"" + target + "\". Permission denied");
    }
    EXPECT_EQ(ReadText(file), "old");
    EXPECT_EQ(Stat(file).st_mode & 07777, 0444u);
    // Run by root, the file was given to NobodyId; otherwise it still belongs to the user running
    // the test.
    EXPECT_EQ(Stat(file).st_uid, RunsAsRoot() ? NobodyId : ::getuid());
    EXPECT_TRUE(S_ISLNK(Stat(link).st_mode));
    EXPECT_EQ(HiddenNames(home), std::vector<std::string>{});
}

// The stranger's file has mode 0666, so writing is allowed and the refusal comes from the
// ownership alone: a file created by nobody cannot be given to StrangerId.
TEST(FileIO, OwnerGroupAndModeAreKeptOrTheSaveIsRefused) {
    if (!RunsAsRoot())
        GTEST_SKIP() << "only root can give a file to another user";
    TTempDir dir;
    const std::string home = UserFolder(dir.Path);
    const struct {
        const char* Case;
        uid_t Owner;
        mode_t Mode;
        bool AsNobody;
        const char* Error; // empty: saved
    } cases[] = {
        {"root saves nobody's file", NobodyId, 06640, false, ""},
        {"nobody saves their own file", NobodyId, 0604, true, ""},
        {"nobody saves a stranger's file they may write", StrangerId, 0666, true,
         "Its owner and group cannot be kept: Operation not permitted"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const std::string file = home + "/owned.nib";
        WriteText(file, "old");
        GiveToUser(file, c.Owner);
        // Changing the owner can clear the set-user-ID and set-group-ID bits, so the mode is set
        // last; otherwise 06640 could already be 0640 before the save.
        ASSERT_EQ(::chmod(file.c_str(), c.Mode), 0);
        std::string result;
        {
            // Filled only for rows that save as nobody, and destroyed at the end of the block,
            // before the checks.
            std::optional<TAsOrdinaryUser> user;
            if (c.AsNobody)
                user.emplace();
            result = SaveError(file, "new");
        }
        const std::string error = *c.Error ? "Cannot create file \"" + file + "\". " + c.Error : "";
        EXPECT_EQ(result, *c.Error ? error : "saved");
        EXPECT_EQ(ReadText(file), *c.Error ? "old" : "new");
        EXPECT_EQ(Stat(file).st_uid, c.Owner);
        EXPECT_EQ(Stat(file).st_gid, c.Owner);
        EXPECT_EQ(Stat(file).st_mode & 07777, c.Mode);
        EXPECT_EQ(HiddenNames(home), std::vector<std::string>{});
        fs::remove(file);
    }
}

TEST(FileIO, LinksStayLinks) {
    TTempDir dir;
    const std::string real = dir.File("real.nib");
    const struct {
        const char* Case;
        bool Exists;
        const char* LinkTo; // a symbolic link to this; empty: a hard link
    } cases[] = {
        {"dangling relative link", false, "real.nib"},
        {"dangling absolute link", false, real.c_str()},
        {"link to a file", true, "real.nib"},
        {"link to a link", true, "link2.nib"},
        {"hard link", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        fs::remove(real);
        if (c.Exists) {
            // The old text is longer than the new one so that a write in place without truncation
            // shows: "new" over it would leave "new contents that are longer".
            WriteText(real, "old contents that are longer");
            ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
        }
        const std::string link = dir.File("link.nib");
        const std::string link2 = dir.File("link2.nib");
        // Made for each row, but only "link to a link" goes through it, which gives the chain
        // link.nib, link2.nib, real.nib.
        ASSERT_EQ(::symlink("real.nib", link2.c_str()), 0);
        if (*c.LinkTo)
            ASSERT_EQ(::symlink(c.LinkTo, link.c_str()), 0);
        else
            ASSERT_EQ(::link(real.c_str(), link.c_str()), 0);
        // Stays zeroed for the dangling rows; the inode comparison is reached only by the hard
        // link row, where the file exists.
        struct stat before {};
        if (c.Exists)
            before = Stat(real);

        WriteFileAtomic(link, "new");
        EXPECT_EQ(ReadText(real), "new");
        EXPECT_EQ(ReadText(link), "new");
        if (*c.LinkTo) {
            EXPECT_TRUE(S_ISLNK(Stat(link).st_mode));
            // The link's text must be unchanged, so a relative link may not come back as an
            // absolute one.
            EXPECT_EQ(fs::read_symlink(link).string(), c.LinkTo);
        } else {
            // A rename would give one name a new inode and leave the other with the old contents.
            // The same inode and a link count of 2 show that both names still share one file.
            EXPECT_EQ(Stat(link).st_ino, before.st_ino);
            EXPECT_EQ(Stat(real).st_ino, before.st_ino);
            EXPECT_EQ(Stat(real).st_nlink, 2u);
        }
        EXPECT_TRUE(S_ISREG(Stat(real).st_mode));
        if (c.Exists) {
            EXPECT_EQ(Stat(real).st_mode & 07777, 0640u);
        }
        EXPECT_EQ(HiddenNames(dir.Path), std::vector<std::string>{});
        fs::remove(link);
        fs::remove(link2);
    }
}

TEST(FileIO, TemporaryFilesAreLockedAndStaleOnesGoAtTheNextSave) {
    TTempDir dir;
    const std::string file = dir.File("x.nib");
    const TSeenTemp seen = SaveSeeingTemp(file, "one");
    // Cuts off the six characters that vary: ".x.nib.lumko-tmp-" is 17 long, the whole name 23. If
    // no name was seen, the unsigned size wraps, substr gives an empty string and the comparison
    // fails.
    EXPECT_EQ(seen.Name.substr(0, seen.Name.size() - 6), ".x.nib.lumko-tmp-");
    EXPECT_TRUE(seen.Locked);
    EXPECT_EQ(ReadText(file), "one");

    // A writer killed half way leaves its file behind.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // _exit inside the callback ends the child without running destructors, so nothing removes
        // the temporary file, while the kernel drops its lock. The exit code 1 below is reached
        // only if the save returns.
        WriteFileAtomic(file, [](const TByteSink& sink) {
            sink(std::string(3 << 20, 'k'));
            _exit(0);
        });
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::vector<std::string> crashed = HiddenNames(dir.Path);
    ASSERT_EQ(crashed.size(), 1u);
    EXPECT_EQ(crashed[0].rfind(".x.nib.lumko-tmp-", 0), 0u) << crashed[0];

    // One held by a live writer, and files of other targets, stay.
    const std::string live = dir.File(".x.nib.lumko-tmp-LiVe01");
    // "LiVe01" has the six characters of a real temporary name, so only the lock taken below keeps
    // this file from being removed.
    WriteText(live, "partial");
    const int liveFd = ::open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(liveFd, LOCK_EX | LOCK_NB), 0);
    // Near misses: another target, seven characters instead of six, no "lumko-tmp" part, and a
    // fitting name that belongs to a folder.
    const std::vector<std::string> others = {".y.nib.lumko-tmp-abcdef", ".x.nib.lumko-tmp-abcdefg",
                                             ".x.nib.abcdef", ".x.nib.lumko-tmp-dir001"};
    for (const std::string& name : others)
        WriteText(dir.File(name), "other");
    // The loop made the last name a plain file too; it becomes a folder here.
    fs::remove(dir.File(others.back()));
    fs::create_directory(dir.File(others.back()));

    WriteFileAtomic(file, "two");
    EXPECT_EQ(ReadText(file), "two");
    EXPECT_FALSE(fs::exists(dir.File(crashed[0])));
    EXPECT_EQ(ReadText(live), "partial");
    for (const std::string& name : others)
        EXPECT_TRUE(fs::exists(dir.File(name))) << name;

    ::close(liveFd); // the writer is gone
    // With the lock gone the same file counts as stale, and only the four near misses remain.
    WriteFileAtomic(file, "three");
    EXPECT_FALSE(fs::exists(live));
    EXPECT_EQ(HiddenNames(dir.Path).size(), others.size());
}

// Both names have 250 bytes: 246 + 4, and 123 letters of two bytes + 4. The usual pattern would
// make 1 + 250 + 11 + 6 = 268 bytes, over the common limit of 255 for one name.
TEST(FileIO, LongNamesGetAShortTemporaryName) {
    TTempDir dir;
    std::string cyrillic;
    for (int i = 0; i < 123; ++i)
        cyrillic += "\xD0\x96"; // Ж
    for (const std::string& name : {std::string(246, 'n') + ".nib", cyrillic + ".nib"}) {
        ASSERT_EQ(name.size(), 250u);
        const std::string file = dir.File(name);
        const TSeenTemp seen = SaveSeeingTemp(file, "one");
        EXPECT_EQ(ReadText(file), "one");
        EXPECT_LE(seen.Name.size(), 100u);
        EXPECT_TRUE(seen.Locked);
        // Still this file's: a stale one of it goes at the next save, one of a file with the
        // same beginning stays.
        const std::string stale = dir.File(seen.Name.substr(0, seen.Name.size() - 6) + "StAlE1");
        WriteText(stale, "partial");
        std::string sibling = name;
        // Only the last byte differs, so a short name made from just the beginning of the target's
        // would be the same for both files, and saving one would remove the other's temporary
        // file.
        sibling.back() = 'x';
        const TSeenTemp other = SaveSeeingTemp(dir.File(sibling), "other");
        EXPECT_NE(other.Name.substr(0, other.Name.size() - 6),
                  seen.Name.substr(0, seen.Name.size() - 6));
        EXPECT_TRUE(fs::exists(stale));
        WriteFileAtomic(file, "two");
        EXPECT_EQ(ReadText(file), "two");
        EXPECT_FALSE(fs::exists(stale));
    }
}

TEST(FileIO, TheIdentityChangesWithASaveARenameOverAndAWriteButNotWithAReadOrALink) {
    TTempDir dir;
    const std::string file = dir.Path + "/n.nib";
    EXPECT_FALSE(FileIdentityOf(file).Exists);
    WriteText(file, "one");
    const TFileIdentity first = FileIdentityOf(file);
    ASSERT_TRUE(first.Exists);
    EXPECT_EQ(first.Size, 3);
    (void)ReadText(file);
    const std::string link = dir.Path + "/link.nib";
    ASSERT_EQ(::symlink("n.nib", link.c_str()), 0);
    EXPECT_EQ(FileIdentityOf(file), first);
    EXPECT_EQ(FileIdentityOf(link), first) << "a link names the file it points to";

    WriteFileAtomic(file, "two"); // same size, new inode
    const TFileIdentity saved = FileIdentityOf(file);
    // The old file still exists while its replacement is written, so the two cannot have the same
    // inode number.
    EXPECT_NE(saved.Inode, first.Inode);
    // What a sync client does: a new file renamed over the old one.
    WriteText(dir.Path + "/incoming", "two");
    ASSERT_EQ(::rename((dir.Path + "/incoming").c_str(), file.c_str()), 0);
    const TFileIdentity renamed = FileIdentityOf(file);
    EXPECT_NE(renamed, saved);
    // A write in place of the same size: only the time stamp tells.
    struct timespec times[2] = {{0, UTIME_OMIT}, {renamed.ModifiedNs / 1000000000, 1}};
    // Keeps the whole seconds and sets the fraction to 1 ns: 5300000000 becomes 5000000001. An
    // identity that held only seconds would miss this change.
    ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    const TFileIdentity touched = FileIdentityOf(file);
    EXPECT_EQ(touched.Inode, renamed.Inode);
    EXPECT_NE(touched, renamed);
    ASSERT_EQ(::unlink(file.c_str()), 0);
    EXPECT_FALSE(FileIdentityOf(file).Exists);
    // The link itself still exists, but what it names does not.
    EXPECT_FALSE(FileIdentityOf(link).Exists);
}

// Big files are read by several threads at once: every byte in its place, at every size around
// the blocks they share; errors as for a whole-file read.
TEST(FileIO, FileBytesAreTheFileWhateverItsSize) {
    TTempDir dir;
    std::string data;
    uint32_t seed = 7;
    // Two blocks of 8 MiB and 5 bytes more, 16777221 in all, so the last block is a short one.
    data.resize((size_t{8} << 20) * 2 + 5);
    for (char& c : data) {
        // Unsigned overflow wraps by definition. The top byte is taken because the low bits of
        // such a generator repeat after short periods, and repeating data could hide swapped
        // blocks.
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>(seed >> 24);
    }
    for (const size_t size : {size_t{0}, size_t{1}, size_t{8} << 20, (size_t{8} << 20) + 1, data.size()}) {
        const std::string path = dir.File("f" + std::to_string(size));
        WriteFileAtomic(path, std::string_view(data).substr(0, size));
        const TFileBytes bytes = ReadFileBytes(path);
        ASSERT_EQ(bytes.Size, size);
        // A plain comparison inside EXPECT_TRUE keeps a failure from printing megabytes.
        EXPECT_TRUE(bytes.View() == std::string_view(data).substr(0, size)) << size;
    }
    const std::string missing = dir.File("missing");
    std::string error;
    try {
        ReadFileBytes(missing);
    } catch (const ELumkoError& e) {
        error = e.what();
    }
    // rfind with position 0 tests for a prefix. If nothing was thrown, the error is empty and this
    // fails.
    EXPECT_EQ(error.rfind("Cannot open file \"" + missing + "\".", 0), 0u) << error;
    EXPECT_THROW(ReadFileBytes(dir.Path), ELumkoError);
}
