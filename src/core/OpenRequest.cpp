#include "core/OpenRequest.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/Errors.h"

// How long a window that accepts but does not read may hold the sender up.
static constexpr int SendTimeoutSeconds = 5;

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

std::string OpenRequestSocketPath() {
    // A relative value is not a usable runtime dir; the base-directory rules say to ignore it.
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    if (dir && dir[0] == '/') {
        std::string path = dir;
        if (path.back() != '/')
            path += '/';
        return path + "lumko-open.sock";
    }
    return "/tmp/lumko-open-" + std::to_string(getuid()) + ".sock";
}

bool SendOpenRequest(const std::string& path, std::string* error) {
    // One line per request: a path that would break the line cannot be sent faithfully.
    if (path.find_first_of(std::string("\n\0", 2)) != std::string::npos)
        return Fail(error, "The path cannot be sent: it contains a line break or a NUL byte");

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
        return Fail(error,
                    FormatStr("Cannot use \"%s\". %s", socketPath.c_str(), std::strerror(errno)));
    }
    if (!S_ISSOCK(st.st_mode))
        return Fail(error, NotRunningBecause(socketPath, "is not a socket"));
    if (st.st_uid != getuid())
        return Fail(error, NotRunningBecause(socketPath, "belongs to another user"));

    TFd sock{socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    if (sock.Fd < 0)
        return Fail(error, FormatStr("Cannot create a socket. %s", std::strerror(errno)));
    timeval timeout{};
    timeout.tv_sec = SendTimeoutSeconds;
    setsockopt(sock.Fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);

    int rc;
    do
        rc = connect(sock.Fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno == ECONNREFUSED || errno == ENOENT)
            return Fail(error, MsgNotRunning); // a socket file left behind by a crash
        if (errno == EAGAIN || errno == ETIMEDOUT)
            return Fail(error, "Lumko does not answer");
        return Fail(error, FormatStr("Cannot connect to \"%s\". %s", socketPath.c_str(),
                                     std::strerror(errno)));
    }

#ifdef SO_PEERCRED
    // The file's owner could differ from the listener's if the file was swapped after lstat.
    ucred peer{};
    socklen_t peerLen = sizeof peer;
    if (getsockopt(sock.Fd, SOL_SOCKET, SO_PEERCRED, &peer, &peerLen) != 0 || peer.uid != getuid())
        return Fail(error, NotRunningBecause(socketPath, "is served by another user"));
#endif

    const std::string line = path + "\n";
    size_t sent = 0;
    while (sent < line.size()) {
        const ssize_t n = send(sock.Fd, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return Fail(error, "Lumko does not answer");
            return Fail(error, FormatStr("Cannot send the request to \"%s\". %s",
                                         socketPath.c_str(), std::strerror(errno)));
        }
        sent += static_cast<size_t>(n);
    }
    return true;
}
