#include "shell/OpenRequestServer.h"

#include <QByteArray>
#include <QFile>
#include <QLocalSocket>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "core/OpenRequest.h"

// How long a socket file may take to answer before it counts as taken rather than stale.
static constexpr int ProbeMilliseconds = 1000;
// Connections taken in one go, so that a flood cannot keep the window from its own events.
static constexpr int AcceptsPerWakeUp = 64;
// How long to wait before accepting again when the system has no descriptor or memory left.
static constexpr int AcceptPauseMilliseconds = 200;

enum class TSocketFile { Missing, Stale, Live, Foreign };

// What is at path now. A file that is not a socket or belongs to another user is never ours
// to remove; a socket of ours that refuses connections was left by a program that is gone.
static TSocketFile InspectSocketFile(const QString& path) {
    struct stat st {};
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return TSocketFile::Missing;
    if (!S_ISSOCK(st.st_mode) || st.st_uid != getuid())
        return TSocketFile::Foreign;
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(ProbeMilliseconds)) {
        probe.disconnectFromServer();
        return TSocketFile::Live;
    }
    const auto error = probe.error();
    if (error == QLocalSocket::ConnectionRefusedError || error == QLocalSocket::ServerNotFoundError)
        return TSocketFile::Stale;
    return TSocketFile::Live; // busy or slow: better to stay quiet than to take it over
}

static int OpenSpare() {
    return open("/dev/null", O_RDONLY | O_CLOEXEC);
}

static bool FromCurrentUser(int fd) {
#ifdef SO_PEERCRED
    ucred peer{};
    socklen_t length = sizeof peer;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
#else
    (void)fd;
    return true;
#endif
}

// One accepted connection until its line has come, it is dropped or the server goes.
class TOpenRequestConnection : public QObject {
public:
    TOpenRequestConnection(TOpenRequestServer* server, int fd) : QObject(server), Fd(fd) {
        Notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
        connect(Notifier, &QSocketNotifier::activated, this, [this, server] {
            Read();
            server->Deliver();
        });
        // A sender that does not finish its line in time gives its place to others.
        QTimer::singleShot(server->Limits.IdleMilliseconds, this, [this] { Close(); });
    }
    ~TOpenRequestConnection() override {
        if (Fd >= 0)
            close(Fd);
    }

    bool IsOpen() const { return Fd >= 0; }

    void Close() {
        if (Fd < 0)
            return;
        Notifier->setEnabled(false);
        close(Fd);
        Fd = -1;
        Server()->Forget(this);
        deleteLater();
    }

    // Takes what has come; a whole line is answered and closes the connection.
    void Read() {
        if (Fd < 0)
            return;
        // Never buffer more than one line's worth: a sender that does not end its line is cut.
        const qsizetype room = TOpenRequestServer::MaxLineBytes + 2;
        char chunk[TOpenRequestServer::MaxLineBytes + 2];
        const ssize_t n = read(Fd, chunk, static_cast<size_t>(room - Buffer.size()));
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            return;
        if (n <= 0) {
            Close(); // gone before the end of its line: it asks for nothing
            return;
        }
        Buffer.append(chunk, n);
        qsizetype end;
        while ((end = Buffer.indexOf('\n')) >= 0) {
            const std::string line(Buffer.constData(), static_cast<size_t>(end));
            Buffer.remove(0, end + 1);
            const std::string_view path = RequestLinePath(line);
            if (path.empty())
                continue;
            const bool usable =
                static_cast<qsizetype>(path.size()) <= TOpenRequestServer::MaxLineBytes &&
                IsValidRequestPath(path) && Acknowledge();
            const QString name =
                QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
            TOpenRequestServer* server = Server();
            Close();
            if (usable)
                server->Take(name);
            return;
        }
        if (Buffer.size() >= room)
            Close();
    }

private:
    TOpenRequestServer* Server() const { return static_cast<TOpenRequestServer*>(parent()); }

