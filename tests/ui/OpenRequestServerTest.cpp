// The listener for open requests from other processes, talked to with Qt's local socket, raw
// sockets and the core's sender.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "OpenRequestSteps.h"
#include "core/OpenRequest.h"
#include "shell/OpenRequestServer.h"

static constexpr int PatienceMs = 5000; // only reached when something is broken

class OpenRequestServerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        OldRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        HadRuntimeDir = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        OldTmpDir = qgetenv("TMPDIR");
        HadTmpDir = qEnvironmentVariableIsSet("TMPDIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Dir.path()));
        SocketPath = Dir.filePath("lumko-open.sock");
        ASSERT_EQ(QString::fromStdString(OpenRequestSocketPath()), SocketPath);
    }
    void TearDown() override {
        if (HadRuntimeDir)
            qputenv("XDG_RUNTIME_DIR", OldRuntimeDir);
        else
            qunsetenv("XDG_RUNTIME_DIR");
        if (HadTmpDir)
            qputenv("TMPDIR", OldTmpDir);
        else
            qunsetenv("TMPDIR");
    }

    // Without a runtime folder: the socket goes into the user's own folder in Dir.
    QString UsePrivateFolder() {
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", QFile::encodeName(Dir.path()));
        const QString folder = Dir.filePath(QStringLiteral("lumko-%1").arg(getuid()));
        SocketPath = folder + "/lumko-open.sock";
        EXPECT_EQ(QString::fromStdString(OpenRequestSocketPath()), SocketPath);
        return folder;
    }

    // Writes payload on a new connection and waits until the server has closed it; what the
    // server answered goes to *answer.
    static bool SendAndWaitForClose(const QString& path, const QByteArray& payload,
                                    QByteArray* answer = nullptr) {
        QLocalSocket client;
        client.connectToServer(path);
        if (!client.waitForConnected(PatienceMs))
            return false;
        QByteArray got;
        QObject::connect(&client, &QLocalSocket::readyRead, [&] { got += client.readAll(); });
        client.write(payload);
        client.flush();
        const bool closed = QTest::qWaitFor(
            [&] { return client.state() == QLocalSocket::UnconnectedState; }, PatienceMs);
        got += client.readAll();
        if (answer)
            *answer = got;
        return closed;
    }

    QTemporaryDir Dir;
    QByteArray OldRuntimeDir;
    bool HadRuntimeDir = false;
    QByteArray OldTmpDir;
    bool HadTmpDir = false;
    QString SocketPath;
};

