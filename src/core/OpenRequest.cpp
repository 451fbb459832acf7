#include "core/OpenRequest.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <poll.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/CodePage.h"
#include "core/Errors.h"

// The pause before asking again a window that had no place for the request.
static constexpr int RetryPauseMilliseconds = 20;

struct TFd {
    int Fd;
    ~TFd() {
        if (Fd >= 0)
            close(Fd);
    }
};

static bool Fail(std::string* error, std::string message) {
    if (error)
        *error = std::move(message);
    return false;
}

static std::string NotRunningBecause(const std::string& socketPath, const char* why) {
    return FormatStr("%s (\"%s\" %s)", MsgNotRunning, socketPath.c_str(), why);
}

// A relative value is not a usable folder; the base-directory rules say to ignore it.
static bool IsAbsoluteEnv(const char* value) {
    return value && value[0] == '/';
}

// The folder without trailing slashes ("" for the root).
static std::string WithoutTrailingSlash(std::string dir) {
    while (!dir.empty() && dir.back() == '/')
        dir.pop_back();
    return dir;
}

std::string OpenRequestFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); IsAbsoluteEnv(runtime))
        return WithoutTrailingSlash(runtime);
    const char* tmp = std::getenv("TMPDIR");
    return WithoutTrailingSlash(IsAbsoluteEnv(tmp) ? tmp : "/tmp") + "/lumko-" +
           std::to_string(getuid());
}

std::string OpenRequestSocketPath() {
    return OpenRequestFolder() + "/lumko-open.sock";
}

static std::string NotPrivate(const std::string& dir, const std::string& why) {
    return FormatStr("The folder \"%s\" is not private: %s", dir.c_str(), why.c_str());
}

bool CheckPrivateFolder(const std::string& dir, bool create, std::string* error) {
    struct stat st {};
    if (lstat(dir.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return Fail(error, FormatStr("Cannot use the folder \"%s\". %s", dir.c_str(),
                                         std::strerror(errno)));
        if (!create)
            return Fail(error, MsgNotRunning);
        if (mkdir(dir.c_str(), 0700) == 0) {
            // The umask may have taken bits the owner needs; it can never have added any.
            chmod(dir.c_str(), 0700);
        } else if (errno != EEXIST) {
            return Fail(error, FormatStr("Cannot create the folder \"%s\". %s", dir.c_str(),
                                         std::strerror(errno)));
        }
        // Someone may have been first: what counts is what is there now.
        if (lstat(dir.c_str(), &st) != 0)
            return Fail(error, FormatStr("Cannot use the folder \"%s\". %s", dir.c_str(),
                                         std::strerror(errno)));
    }
    if (S_ISLNK(st.st_mode))
        return Fail(error, NotPrivate(dir, "it is a symbolic link"));
    if (!S_ISDIR(st.st_mode))
        return Fail(error, NotPrivate(dir, "it is not a folder"));
    if (st.st_uid != getuid())
        return Fail(error, NotPrivate(dir, "it belongs to another user"));
    if ((st.st_mode & 077) != 0)
        return Fail(error, NotPrivate(dir, FormatStr("other users have access to it (mode %04o)",
                                                     static_cast<unsigned>(st.st_mode & 07777))));
    return true;
}

bool CheckOpenRequestFolder(bool create, std::string* error) {
    if (IsAbsoluteEnv(std::getenv("XDG_RUNTIME_DIR")))
        return true;
    return CheckPrivateFolder(OpenRequestFolder(), create, error);
}

std::string_view RequestLinePath(std::string_view line) {
    // Senders that end lines the DOS way mean the same path.
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return line;
}

bool IsValidRequestPath(std::string_view path) {
    return !path.empty() && path.front() == '/' && path.find('\0') == std::string_view::npos &&
           IsValidUtf8(path);
}

TOpenReply ParseOpenReply(std::string_view received) {
    const size_t end = received.find('\n');
    if (end == std::string_view::npos)
        return TOpenReply::Incomplete;
    return RequestLinePath(received.substr(0, end)) == OpenRequestAck ? TOpenReply::Taken
                                                                      : TOpenReply::Refused;
}

using TClock = std::chrono::steady_clock;

// Milliseconds left until deadline, at least 0.
static int LeftMs(TClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - TClock::now()).count();
    return left > 0 ? static_cast<int>(std::min<long long>(left, 1 << 30)) : 0;
}

// How one try ended: Retry when the window closed the connection with nothing of it read.
enum class TTry { Taken, Failed, Retry };