    // Tells the sender the request is taken. A sender that has given up (it found no answer in
    // time and may have opened the file elsewhere) cannot be told, and its request is dropped.
    bool Acknowledge() {
        const std::string ack = std::string(OpenRequestAck) + "\n";
        return send(Fd, ack.data(), ack.size(), MSG_NOSIGNAL | MSG_DONTWAIT) ==
               static_cast<ssize_t>(ack.size());
    }

    int Fd;
    QSocketNotifier* Notifier;
    QByteArray Buffer;
};

TOpenRequestServer::TOpenRequestServer(QObject* parent, const TOpenRequestLimits& limits)
    : QObject(parent), Path(QString::fromStdString(OpenRequestSocketPath())), Limits(limits),
      SpareFd(OpenSpare()), CheckTimer(new QTimer(this)) {
    connect(CheckTimer, &QTimer::timeout, this, &TOpenRequestServer::CheckSocketFile);
    CheckTimer->start(Limits.CheckSocketMilliseconds);
    Listen();
}

TOpenRequestServer::~TOpenRequestServer() {
    for (TOpenRequestConnection* connection : std::exchange(Connections, {}))
        delete connection;
    StopListening();
    if (SpareFd >= 0)
        close(SpareFd);
}

bool TOpenRequestServer::Listening() const {
    return ListenFd >= 0;
}

void TOpenRequestServer::Report(const QString& problem) {
    // Looked at again every few seconds: say it once, not every time.
    if (problem != LastProblem && !problem.isEmpty())
        std::fprintf(stderr, "lumko: %s; open requests are not received\n",
                     problem.toLocal8Bit().constData());
    LastProblem = problem;
}

void TOpenRequestServer::Listen() {
    std::string error;
    if (!CheckOpenRequestFolder(true, &error)) {
        Report(QString::fromStdString(error));
        return;
    }
    const QByteArray path = QFile::encodeName(Path);
    switch (InspectSocketFile(Path)) {
    case TSocketFile::Live:
        Report({}); // another Lumko serves the requests: nothing wrong
        return;
    case TSocketFile::Foreign:
        Report(QStringLiteral("\"%1\" is not a socket of this user").arg(Path));
        return;
    case TSocketFile::Stale:
        if (unlink(path.constData()) != 0) {
            Report(QStringLiteral("Cannot remove \"%1\". %2")
                       .arg(Path, QString::fromLocal8Bit(std::strerror(errno))));
            return;
        }
        break;
    case TSocketFile::Missing:
        break;
    }

    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (static_cast<size_t>(path.size()) >= sizeof(addr.sun_path)) {
        Report(QStringLiteral("The socket path \"%1\" is too long").arg(Path));
        return;
    }
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()) + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    // bind never replaces a file, so a Lumko that took the path meanwhile keeps it.
    const bool bound =
        fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    struct stat st {};
    // Nobody can connect before listen(): the mode is set before anyone can use the socket.
    if (!bound || chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || listen(fd, SOMAXCONN) != 0 ||
        lstat(path.constData(), &st) != 0) {
        const int err = errno;
        if (bound)
            unlink(path.constData());
        if (fd >= 0)
            close(fd);
        if (err != EADDRINUSE) // another Lumko was quicker
            Report(QStringLiteral("Cannot listen on \"%1\". %2")
                       .arg(Path, QString::fromLocal8Bit(std::strerror(err))));
        return;
    }
    ListenFd = fd;
    SocketDev = st.st_dev;
    SocketIno = st.st_ino;
    Notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(Notifier, &QSocketNotifier::activated, this, &TOpenRequestServer::AcceptConnections);
    Report({});
}

void TOpenRequestServer::StopListening() {
    if (ListenFd < 0)
        return;
    delete Notifier;
    Notifier = nullptr;
    // The file is removed only while it is still ours: another Lumko may have taken the path.
    const QByteArray path = QFile::encodeName(Path);
    struct stat st {};
    if (lstat(path.constData(), &st) == 0 && st.st_dev == SocketDev && st.st_ino == SocketIno)
        unlink(path.constData());
    close(ListenFd);
    ListenFd = -1;
}