TEST_F(OpenRequestServerTest, ListensOnTheUsersOwnSocket) {
    TOpenRequestServer server;
    ASSERT_TRUE(server.Listening());
    EXPECT_EQ(server.SocketPath(), SocketPath);
    struct stat st {};
    ASSERT_EQ(lstat(QFile::encodeName(SocketPath).constData(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;
}

TEST_F(OpenRequestServerTest, EachConnectionGivesAtMostOnePath) {
    const QByteArray longest = "/" + QByteArray(TOpenRequestServer::MaxLineBytes - 1, 'x');
    const struct {
        const char* What;
        QByteArray Payload;
        QString Emitted; // empty: nothing is emitted
    } cases[] = {
        {"a path", "/home/u/notes.nib\n", "/home/u/notes.nib"},
        {"CR LF", "/home/u/dos.nib\r\n", "/home/u/dos.nib"},
        {"blank CR LF lines first", "\r\n\r\n/a/c.nib\r\n", "/a/c.nib"},
        {"the longest line with CR LF", longest + "\r\n", QString::fromLatin1(longest)},
        {"a line too long with CR LF", longest + "y\r\n", ""},
        {"empty lines first", "\n\n/a/b.nib\n", "/a/b.nib"},
        {"only the first line", "/a/one.nib\n/a/two.nib\n", "/a/one.nib"},
        {"UTF-8", "/home/u/\xd0\x97\xd0\xb0\xd0\xbc\xd0\xb5\xd1\x82\xd0\xba\xd0\xb8.nib\n",
         QString::fromUtf8("/home/u/Заметки.nib")},
        {"blanks are part of the path", "/a/ b .nib\n", "/a/ b .nib"},
        {"the longest line", longest + "\n", QString::fromLatin1(longest)},
        {"a line too long", longest + "y\n", ""},
        {"a line too long without its end", longest + "yyyy", ""},
        {"a relative path", "notes.nib\n", ""},
        {"invalid UTF-8", "/a/\xff\xfe.nib\n", ""},
        {"a NUL byte", QByteArray("/a/b\0c.nib\n", 11), ""},
    };
    TOpenRequestServer server;
    ASSERT_TRUE(server.Listening());
    QSignalSpy spy(&server, &TOpenRequestServer::openRequested);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        spy.clear();
        QByteArray answer;
        ASSERT_TRUE(SendAndWaitForClose(SocketPath, c.Payload, &answer));
        QCoreApplication::processEvents();
        // A sender learns whether its path was taken.
        EXPECT_EQ(answer, c.Emitted.isEmpty() ? "" : "ok\n");
        if (c.Emitted.isEmpty()) {
            EXPECT_EQ(spy.count(), 0);
        } else {
            ASSERT_EQ(spy.count(), 1);
            EXPECT_EQ(spy.at(0).at(0).toString(), c.Emitted);
        }
    }
}

TEST_F(OpenRequestServerTest, PiecesAndIdleClientsDoNotGetInTheWay) {
    TOpenRequestServer server;
    ASSERT_TRUE(server.Listening());
    QSignalSpy spy(&server, &TOpenRequestServer::openRequested);

    QLocalSocket idle;
    idle.connectToServer(SocketPath);
    ASSERT_TRUE(idle.waitForConnected(PatienceMs));
    idle.write("/never/ended");
    idle.flush();

    QLocalSocket pieces;
    pieces.connectToServer(SocketPath);
    ASSERT_TRUE(pieces.waitForConnected(PatienceMs));
    for (const char* piece : {"/sp", "lit/pa", "th.nib", "\n"}) {
        pieces.write(piece);
        pieces.flush();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0; }, PatienceMs));
    EXPECT_EQ(spy.at(0).at(0).toString(), "/split/path.nib");

    // A sender that gives up before the end of its line asks for nothing.
    idle.disconnectFromServer();
    ASSERT_TRUE(SendAndWaitForClose(SocketPath, "/after/idle.nib\n"));
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toString(), "/after/idle.nib");
}

TEST_F(OpenRequestServerTest, TheCoresSenderReachesIt) {
    {
        TOpenRequestServer server;
        ASSERT_TRUE(server.Listening());
        QSignalSpy spy(&server, &TOpenRequestServer::openRequested);
        std::string error;
        ASSERT_TRUE(SendServed("/home/u/Дневник 2.nib", &error)) << error;
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0; }, PatienceMs));
        EXPECT_EQ(spy.at(0).at(0).toString(), QString::fromUtf8("/home/u/Дневник 2.nib"));
    }
    // Gone with the server: the socket file, so senders hear that nobody is running.
    EXPECT_FALSE(QFileInfo::exists(SocketPath));
    std::string error;
    EXPECT_FALSE(SendServed("/a.nib", &error));
    EXPECT_EQ(error, MsgNotRunning);
}

TEST_F(OpenRequestServerTest, ASecondServerLeavesTheRunningOneAlone) {
    TOpenRequestServer first;
    ASSERT_TRUE(first.Listening());
    QSignalSpy spy(&first, &TOpenRequestServer::openRequested);
    {
        TOpenRequestServer second;
        EXPECT_FALSE(second.Listening());
    }
    ASSERT_TRUE(SendAndWaitForClose(SocketPath, "/still/first.nib\n"));
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "/still/first.nib");
}

TEST_F(OpenRequestServerTest, AStaleSocketIsReplaced) {
    // A socket file whose program is gone: bound, never listened on, closed, left behind.
    const QByteArray path = QFile::encodeName(SocketPath);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), path.size() + 1);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    close(fd);
    ASSERT_TRUE(QFileInfo::exists(SocketPath));

    TOpenRequestServer server;
    ASSERT_TRUE(server.Listening());
    QSignalSpy spy(&server, &TOpenRequestServer::openRequested);
    ASSERT_TRUE(SendAndWaitForClose(SocketPath, "/fresh.nib\n"));
    QCoreApplication::processEvents();
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(OpenRequestServerTest, AFileThatIsNotASocketIsLeftAlone) {
    QFile other(SocketPath);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("someone else's");
    other.close();

    TOpenRequestServer server;
    EXPECT_FALSE(server.Listening());
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "someone else's");
}

