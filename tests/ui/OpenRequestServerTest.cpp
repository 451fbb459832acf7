// The listener for open requests from other processes, talked to with Qt's local socket and
// with the core's sender.
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest/QTest>

#include <cstring>
#include <memory>
#include <string>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/OpenRequest.h"
#include "shell/OpenRequestServer.h"

static constexpr int PatienceMs = 5000; // only reached when something is broken

class OpenRequestServerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Dir.isValid());
        OldRuntimeDir = qgetenv("XDG_RUNTIME_DIR");
        HadRuntimeDir = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Dir.path()));
        SocketPath = Dir.filePath("lumko-open.sock");
        ASSERT_EQ(QString::fromStdString(OpenRequestSocketPath()), SocketPath);
    }
    void TearDown() override {
        if (HadRuntimeDir)
            qputenv("XDG_RUNTIME_DIR", OldRuntimeDir);
        else
            qunsetenv("XDG_RUNTIME_DIR");
    }

    // Writes payload on a new connection and waits until the server has closed it.
    static bool SendAndWaitForClose(const QString& path, const QByteArray& payload) {
        QLocalSocket client;
        client.connectToServer(path);
        if (!client.waitForConnected(PatienceMs))
            return false;
        client.write(payload);
        client.flush();
        return QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; },
                               PatienceMs);
    }

    QTemporaryDir Dir;
    QByteArray OldRuntimeDir;
    bool HadRuntimeDir = false;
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
        ASSERT_TRUE(SendAndWaitForClose(SocketPath, c.Payload));
        QCoreApplication::processEvents();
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
        ASSERT_TRUE(SendOpenRequest("/home/u/Дневник 2.nib", &error)) << error;
        ASSERT_TRUE(QTest::qWaitFor([&] { return spy.count() > 0; }, PatienceMs));
        EXPECT_EQ(spy.at(0).at(0).toString(), QString::fromUtf8("/home/u/Дневник 2.nib"));
    }
    // Gone with the server: the socket file, so senders hear that nobody is running.
    EXPECT_FALSE(QFileInfo::exists(SocketPath));
    std::string error;
    EXPECT_FALSE(SendOpenRequest("/a.nib", &error));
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
