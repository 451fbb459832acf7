#include "core/FileIO.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/Errors.h"
#include "core/ParallelWork.h"
#include "core/uUtils.h"

namespace {

std::string OpenError(const std::string& path, int error) {
    return FormatStr("Cannot open file \"%s\". %s", ShownPath(path).c_str(), std::strerror(error));
}

std::string CreateError(const std::string& path, int error) {
    return FormatStr("Cannot create file \"%s\". %s", ShownPath(path).c_str(), std::strerror(error));
}

class TFd {
public:
    explicit TFd(int fd) : Fd(fd) {}
    ~TFd() {
        if (Fd >= 0)
            ::close(Fd);
    }
    int Release() {
        int fd = Fd;
        Fd = -1;
        return fd;
    }
    int Fd;
};

} // namespace

int OpenFileForReading(const std::string& path, uint64_t& size) {
    // Non-blocking, so that a FIFO without a writer cannot hang the open.
    TFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.Fd < 0)
        throw ELumkoError(OpenError(path, errno));
    struct stat st {};
    if (::fstat(fd.Fd, &st) != 0)
        throw ELumkoError(OpenError(path, errno));
    if (S_ISDIR(st.st_mode))
        throw ELumkoError(OpenError(path, EISDIR));
    if (!S_ISREG(st.st_mode))
        throw ELumkoError(
            FormatStr("Cannot open file \"%s\". It is not a regular file",
                                    ShownPath(path).c_str()));
    const int flags = ::fcntl(fd.Fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd.Fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        throw ELumkoError(OpenError(path, errno));
    size = static_cast<uint64_t>(st.st_size);
    return fd.Release();
}

std::string ReadWholeFile(const std::string& path) {
    uint64_t size = 0;
    TFd fd(OpenFileForReading(path, size));
    std::string data;
    data.resize(static_cast<size_t>(size));
    size_t done = 0;
    char extra[4096];
    for (;;) {
        // Once the buffer is full, probe with a small read so that the usual end of file does
        // not grow (and copy) the whole buffer.
        const bool full = done == data.size();
        const ssize_t n = full ? ::read(fd.Fd, extra, sizeof extra)
                               : ::read(fd.Fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw ELumkoError(OpenError(path, errno));
        }
        if (n == 0)
            break;
        if (full) // the file grew, or its size was not known
            data.append(extra, static_cast<size_t>(n));
        done += static_cast<size_t>(n);
    }
    data.resize(done);
    return data;
}

// Room for size bytes, not yet touched.
static TFileBytes FileBytesOfSize(size_t size) {
    TFileBytes bytes;
    bytes.Data = NewBigBuffer(size);
    bytes.Size = size;
    return bytes;
}

TFileBytes ReadFileBytes(const std::string& path) {
    uint64_t size = 0;
    TFd fd(OpenFileForReading(path, size));
    TFileBytes bytes = FileBytesOfSize(static_cast<size_t>(size));
    constexpr size_t Block = size_t{8} << 20;
    std::atomic<bool> changed{false};
    std::atomic<int> error{0};
    ParallelFor((bytes.Size + Block - 1) / Block, 1, [&](size_t begin, size_t end) {
        for (size_t b = begin; b < end; ++b) {
            size_t at = b * Block;
            const size_t stop = std::min(bytes.Size, at + Block);
            while (at < stop) {
                const ssize_t n = ::pread(fd.Fd, bytes.Data.get() + at, stop - at, static_cast<off_t>(at));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    error = errno;
                if (n <= 0) {
                    changed = n == 0;
                    return;
                }
                at += static_cast<size_t>(n);
            }
        }
    });
    if (error)
        throw ELumkoError(OpenError(path, error));
    // A file that shrank or grew while it was read is read again the plain way, to its end.
    char probe;
    ssize_t more;
    do
        more = ::pread(fd.Fd, &probe, 1, static_cast<off_t>(bytes.Size));
    while (more < 0 && errno == EINTR);
    if (changed || more > 0) {
        const std::string data = ReadWholeFile(path);
        bytes = FileBytesOfSize(data.size());
        std::memcpy(bytes.Data.get(), data.data(), data.size());
    }
    return bytes;
}