// Connects a QLocalSocket and writes the start of a line that never ends.
static bool ConnectIdle(QLocalSocket& client, const QString& path, const QByteArray& start) {
    client.connectToServer(path);
    if (!client.waitForConnected(PatienceMs))
        return false;
    client.write(start);
    return client.flush() || start.isEmpty();
}

static bool WaitForClose(QLocalSocket& client) {
    return QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; },
                           PatienceMs);
}

TEST_F(OpenRequestServerTest, BeyondTheLimitOnlyAWholeRequestIsTaken) {
    TOpenRequestLimits limits;
    limits.MaxConnections = 2;
    limits.IdleMilliseconds = 10 * 60 * 1000; // nobody is dropped for idling here
    TOpenRequestServer server(nullptr, limits);
    ASSERT_TRUE(server.Listening());
    QSignalSpy spy(&server, &TOpenRequestServer::openRequested);

    QLocalSocket first, second, idle, whole;
    ASSERT_TRUE(ConnectIdle(first, SocketPath, "/first"));
    ASSERT_TRUE(ConnectIdle(second, SocketPath, ""));
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ConnectionCount() == 2; }, PatienceMs));
    // One more that has sent nothing whole has no place.
    ASSERT_TRUE(ConnectIdle(idle, SocketPath, "/idle"));
    EXPECT_TRUE(WaitForClose(idle));
    // One whose request is all there is read and answered.
    ASSERT_TRUE(ConnectIdle(whole, SocketPath, "/whole.nib\n"));
    EXPECT_TRUE(WaitForClose(whole));
    EXPECT_EQ(whole.readAll(), "ok\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(first.state(), QLocalSocket::ConnectedState);
    EXPECT_EQ(second.state(), QLocalSocket::ConnectedState);
    EXPECT_EQ(server.ConnectionCount(), 2);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "/whole.nib");

    // A place that becomes free is taken by the next sender.
    first.write(".nib\n");
    first.flush();
    ASSERT_TRUE(WaitForClose(first));
    ASSERT_TRUE(SendAndWaitForClose(SocketPath, "/next.nib\n"));
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 3);
    EXPECT_EQ(spy.at(1).at(0).toString(), "/first.nib");
    EXPECT_EQ(spy.at(2).at(0).toString(), "/next.nib");
}

// A sender's end of a connection, made and written without the event loop running.
struct TRawSender {
    explicit TRawSender(const QString& path) {
        Fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const QByteArray name = QFile::encodeName(path);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, name.constData(), static_cast<size_t>(name.size()) + 1);
        Connected = Fd >= 0 && ::connect(Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    }
    ~TRawSender() { close(Fd); }
    bool Send(const QByteArray& data) const {
        return send(Fd, data.constData(), static_cast<size_t>(data.size()), MSG_NOSIGNAL) ==
               data.size();
    }
    // Takes what has come, without waiting; true once the server has closed its end.
    bool Poll() {
        char buf[64];
        for (;;) {
            const ssize_t n = recv(Fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0)
                Answer.append(buf, n);
            else
                return n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
        }
    }
    int Fd;
    bool Connected;
    QByteArray Answer;
};

