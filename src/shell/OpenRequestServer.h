// Listens for open requests from other processes: a client connects to the local socket at
// OpenRequestSocketPath() (reachable by the same user only), writes one absolute path in
// UTF-8 followed by "\n", and is disconnected. The server and its connections are children of
// this object.
#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class TOpenRequestServer : public QObject {
    Q_OBJECT
public:
    // Longest request line accepted, in bytes without the "\n".
    static constexpr qsizetype MaxLineBytes = 4096;

    // Starts listening unless another Lumko of this user already does: a socket file left by a
    // program that is gone is replaced, a live one or a file that is not ours is left alone.
    explicit TOpenRequestServer(QObject* parent = nullptr);
    ~TOpenRequestServer() override;

    bool Listening() const;
    QString SocketPath() const { return Path; }

signals:
    void openRequested(const QString& path);

private:
    void Listen();
    void AcceptConnections();
    void ReadRequest(QLocalSocket* socket);

    QString Path;
    QLocalServer* Server;
};
