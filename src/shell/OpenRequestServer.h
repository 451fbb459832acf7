// Listens for open requests from other processes: a client connects to the local socket at
// OpenRequestSocketPath() (reachable by the same user only), writes one absolute path in
// UTF-8 followed by "\n" (a CR before it is allowed), is answered OpenRequestAck and "\n"
// when the path is taken, and is disconnected. Taken paths are emitted in the order they were
// read. The listening socket, its connections and their timers are children of this object.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <sys/types.h>

class QSocketNotifier;
class QTimer;
class TOpenRequestConnection;

// What a flood of connections may cost the window.
struct TOpenRequestLimits {
    int MaxConnections = 32;            // more waiting at the same time are closed at once
    int IdleMilliseconds = 3000;        // a connection without a whole line by then is dropped
    int CheckSocketMilliseconds = 2000; // how often the socket file is looked for
};

class TOpenRequestServer : public QObject {
    Q_OBJECT
public:
    // Longest request line accepted, in bytes without the "\r\n" or "\n".
    static constexpr qsizetype MaxLineBytes = 4096;

    // Starts listening unless another Lumko of this user already does: a socket file left by a
    // program that is gone is replaced, a live one or a file that is not ours is left alone.
    // A socket folder that is not private is refused with a message on stderr. Whenever the
    // socket file is gone later (a cleaner removed it, the other Lumko quit), it listens anew.
    explicit TOpenRequestServer(QObject* parent = nullptr, const TOpenRequestLimits& limits = {});
    ~TOpenRequestServer() override;

    bool Listening() const;
    QString SocketPath() const { return Path; }
    // Why the server does not listen, when that is a fault ("" otherwise).
    QString Problem() const { return LastProblem; }
    // Connections open now, waiting for their line.
    int ConnectionCount() const { return static_cast<int>(Connections.size()); }

signals:
    void openRequested(const QString& path);

private:
    friend class TOpenRequestConnection;

    void Listen();
    void StopListening();
    void CheckSocketFile();
    void AcceptConnections();
    void AcceptSome();
    // Reads what the waiting connections have sent by now.
    void ReadWaiting();
    // A request read and acknowledged, emitted by Deliver.
    void Take(const QString& path);
    void Deliver();
    // What taking and closing a waiting connection with the spare descriptor came to.
    enum class TShed { Closed, NoneWaiting, Failed };
    TShed ShedConnection();
    void Report(const QString& problem);
    void Forget(TOpenRequestConnection* connection);

    QString Path;
    TOpenRequestLimits Limits;
    int ListenFd = -1;
    dev_t SocketDev = 0; // which file our socket is, to tell it from one put in its place
    ino_t SocketIno = 0;
    // Held back so that a connection can still be taken and closed when descriptors run out.
    int SpareFd = -1;
    QSocketNotifier* Notifier = nullptr;
    QTimer* CheckTimer = nullptr;
    QList<TOpenRequestConnection*> Connections;
    QStringList Taken;
    bool Delivering = false;
    QString LastProblem;
};