TEST_F(OpenRequestServerTest, AFloodOfWholeRequestsIsServedInOrder) {
    TOpenRequestServer server;
    ASSERT_TRUE(server.Listening());
    QSignalSpy spy(&server, &TOpenRequestServer::openRequested);
    const int places = TOpenRequestLimits().MaxConnections;
    const int senders = places + 8;
    std::vector<std::unique_ptr<TRawSender>> flood;
    const auto line = [](int i) { return QStringLiteral("/flood/%1.nib").arg(i); };

    // Every place taken by a sender that has connected and not written yet...
    for (int i = 0; i < places; ++i) {
        flood.push_back(std::make_unique<TRawSender>(SocketPath));
        ASSERT_TRUE(flood.back()->Connected);
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.ConnectionCount() == places; }, PatienceMs));
    // ...then their requests and more from others, all there before the window looks.
    for (int i = 0; i < places; ++i)
        ASSERT_TRUE(flood[static_cast<size_t>(i)]->Send(line(i).toUtf8() + "\n"));
    for (int i = places; i < senders; ++i) {
        flood.push_back(std::make_unique<TRawSender>(SocketPath));
        ASSERT_TRUE(flood.back()->Connected);
        ASSERT_TRUE(flood.back()->Send(line(i).toUtf8() + "\n"));
    }

    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            bool all = true;
            for (auto& sender : flood)
                all = sender->Poll() && all;
            return all;
        },
        PatienceMs));
    QStringList served;
    for (const QList<QVariant>& args : spy)
        served << args.at(0).toString();
    QStringList sent;
    for (int i = 0; i < senders; ++i) {
        sent << line(i);
        EXPECT_EQ(flood[static_cast<size_t>(i)]->Answer, "ok\n") << i;
    }
    EXPECT_EQ(served, sent);
    EXPECT_EQ(server.ConnectionCount(), 0);
}

TEST_F(OpenRequestServerTest, ASenderNotAnsweredInTimeFailsAndItsRequestIsDropped) {
    TOpenRequestServer server;
    ASSERT_TRUE(server.Listening());
    QSignalSpy spy(&server, &TOpenRequestServer::openRequested);
    // The window is busy: its loop does not run while the sender waits.
    std::string error;
    auto late = std::async(std::launch::async,
                           [&] { return SendOpenRequest("/too/late.nib", &error, 200); });
    EXPECT_FALSE(late.get());
    EXPECT_EQ(error, MsgNoAnswer);
    // The sender has given up (and may have opened the file elsewhere): once the window gets
    // to its request, it is not served. The next one is.
    ASSERT_TRUE(SendServed("/in/time.nib", &error)) << error;
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toString(), "/in/time.nib");
}

TEST_F(OpenRequestServerTest, AConnectionWithoutAWholeLineIsDroppedInTime) {
    TOpenRequestLimits limits;
    limits.IdleMilliseconds = 50;
    TOpenRequestServer server(nullptr, limits);
    ASSERT_TRUE(server.Listening());
    QSignalSpy spy(&server, &TOpenRequestServer::openRequested);
    QLocalSocket silent, unfinished;
    ASSERT_TRUE(ConnectIdle(silent, SocketPath, ""));
    ASSERT_TRUE(ConnectIdle(unfinished, SocketPath, "/never/ended.nib"));
    EXPECT_TRUE(WaitForClose(silent));
    EXPECT_TRUE(WaitForClose(unfinished));
    EXPECT_EQ(server.ConnectionCount(), 0);
    EXPECT_EQ(spy.count(), 0);
    ASSERT_TRUE(SendAndWaitForClose(SocketPath, "/in/time.nib\n"));
    QCoreApplication::processEvents();
    ASSERT_EQ(spy.count(), 1);
}

TEST_F(OpenRequestServerTest, ARemovedSocketFileIsTakenBack) {
    TOpenRequestLimits limits;
    limits.CheckSocketMilliseconds = 20;
    const QByteArray path = QFile::encodeName(SocketPath);
    TOpenRequestServer server(nullptr, limits);
    ASSERT_TRUE(server.Listening());
    QSignalSpy spy(&server, &TOpenRequestServer::openRequested);

    ASSERT_EQ(unlink(path.constData()), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(SocketPath); }, PatienceMs));
    EXPECT_TRUE(server.Listening());
    std::string error;
    ASSERT_TRUE(SendServed("/back/again.nib", &error)) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }, PatienceMs));

    // Something else put in its place is not ours to take; once it is gone, the socket is.
    ASSERT_EQ(unlink(path.constData()), 0);
    QFile other(SocketPath);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("someone else's");
    other.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !server.Listening(); }, PatienceMs));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "someone else's");
    other.close();
    ASSERT_TRUE(other.remove());
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Listening(); }, PatienceMs));
    ASSERT_TRUE(SendServed("/once/more.nib", &error)) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 2; }, PatienceMs));
}