static TTry TryOnce(const sockaddr_un& addr, const std::string& socketPath, const std::string& line,
                    TClock::time_point deadline, std::string* error) {
    TFd sock{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (sock.Fd < 0) {
        Fail(error, FormatStr("Cannot create a socket. %s", std::strerror(errno)));
        return TTry::Failed;
    }
    // A window that accepts but does not read may hold the sender up only until the deadline.
    const int left = std::max(LeftMs(deadline), 1);
    timeval timeout{};
    timeout.tv_sec = left / 1000;
    timeout.tv_usec = (left % 1000) * 1000;
    setsockopt(sock.Fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

    int rc;
    do
        rc = connect(sock.Fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno == ECONNREFUSED || errno == ENOENT)
            Fail(error, MsgNotRunning); // a socket file left behind by a crash
        else if (errno == EAGAIN || errno == ETIMEDOUT)
            Fail(error, MsgNoAnswer);
        else
            Fail(error, FormatStr("Cannot connect to \"%s\". %s", socketPath.c_str(),
                                  std::strerror(errno)));
        return TTry::Failed;
    }

#ifdef SO_PEERCRED
    // The file's owner could differ from the listener's if the file was swapped after lstat.
    ucred peer{};
    socklen_t peerLen = sizeof peer;
    if (getsockopt(sock.Fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLen) != 0 ||
        peer.uid != getuid()) {
        Fail(error, NotRunningBecause(socketPath, "is served by another user"));
        return TTry::Failed;
    }
#endif

    size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = send(sock.Fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Closed before anything of the line could be read: no harm in asking again.
            if (errno == EPIPE || errno == ECONNRESET)
                return TTry::Retry;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                Fail(error, MsgNoAnswer);
            else
                Fail(error, FormatStr("Cannot send the request to \"%s\". %s", socketPath.c_str(),
                                      std::strerror(errno)));
            return TTry::Failed;
        }
        sent += static_cast<size_t>(n);
    }

    std::string reply;
    for (;;) {
        pollfd p{sock.Fd, POLLIN, 0};
        const int ready = poll(&p, 1, LeftMs(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0) {
            Fail(error, MsgNoAnswer);
            return TTry::Failed;
        }
        char chunk[64];
        const ssize_t n = ready < 0 ? -1 : recv(sock.Fd, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == ECONNRESET)
            return TTry::Retry; // the line was still unread when the window closed it
        if (n < 0) {
            Fail(error, FormatStr("Cannot read the answer from \"%s\". %s", socketPath.c_str(),
                                  std::strerror(errno)));
            return TTry::Failed;
        }
        if (n == 0) {
            // The window read the line and did not take it.
            Fail(error, MsgNotTaken);
            return TTry::Failed;
        }
        reply.append(chunk, static_cast<size_t>(n));
        switch (ParseOpenReply(reply)) {
        case TOpenReply::Taken:
            return TTry::Taken;
        case TOpenReply::Refused:
            Fail(error, MsgNotTaken);
            return TTry::Failed;
        case TOpenReply::Incomplete:
            if (reply.size() > 256) {
                Fail(error, MsgNotTaken);
                return TTry::Failed;
            }
            break;
        }
    }
}

bool SendOpenRequest(const std::string& path, std::string* error, int ackMilliseconds) {
    // One line per request: a path that would break the line cannot be sent faithfully.
    if (path.find_first_of(std::string("\n\0", 2)) != std::string::npos ||
        RequestLinePath(path).size() != path.size())
        return Fail(error, "The path cannot be sent: it contains a line break or a NUL byte");
    const TClock::time_point deadline =
        TClock::now() + std::chrono::milliseconds(std::max(ackMilliseconds, 0));
    const std::string line = path + "\n";
    for (;;) {
        if (!CheckOpenRequestFolder(false, error))
            return false;

        const std::string socketPath = OpenRequestSocketPath();
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        if (socketPath.size() >= sizeof(addr.sun_path))
            return Fail(error, FormatStr("The socket path \"%s\" is too long", socketPath.c_str()));
        std::memcpy(addr.sun_path, socketPath.c_str(), socketPath.size() + 1);

        // Paths are private: never hand one to a socket another user could have put there.
        struct stat st {};
        if (lstat(socketPath.c_str(), &st) != 0) {
            if (errno == ENOENT || errno == ENOTDIR)
                return Fail(error, MsgNotRunning);
            return Fail(error, FormatStr("Cannot use \"%s\". %s", socketPath.c_str(),
                                         std::strerror(errno)));
        }
        if (!S_ISSOCK(st.st_mode))
            return Fail(error, NotRunningBecause(socketPath, "is not a socket"));
        if (st.st_uid != getuid())
            return Fail(error, NotRunningBecause(socketPath, "belongs to another user"));

        switch (TryOnce(addr, socketPath, line, deadline, error)) {
        case TTry::Taken:
            return true;
        case TTry::Failed:
            return false;
        case TTry::Retry:
            break;
        }
        // The window is busy with other senders: a little later it may have a place.
        if (LeftMs(deadline) <= RetryPauseMilliseconds)
            return Fail(error, MsgNoAnswer);
        std::this_thread::sleep_for(std::chrono::milliseconds(RetryPauseMilliseconds));
    }
}
