/*
 * Turns a notebook's path into a folder of time-named backups and keeps, lists and prunes the
 * files there. A caller gets the folder from BackupFolderFor and makes it with PrepareBackupFolder
 * before KeepBackup can put a file in it. Names are UTC and of fixed width, so a plain string sort
 * is a sort by time; listing, rotation and the choice of the next name all rest on that. Failing
 * to make a folder or a backup throws, while listing and rotation pass over errors silently.
 */
#include "core/Backups.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Errors.h"
#include "core/Lifecycle.h"
#include "core/OpenRequest.h"
#include "core/uUtils.h"

namespace {

// Null (an unset variable) and an empty string both count as not absolute.
bool IsAbsolute(const char* value) {
    return value && value[0] == '/';
}

std::string Fail(const std::string& what, const std::string& path, int error) {
    return FormatStr("%s \"%s\". %s", what.c_str(), ShownPath(path).c_str(), std::strerror(error));
}

// A folder that may be shared (the user's home, ~/.local): made with the usual mode, not
// checked.
void MakeOrdinaryFolder(const std::string& dir) {
    if (::mkdir(dir.c_str(), 0755) == 0 || errno == EEXIST)
        return;
    throw ELumkoError(Fail("Cannot create the folder", dir, errno));
}

void MakePrivateFolder(const std::string& dir) {
    std::string error;
    if (!CheckPrivateFolder(dir, true, &error))
        throw ELumkoError(error);
}

} // namespace

std::string LumkoStateFolder() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (IsAbsolute(state))
        return std::string(state) + "/Lumko";
    const char* home = std::getenv("HOME");
    return std::string(IsAbsolute(home) ? home : "") + "/.local/state/Lumko";
}

std::string BackupRootFolder() {
    return LumkoStateFolder() + "/backups";
}

std::string BackupFolderFor(const std::string& notebookPath, const std::string& root) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path full = fs::absolute(fs::path(notebookPath), ec);
    if (ec)
        full = notebookPath;
    // Only the text of the path is normalised, so "/a/./b/../n.nib" and "/a/n.nib" share a folder,
    // but a symbolic link and its target do not.
    const std::string key = full.lexically_normal().string();
    uint64_t hash = 1469598103934665603ull; // FNV-1a
    // The bytes are taken as unsigned: a signed char above 0x7F would be sign-extended and give
    // another hash, hence another folder.
    for (unsigned char c : key)
        hash = (hash ^ c) * 1099511628211ull;
    std::string name(ExtractFileName(key));
    // Room for the hash within the 255 bytes of a file name, cut between UTF-8 characters.
    if (name.size() > 200) {
        // name[keep] is the first byte dropped. With a two-byte character at 199 and 200,
        // name[200] is a continuation byte, so keep becomes 199 and the character goes whole.
        size_t keep = 200;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep;
        name.resize(keep);
    }
    return root + "/" + name + FormatStr("-%016llx", static_cast<unsigned long long>(hash));
}

void PrepareBackupFolder(const std::string& folder) {
    const std::string state = LumkoStateFolder();
    const std::string root = state + "/backups";
    // The folders above the state folder are the user's own business.
    std::string above;
    const std::string parent = std::filesystem::path(state).parent_path().string();
    // Starts at 1 to skip the leading slash: "/home/u/.local" is tried as "/home", "/home/u" and
    // then whole, each parent before its child.
    for (size_t at = 1; at <= parent.size(); ++at) {
        if (at == parent.size() || parent[at] == '/') {
            above = parent.substr(0, at);
            struct stat st {};
            if (::stat(above.c_str(), &st) != 0)
                MakeOrdinaryFolder(above);
        }
    }
    MakePrivateFolder(state);
    MakePrivateFolder(root);
    // Only a direct child of root is taken as a notebook's folder; the slash in the comparison
    // keeps out a sibling such as "backups2".
    if (folder.compare(0, root.size() + 1, root + "/") == 0 &&
        folder.find('/', root.size() + 1) == std::string::npos) {
        MakePrivateFolder(folder);
        return;
    }
    // A folder elsewhere (only tests choose one): made as it is, in a folder that must exist.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw ELumkoError(Fail("Cannot create the folder", folder, errno));
}

// Digits below a microsecond are dropped: 1000000000123456789 gives
// "2001-09-09_01-46-40.123456Z.nib".
std::string BackupName(int64_t unixNs) {
    const time_t seconds = static_cast<time_t>(unixNs / 1000000000);
    const long micro = static_cast<long>((unixNs % 1000000000) / 1000);
    std::tm utc {};
    gmtime_r(&seconds, &utc);
    char text[64];
    std::strftime(text, sizeof text, "%Y-%m-%d_%H-%M-%S", &utc);
    return FormatStr("%s.%06ldZ.nib", text, micro);
}