void TOpenRequestServer::CheckSocketFile() {
    struct stat st {};
    const bool present = lstat(QFile::encodeName(Path).constData(), &st) == 0;
    if (Listening()) {
        if (present && st.st_dev == SocketDev && st.st_ino == SocketIno)
            return;
        // Nobody can reach this socket any more.
        StopListening();
    }
    // A file in its place belongs to another program (or another Lumko): leave it alone.
    if (!present)
        Listen();
}

TOpenRequestServer::TShed TOpenRequestServer::ShedConnection() {
    if (SpareFd < 0)
        return TShed::Failed;
    close(SpareFd);
    const int fd = accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    const int err = errno;
    if (fd >= 0)
        close(fd);
    SpareFd = OpenSpare();
    if (fd >= 0)
        return TShed::Closed;
    return err == EAGAIN || err == EWOULDBLOCK ? TShed::NoneWaiting : TShed::Failed;
}

void TOpenRequestServer::AcceptConnections() {
    AcceptSome();
    Deliver();
}

void TOpenRequestServer::AcceptSome() {
    // Looking at every waiting connection for each newcomer would make a flood cost the
    // window the limit times more: once per wake-up is enough.
    bool waitingRead = false;
    for (int i = 0; i < AcceptsPerWakeUp && ListenFd >= 0; ++i) {
        const int fd = accept4(ListenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            const int err = errno;
            if (err == EAGAIN || err == EWOULDBLOCK)
                return;
            if (err == EINTR || err == ECONNABORTED || err == EPROTO)
                continue;
            // Out of descriptors: the waiting connection is closed rather than left to wake
            // the loop again and again. The kernel says so before it looks for a connection,
            // so once none is left there is nothing to pause for.
            if (err == EMFILE || err == ENFILE) {
                const TShed shed = ShedConnection();
                if (shed == TShed::Closed)
                    continue;
                if (shed == TShed::NoneWaiting)
                    return;
            }
            // The socket stays: try again after a pause instead of spinning.
            Notifier->setEnabled(false);
            QTimer::singleShot(AcceptPauseMilliseconds, this, [this] {
                if (Notifier)
                    Notifier->setEnabled(true);
            });
            return;
        }
        if (!FromCurrentUser(fd)) {
            close(fd);
            continue;
        }
        // Requests that are complete by now come first, in the order they connected, and
        // leave their places to newcomers.
        if (Connections.size() >= Limits.MaxConnections && !waitingRead) {
            ReadWaiting();
            waitingRead = true;
        }
        auto* connection = new TOpenRequestConnection(this, fd);
        Connections.append(connection);
        connection->Read();
        // Beyond the limit only a sender whose line is already here is served.
        if (connection->IsOpen() && Connections.size() > Limits.MaxConnections)
            connection->Close();
    }
}

void TOpenRequestServer::ReadWaiting() {
    // Reading may close a connection, which leaves the list; the object lives on until later.
    const QList<TOpenRequestConnection*> waiting = Connections;
    for (TOpenRequestConnection* connection : waiting)
        connection->Read();
}

void TOpenRequestServer::Take(const QString& path) {
    Taken.append(path);
}

void TOpenRequestServer::Deliver() {
    // The window may run a dialog from the signal, and new requests arrive meanwhile: they
    // wait behind the ones taken before them.
    if (Delivering)
        return;
    Delivering = true;
    const QPointer<TOpenRequestServer> alive(this);
    while (!Taken.isEmpty()) {
        emit openRequested(Taken.takeFirst());
        if (!alive)
            return;
    }
    Delivering = false;
}

void TOpenRequestServer::Forget(TOpenRequestConnection* connection) {
    Connections.removeOne(connection);
}
