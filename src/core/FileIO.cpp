#include "core/FileIO.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Errors.h"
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

void WriteFileAtomic(const std::string& path, std::string_view data) {
    WriteFileAtomic(path, [data](const TByteSink& sink) { sink(data); });
}

void WriteFileAtomic(const std::string& path,
                     const std::function<void(const TByteSink&)>& produce) {
    namespace fs = std::filesystem;
    // Replace what a link points to, not the link.
    std::error_code ec;
    fs::path target(path);
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string hidden = ".";
    hidden += target.filename().string();
    hidden += ".XXXXXX";
    std::string temp = (folder / hidden).string();
    const int raw = ::mkstemp(temp.data());
    if (raw < 0)
        throw ELumkoError(CreateError(path, errno));
    TFd fd(raw);
    auto fail = [&](int error) {
        ::unlink(temp.c_str());
        throw ELumkoError(CreateError(path, error));
    };
    // Keep the permissions of the file being replaced; a new file gets the usual ones.
    struct stat st {};
    mode_t mode;
    if (::stat(target.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd.Fd, mode) != 0)
        fail(errno);
    auto put = [&](const char* p, size_t n) {
        while (n > 0) {
            const ssize_t k = ::write(fd.Fd, p, n);
            if (k < 0) {
                if (errno == EINTR)
                    continue;
                fail(errno);
            }
            p += k;
            n -= static_cast<size_t>(k);
        }
    };
    // Small pieces are gathered so that a notebook of many short sections is written in few
    // system calls; large ones go straight through.
    std::string buffer;
    constexpr size_t Chunk = 1 << 20;
    buffer.reserve(Chunk);
    try {
        produce([&](std::string_view piece) {
            if (buffer.size() + piece.size() > Chunk) {
                put(buffer.data(), buffer.size());
                buffer.clear();
            }
            if (piece.size() >= Chunk)
                put(piece.data(), piece.size());
            else
                buffer.append(piece);
        });
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    put(buffer.data(), buffer.size());
    if (::fsync(fd.Fd) != 0)
        fail(errno);
    if (::close(fd.Release()) != 0)
        fail(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        fail(errno);
    TFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Fd >= 0)
        ::fsync(dir.Fd);
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}