// Checks the form, not the calendar: month 99 passes. The ".part" files of CopyInto fail on
// length, so they are neither listed nor rotated.
bool IsBackupName(const std::string& name) {
    // "YYYY-MM-DD_HH-MM-SS.uuuuuuZ.nib"
    static const char shape[] = "dddd-dd-dd_dd-dd-dd.ddddddZ.nib";
    if (name.size() != sizeof shape - 1)
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const bool digit = name[i] >= '0' && name[i] <= '9';
        if (shape[i] == 'd' ? !digit : name[i] != shape[i])
            return false;
    }
    return true;
}

int64_t BackupTime(std::string_view name) {
    if (!IsBackupName(std::string(name)))
        return 0;
    std::tm utc {};
    long micro = 0;
    const std::string text(name);
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d_%2d-%2d-%2d.%6ld", &utc.tm_year, &utc.tm_mon,
                    &utc.tm_mday, &utc.tm_hour, &utc.tm_min, &utc.tm_sec, &micro) != 7)
        return 0;
    utc.tm_year -= 1900;
    utc.tm_mon -= 1;
    // timegm reads the fields as UTC, matching gmtime_r in BackupName; mktime would shift the
    // result by the local time zone.
    return static_cast<int64_t>(timegm(&utc)) * 1000000000 + static_cast<int64_t>(micro) * 1000;
}

std::vector<std::string> ListBackups(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* e = ::readdir(dir))
        if (IsBackupName(e->d_name))
            names.emplace_back(e->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    for (std::string& name : names)
        name = folder + "/" + name;
    return names;
}

void RotateBackups(const std::string& folder, int keep) {
    const std::vector<std::string> all = ListBackups(folder);
    const size_t kept = static_cast<size_t>(std::max(keep, 0));
    // Written as a sum because all.size() - kept would wrap round when there are fewer backups
    // than kept. Of 7 names with keep 5, the first two go; a negative keep counts as 0 and removes
    // all.
    for (size_t i = 0; i + kept < all.size(); ++i)
        ::unlink(all[i].c_str());
}

namespace {

// Copies from into a new file at to, with mode; nothing is left at to on failure.
void CopyInto(const std::string& from, const std::string& to, mode_t mode) {
    namespace fs = std::filesystem;
    // Written under a name that is no backup name, then renamed, so a half-written copy never
    // passes for a backup.
    const std::string temp = to + ".part";
    std::error_code ec;
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec)
        fs::permissions(temp, static_cast<fs::perms>(mode & 07777), ec);
    if (!ec) {
        // Synced before the rename, so that the final name is not given to data still unwritten.
        // errno is read before close can change it.
        const int fd = ::open(temp.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0)
            ec.assign(errno, std::generic_category());
        if (fd >= 0)
            ::close(fd);
    }
    if (!ec && ::rename(temp.c_str(), to.c_str()) != 0)
        ec.assign(errno, std::generic_category());
    if (ec) {
        ::unlink(temp.c_str());
        throw ELumkoError(FormatStr("Cannot create file \"%s\". %s", ShownPath(to).c_str(),
                                    ec.message().c_str()));
    }
}

} // namespace

TKeptBackup KeepBackup(const std::string& folder, const std::string& oldFile, bool mustCopy,
                       int64_t unixNs) {
    struct stat old {};
    if (::stat(oldFile.c_str(), &old) != 0)
        throw ELumkoError(Fail("Cannot open file", oldFile, errno));
    // A name of its own, later than every other, so the order of the names stays that of the
    // backups even when the clock went back.
    const std::vector<std::string> existing = ListBackups(folder);
    int64_t at = unixNs;
    // 1000 ns is one step of the name: if the newest ends in .123456Z and the clock is behind it,
    // the new one ends in .123457Z.
    if (!existing.empty())
        at = std::max(at, BackupTime(ExtractFileName(existing.back())) + 1000);
    std::string path;
    for (;; at += 1000) {
        path = folder + "/" + BackupName(at);
        struct stat st {};
        // lstat also counts a dangling symbolic link as taken. Any error ends the search, so a
        // missing folder is reported by the link or copy below.
        if (::lstat(path.c_str(), &st) != 0)
            break;
    }
    TKeptBackup kept{path, false};
    if (!mustCopy) {
        // The link shares the old file's data, so writing into that file in place would change the
        // backup too. link also refuses an existing name instead of replacing it.
        if (::link(oldFile.c_str(), path.c_str()) == 0) {
            kept.Linked = true;
            return kept;
        }
        // Another file system, or one without hard links: then a copy.
        if (errno != EXDEV && errno != EPERM && errno != EMLINK && errno != ENOTSUP)
            throw ELumkoError(Fail("Cannot create file", path, errno));
    }
    CopyInto(oldFile, path, old.st_mode);
    return kept;
}