TEST_F(OpenRequestServerTest, RunningOutOfDescriptorsDoesNotCloseTheSocket) {
    TOpenRequestServer server;
    ASSERT_TRUE(server.Listening());
    QSignalSpy spy(&server, &TOpenRequestServer::openRequested);

    const QByteArray path = QFile::encodeName(SocketPath);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), static_cast<size_t>(path.size()) + 1);
    const int client = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);

    // Looked at before the descriptors run out: UBSan's type check needs one of its own the
    // first time it meets a type.
    const auto* listener =
        server.findChild<QSocketNotifier*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_TRUE(listener && listener->isEnabled());

    // Every descriptor in use: the window cannot accept the connection that comes now.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    const int next = dup(0);
    ASSERT_GE(next, 0);
    close(next);
    rlimit tight = old;
    tight.rlim_cur = static_cast<rlim_t>(next) + 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    std::vector<int> fillers;
    for (int fd; (fd = dup(0)) >= 0;)
        fillers.push_back(fd);
    const bool connected =
        ::connect(client, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    // The window closes it rather than leave it waiting, and keeps listening.
    const bool closed = QTest::qWaitFor(
        [&] {
            char byte;
            return recv(client, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0;
        },
        PatienceMs);
    // With nothing else waiting there is no reason to stop watching for the next one, even
    // while the descriptors are still all in use.
    const bool watching = listener->isEnabled();
    for (int fd : fillers)
        close(fd);
    setrlimit(RLIMIT_NOFILE, &old);
    close(client);

    EXPECT_FALSE(fillers.empty());
    EXPECT_TRUE(connected);
    EXPECT_TRUE(closed);
    EXPECT_TRUE(watching);
    ASSERT_TRUE(server.Listening());
    std::string error;
    ASSERT_TRUE(SendServed("/after/the/flood.nib", &error)) << error;
    ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }, PatienceMs));
}

TEST_F(OpenRequestServerTest, WithoutARuntimeFolderTheSocketIsInAPrivateOne) {
    const QString folder = UsePrivateFolder();
    const QByteArray name = QFile::encodeName(folder);
    struct stat st {};
    {
        // Made on first use, for the user alone; made again when it is removed.
        TOpenRequestLimits limits;
        limits.CheckSocketMilliseconds = 20;
        TOpenRequestServer server(nullptr, limits);
        ASSERT_TRUE(server.Listening()) << server.Problem().toStdString();
        EXPECT_EQ(server.SocketPath(), SocketPath);
        ASSERT_EQ(lstat(name.constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0700u) << std::oct << st.st_mode;
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(SocketPath); }, PatienceMs));
        QSignalSpy spy(&server, &TOpenRequestServer::openRequested);
        std::string error;
        ASSERT_TRUE(SendServed("/in/private.nib", &error)) << error;
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() == 1; }, PatienceMs));
    }

    // A folder that others may use, or that is another user's, is refused as it is.
    const struct {
        const char* What;
        unsigned Mode;
        bool GiveAway;
        const char* Problem;
    } cases[] = {
        {"open to all", 0777, false, "other users have access to it (mode 0777)"},
        {"another user's", 0700, true, "it belongs to another user"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ASSERT_TRUE(QDir(folder).removeRecursively());
        ASSERT_EQ(mkdir(name.constData(), 0700), 0);
        ASSERT_EQ(chmod(name.constData(), c.Mode), 0);
        if (c.GiveAway && chown(name.constData(), 65534, 65534) != 0)
            continue; // only root can give a folder away
        TOpenRequestServer server;
        EXPECT_FALSE(server.Listening());
        EXPECT_EQ(server.Problem(),
                  QStringLiteral("The folder \"%1\" is not private: %2").arg(folder, c.Problem));
        ASSERT_EQ(lstat(name.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.Mode);
        EXPECT_FALSE(QFileInfo::exists(SocketPath));
        std::string error;
        EXPECT_FALSE(SendServed("/a.nib", &error));
        EXPECT_EQ(QString::fromStdString(error), server.Problem());
    }
}
