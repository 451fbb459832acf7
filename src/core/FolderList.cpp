/*
 * Lists a folder and renames entries in it by system calls relative to the open folder, turning
 * failures into ELumkoError with the system's reason.
 */
#include "core/FolderList.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Errors.h"
#include "core/uUtils.h"

std::vector<TFolderEntry> ListFolder(const std::string& folder) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        throw ELumkoError(FormatStr("Cannot open folder \"%s\". %s", ShownPath(folder).c_str(),
                                    std::strerror(errno)));
    std::vector<TFolderEntry> entries;
    const int fd = ::dirfd(dir);
    // readdir returns null both at the end and on failure, and only errno tells them apart, so it
    // is cleared before each call.
    errno = 0;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") {
            errno = 0;
            continue;
        }
        bool isFolder = e->d_type == DT_DIR;
        // Links count as what they point to; some file systems tell no type at all.
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            // Follows the link; a broken one makes fstatat fail and is listed as no folder.
            struct stat st {};
            isFolder = ::fstatat(fd, e->d_name, &st, 0) == 0 && S_ISDIR(st.st_mode);
        }
        entries.push_back({std::string(name), isFolder});
        errno = 0;
    }
    // Saved before closedir, which may change errno.
    const int error = errno;
    ::closedir(dir);
    if (error != 0)
        throw ELumkoError(FormatStr("Cannot open folder \"%s\". %s", ShownPath(folder).c_str(),
                                    std::strerror(error)));
    return entries;
}

void RenameEntry(const std::string& folder, const std::string& from, const std::string& to) {
    auto fail = [&](int error) {
        throw ELumkoError(FormatStr("Cannot rename \"%s\" to \"%s\". %s", ShownPath(from).c_str(),
                                    ShownPath(to).c_str(), std::strerror(error)));
    };
    auto plain = [](const std::string& name) {
        // The explicit length 2 keeps the NUL in the set; a name holding one would be cut short by
        // c_str.
        return !name.empty() && name != "." && name != ".." &&
               name.find_first_of(std::string_view("/\0", 2)) == std::string::npos;
    };
    if (!plain(from) || !plain(to))
        fail(EINVAL);
    if (from == to)
        return;
    // Both names are resolved against this descriptor, so all steps act on the same folder even if
    // its path changes meanwhile.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        fail(errno);
    int rc = ::renameat2(dirFd, from.c_str(), dirFd, to.c_str(), RENAME_NOREPLACE);
    int error = errno;
    if (rc != 0 && error == EINVAL) {
        // A file system without the no-replace rename: look first (another program could
        // still take the name in between, but this program replaces nothing it saw).
        struct stat st {};
        // Without following links, a broken link still counts as an existing name.
        if (::fstatat(dirFd, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            error = EEXIST;
        } else {
            rc = ::renameat(dirFd, from.c_str(), dirFd, to.c_str());
            error = errno;
        }
    }
    ::close(dirFd);
    if (rc != 0)
        fail(error);
}