namespace {

constexpr const char* TempMark = ".lumko-tmp-";
constexpr size_t TempRandom = 6; // the XXXXXX of mkstemp

// Names longer than this get a short temporary name, so that the temporary name stays within
// the 255 bytes of a file name (and within the shorter limit of encrypted folders).
constexpr size_t LongName = 128;

// The start of every temporary name of one target: ".<name>.lumko-tmp-", or for a long name
// its first bytes and a hash of the whole name.
std::string TempPrefix(const std::string& name) {
    std::string key = name;
    if (name.size() > LongName) {
        uint64_t hash = 1469598103934665603ull; // FNV-1a
        for (unsigned char c : name)
            hash = (hash ^ c) * 1099511628211ull;
        size_t keep = 64;
        while (keep > 0 && (static_cast<unsigned char>(name[keep]) & 0xC0) == 0x80)
            --keep; // not in the middle of a UTF-8 character
        key = name.substr(0, keep) + FormatStr("~%016llx", static_cast<unsigned long long>(hash));
    }
    return "." + key + TempMark;
}

// Follows the links of path, a dangling one included, to the file a plain write would write.
std::string ResolveLinks(const std::string& path) {
    namespace fs = std::filesystem;
    fs::path target(path);
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target.string();
        if (hops == 40)
            throw ELumkoError(CreateError(path, ELOOP));
        std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0)
            throw ELumkoError(CreateError(path, errno));
        link.resize(static_cast<size_t>(n));
        const fs::path next(link);
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
}

