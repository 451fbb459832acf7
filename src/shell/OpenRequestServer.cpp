#include "shell/OpenRequestServer.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>

#include <sys/stat.h>
#include <unistd.h>

#include "core/OpenRequest.h"

// How long a socket file may take to answer before it counts as taken rather than stale.
static constexpr int ProbeMilliseconds = 1000;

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

TOpenRequestServer::TOpenRequestServer(QObject* parent)
    : QObject(parent), Path(QString::fromStdString(OpenRequestSocketPath())),
      Server(new QLocalServer(this)) {
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(Server, &QLocalServer::newConnection, this, &TOpenRequestServer::AcceptConnections);
    Listen();
}

TOpenRequestServer::~TOpenRequestServer() = default;

bool TOpenRequestServer::Listening() const {
    return Server->isListening();
}

void TOpenRequestServer::Listen() {
    // With socket options set, QLocalServer binds elsewhere and renames the socket over the
    // path, which would silently replace a running Lumko's socket: look first.
    switch (InspectSocketFile(Path)) {
    case TSocketFile::Live:
    case TSocketFile::Foreign:
        return;
    case TSocketFile::Stale:
        if (unlink(QFile::encodeName(Path).constData()) != 0)
            return;
        break;
    case TSocketFile::Missing:
        break;
    }
    Server->listen(Path);
}

void TOpenRequestServer::AcceptConnections() {
    while (QLocalSocket* socket = Server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { ReadRequest(socket); });
        // Bytes may have come with the connection itself.
        if (socket->bytesAvailable() > 0)
            ReadRequest(socket);
    }
}

// A path the window can use: absolute, without NUL bytes, valid UTF-8.
static bool DecodeRequest(const QByteArray& line, QString& path) {
    if (line.contains('\0'))
        return false;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    path = decoder.decode(line);
    return !decoder.hasError() && QDir::isAbsolutePath(path);
}

void TOpenRequestServer::ReadRequest(QLocalSocket* socket) {
    if (socket->state() != QLocalSocket::ConnectedState)
        return;
    while (true) {
        // Never buffer more than one line's worth: a sender that does not end its line is cut.
        const qsizetype room = MaxLineBytes + 1;
        const QByteArray peek = socket->peek(room);
        const qsizetype end = peek.indexOf('\n');
        if (end < 0) {
            if (peek.size() >= room) {
                socket->abort();
                socket->deleteLater();
            }
            return;
        }
        const QByteArray line = socket->read(end + 1).chopped(1);
        if (line.isEmpty())
            continue;
        QString path;
        const bool usable = DecodeRequest(line, path);
        socket->disconnectFromServer();
        socket->deleteLater();
        if (usable)
            emit openRequested(path);
        return;
    }
}
