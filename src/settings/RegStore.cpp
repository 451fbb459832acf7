#include "settings/RegStore.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/uUtils.h"

// ---- TRegStore ----

static std::string WriteError(const std::string& FileName, int Error) {
    return FormatStr("Cannot create file \"%s\". %s", ShownPath(FileName).c_str(), std::strerror(Error));
}

class TLockFd {
public:
    explicit TLockFd(int Fd) : Fd(Fd) {}
    ~TLockFd() {
        if (Fd >= 0)
            ::close(Fd); // also releases the lock
    }
    TLockFd(const TLockFd&) = delete;
    TLockFd& operator=(const TLockFd&) = delete;
    int Fd;
};

// Another program holds the lock only while it writes; one that got stuck there must not
// hang this one.
void TRegStore::LockFile(int Fd) const {
    for (int tries = 0; tries < 2000; ++tries) {
        if (::flock(Fd, LOCK_EX | LOCK_NB) == 0)
            return;
        if (errno != EWOULDBLOCK && errno != EINTR)
            throw ELumkoError(WriteError(FileName, errno));
        ::usleep(5000);
    }
    throw ELumkoError(
        FormatStr("Cannot create file \"%s\". It is locked by another program.",
                  ShownPath(FileName).c_str()));
}

TRegStore::TRegStore(std::string FileName) : FileName(std::move(FileName)) {
    if (this->FileName.empty())
        MemoryOnly = true; // nowhere to keep it
}

std::string TRegStore::DefaultFileName() {
    if (const char* s = std::getenv("LUMKO_SETTINGS"); s && *s)
        return s;
    // XDG says a relative path there is to be ignored.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
        return std::string(x) + "/Lumko/Lumko.reg";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    if (home.empty())
        return std::string();
    return home + "/.config/Lumko/Lumko.reg";
}

TRegStore::TStamp TRegStore::StatFile() const {
    TStamp st;
    struct stat s {};
    if (::stat(FileName.c_str(), &s) != 0)
        return st; // missing, or behind a folder we cannot enter: nothing to read
    st.Exists = true;
    st.Regular = S_ISREG(s.st_mode);
    st.Device = static_cast<uint64_t>(s.st_dev);
    st.Inode = static_cast<uint64_t>(s.st_ino);
    st.Size = static_cast<uint64_t>(s.st_size);
    st.ModSec = static_cast<int64_t>(s.st_mtim.tv_sec);
    st.ModNsec = static_cast<int64_t>(s.st_mtim.tv_nsec);
    return st;
}

// A change within the file system's time stamp granularity of the last read might leave the
// stamp as it was; such a file is read again rather than trusted.
static bool IsRecent(int64_t Sec, int64_t Nsec) {
    using namespace std::chrono;
    const int64_t now = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    const int64_t then = Sec * 1000000000 + Nsec;
    return now - then < 2000000000;
}

void TRegStore::Refresh() {
    if (MemoryOnly)
        return;
    const TStamp now = StatFile();
    if (Loaded && !StampRacy && now == Stamp)
        return;
    Loaded = true;
    if (!now.Exists) {
        Content = TRegData{};
        Stamp = now;
        StampRacy = false;
        HashKnown = false;
        return;
    }
    // A folder, a pipe or a file we cannot read is nothing to read and nothing to replace.
    if (!now.Regular) {
        MemoryOnly = true;
        return;
    }
    std::string text;
    try {
        text = ReadWholeFile(FileName);
    } catch (const ELumkoError&) {
        MemoryOnly = true;
        return;
    }
    // A racy stamp has the file read at every look: the same bytes need no parsing.
    const size_t hash = std::hash<std::string_view>{}(text);
    if (!HashKnown || hash != TextHash) {
        TRegData parsed;
        const bool blank = text.find_first_not_of(" \t\r\n") == std::string::npos;
        if (!blank && !ParseRegText(text, parsed)) {
            MemoryOnly = true; // someone else's file: never overwritten
            return;
        }
        if (blank)
            parsed.CrLf = text.find("\r\n") != std::string::npos;
        Content = std::move(parsed);
    }
    TextHash = hash;
    HashKnown = true;
    Stamp = now;
    StampRacy = IsRecent(now.ModSec, now.ModNsec);
}

const TRegData& TRegStore::Data() {
    Refresh();
    return Content;
}

void TRegStore::CreateFolders() const {
    const std::filesystem::path folder = std::filesystem::path(FileName).parent_path();
    if (folder.empty())
        return;
    std::error_code ec;
    if (std::filesystem::is_directory(folder, ec))
        return;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        throw ELumkoError(
            FormatStr("Cannot create file \"%s\". %s", ShownPath(FileName).c_str(),
                      ec.message().c_str()));
}

void TRegStore::Modify(const std::function<void(TRegData&)>& Change) {
    if (!MemoryOnly) {
        CreateFolders();
        // The lock sits on a file of its own: the settings file is replaced by a rename, and a
        // lock on the replaced file would guard nothing.
        const std::string lockName = FileName + ".lock";
        TLockFd lock(::open(lockName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (lock.Fd < 0)
            throw ELumkoError(WriteError(FileName, errno));
        LockFile(lock.Fd);
        // Other programs write only under the lock, so the stamp tells whether they did.
        Refresh();
        if (!MemoryOnly) {
            // Changed in place, as a copy of a large file would cost as much as writing it; a
            // failure reads the unchanged file back.
            const uint64_t revision = Content.Revision;
            try {
                Change(Content);
                if (Content.Revision == revision)
                    return;
                const std::string text = FormatRegText(Content);
                WriteFileAtomic(FileName, text);
                TextHash = std::hash<std::string_view>{}(text);
                HashKnown = true;
            } catch (...) {
                Loaded = false;
                HashKnown = false;
                Refresh();
                throw;
            }
            Stamp = StatFile();
            StampRacy = true;
            return;
        }
    }
    TRegData next = Content;
    Change(next);
    Content = std::move(next);
}