// Removes temporary files of a save of this target that no live writer holds: a writer locks
// its temporary file for as long as it exists.
void RemoveStaleTemps(int dirFd, const std::string& prefix) {
    DIR* dir = ::fdopendir(::dup(dirFd));
    if (!dir)
        return;
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name(e->d_name);
        if (name.size() == prefix.size() + TempRandom && name.substr(0, prefix.size()) == prefix)
            names.emplace_back(name);
    }
    ::closedir(dir);
    for (const std::string& name : names) {
        TFd fd(::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat held {}, now {};
        if (fd.Fd < 0 || ::fstat(fd.Fd, &held) != 0 || !S_ISREG(held.st_mode) ||
            ::flock(fd.Fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        // Only the file that was locked, not one that took its name meanwhile.
        if (::fstatat(dirFd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
            now.st_dev == held.st_dev && now.st_ino == held.st_ino)
            ::unlinkat(dirFd, name.c_str(), 0);
    }
}

} // namespace

void WriteFileAtomic(const std::string& path, std::string_view data) {
    WriteFileAtomic(path, [data](const TByteSink& sink) { sink(data); });
}

void WriteFileAtomic(const std::string& path,
                     const std::function<void(const TByteSink&)>& produce,
                     const TKeepOldFile& keepOld) {
    namespace fs = std::filesystem;
    // A link stays a link: the file it points to is written, or created if it is missing.
    const fs::path target(ResolveLinks(path));
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

    // A save may do only what a plain write could: the old file must be writable for us.
    struct stat old {};
    TFd oldFd(-1);
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        if (S_ISDIR(old.st_mode))
            throw ELumkoError(CreateError(path, EISDIR));
        if (!S_ISREG(old.st_mode))
            throw ELumkoError(
                FormatStr("Cannot create file \"%s\". It is not a regular file",
                          ShownPath(path).c_str()));
        oldFd.Fd = ::open(target.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (oldFd.Fd < 0 || ::fstat(oldFd.Fd, &old) != 0)
            throw ELumkoError(CreateError(path, errno));
    } else if (errno != ENOENT) {
        throw ELumkoError(CreateError(path, errno));
    }
    // Other hard links must see the new contents too: the complete copy is written first and
    // then copied into the file itself.
    const bool inPlace = exists && old.st_nlink > 1;

    TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Fd < 0 && errno != EACCES) // a folder we may not list can still take the file
        throw ELumkoError(CreateError(path, errno));
    const std::string prefix = TempPrefix(target.filename().string());
    if (dir.Fd >= 0)
        RemoveStaleTemps(dir.Fd, prefix);

    std::string temp;
    TFd fd(-1);
    for (int tries = 0; fd.Fd < 0; ++tries) {
        temp = (folder / (prefix + std::string(TempRandom, 'X'))).string();
        const int raw = ::mkstemp(temp.data());
        if (raw < 0)
            throw ELumkoError(CreateError(path, errno));
        fd.Fd = raw;
        // The lock tells another save that this file is in use. A save that took it for a stale
        // one between mkstemp and flock has removed it: take another name.
        struct stat st {};
        if (::flock(fd.Fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd.Fd, &st) == 0 &&
            st.st_nlink == 0 && tries < 10)
            ::close(fd.Release());
    }
    std::string oldLink; // a second name of the old file, made by keepOld
    auto fail = [&](int error) {
        ::unlink(temp.c_str());
        if (!oldLink.empty())
            ::unlink(oldLink.c_str());
        throw ELumkoError(CreateError(path, error));
    };
    if (!inPlace) {
        // The new file keeps the owner, group and permissions of the one it replaces; a new
        // file gets the usual ones.
        mode_t mode;
        if (exists) {
            struct stat st {};
            if (::fstat(fd.Fd, &st) != 0)
                fail(errno);
            const uid_t uid = st.st_uid == old.st_uid ? static_cast<uid_t>(-1) : old.st_uid;
            const gid_t gid = st.st_gid == old.st_gid ? static_cast<gid_t>(-1) : old.st_gid;
            if ((uid != static_cast<uid_t>(-1) || gid != static_cast<gid_t>(-1)) &&
                ::fchown(fd.Fd, uid, gid) != 0) {
                const int error = errno;
                ::unlink(temp.c_str());
                throw ELumkoError(
                    FormatStr("Cannot create file \"%s\". Its owner and group cannot be kept: %s",
                              ShownPath(path).c_str(), std::strerror(error)));
            }
            mode = old.st_mode & 07777;
        } else {
            const mode_t mask = ::umask(0);
            ::umask(mask);
            mode = 0666 & ~mask;
        }
        if (::fchmod(fd.Fd, mode) != 0)
            fail(errno);
    }
    auto put = [&](int to, const char* p, size_t n, off_t at) {
        while (n > 0) {
            const ssize_t k = at < 0 ? ::write(to, p, n) : ::pwrite(to, p, n, at);
            if (k < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            p += k;
            n -= static_cast<size_t>(k);
            if (at >= 0)
                at += k;
        }
        return 0;
    };
    auto append = [&](const char* p, size_t n) {
        if (const int error = put(fd.Fd, p, n, -1))
            fail(error);
    };
    // Small pieces are gathered so that a notebook of many short sections is written in few
    // system calls; large ones go straight through.
    std::string buffer;
    constexpr size_t Chunk = 1 << 20;
    buffer.reserve(Chunk);
    try {
        produce([&](std::string_view piece) {
            if (buffer.size() + piece.size() > Chunk) {
                append(buffer.data(), buffer.size());
                buffer.clear();
            }
            if (piece.size() >= Chunk)
                append(piece.data(), piece.size());
            else
                buffer.append(piece);
        });
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    append(buffer.data(), buffer.size());
    if (::fsync(fd.Fd) != 0)
        fail(errno);
    if (exists && keepOld) {
        try {
            oldLink = keepOld(path, target.string(), inPlace);
        } catch (...) {
            ::unlink(temp.c_str());
            throw;
        }
        if (inPlace) // a copy: it stays valid whatever happens next
            oldLink.clear();
    }

    if (inPlace) {
        // Written over and then cut, so the file is never empty on the way; space runs out
        // only where it grows.
        int error = 0;
        off_t size = 0;
        buffer.resize(Chunk);
        for (;;) {
            const ssize_t n = ::pread(fd.Fd, buffer.data(), Chunk, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                error = n < 0 ? errno : 0;
                break;
            }
            if ((error = put(oldFd.Fd, buffer.data(), static_cast<size_t>(n), size)) != 0)
                break;
            size += n;
        }
        if (error == 0 && ::ftruncate(oldFd.Fd, size) != 0)
            error = errno;
        if (error == 0 && ::fsync(oldFd.Fd) != 0)
            error = errno;
        if (error == 0) {
            ::unlink(temp.c_str());
            return;
        }
        // The file may be half overwritten: the complete copy takes its place, which leaves
        // the other links with the old contents, and the user is told.
        if (::rename(temp.c_str(), target.c_str()) != 0)
            fail(errno);
        if (dir.Fd >= 0)
            ::fsync(dir.Fd);
        throw ELumkoError(FormatStr("Cannot create file \"%s\". %s. It was saved as a new file; "
                                    "its other hard links keep the old contents",
                                    ShownPath(path).c_str(), std::strerror(error)));
    }

    // The lock is held until the file has its real name.
    if (::rename(temp.c_str(), target.c_str()) != 0)
        fail(errno);
    ::close(fd.Release());
    // Only a synced folder keeps the new name after a crash. A file system that cannot sync
    // folders says EINVAL.
    if (dir.Fd >= 0 && ::fsync(dir.Fd) != 0 && errno != EINVAL)
        throw ELumkoError(CreateError(path, errno));
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

TFileIdentity FileIdentityOf(const std::string& path) {
    TFileIdentity id;
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return id;
    id.Exists = true;
    id.Device = static_cast<uint64_t>(st.st_dev);
    id.Inode = static_cast<uint64_t>(st.st_ino);
    id.Size = static_cast<int64_t>(st.st_size);
    id.ModifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}
