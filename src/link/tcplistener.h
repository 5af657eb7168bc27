#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <QStringList>
#include <QTcpServer>
#include <QTimer>
#include <QVector>
#include <memory>

class QTcpSocket;

// Controllers that open a TCP connection to the program. The listener runs only when the
// user asks for it; what a controller sends over a connection is read and dropped as it
// arrives, so a peer that streams forever costs no memory. The MAC read writes to every
// open connection.
//
// Each connection takes a descriptor. At its connection limit, or when accepting fails (no
// descriptor left), the listener stops accepting until a connection closes: further peers
// wait in the system's queue, and standard error is told once.
class TcpListener : public QObject
{
    Q_OBJECT
public:
    // How much of a connection's input is held at once before it is dropped.
    static constexpr qint64 ReadChunk = 64 * 1024;
    // Descriptors left to the rest of the program (windows, files, serial port, UDP).
    static constexpr int ReservedDescriptors = 128;
    // After an accept that failed, the next try when no connection has closed meanwhile.
    static constexpr int AcceptRetryMs = 1000;

    explicit TcpListener(QObject *parent = nullptr);
    ~TcpListener() override;

    bool isListening() const { return m_server.isListening(); }
    quint16 serverPort() const; // the port actually bound, 0 while stopped
    int connectionCount() const { return int(m_connections.size()); }

    // The descriptors the process may open, less the reserve, unless set.
    int connectionLimit() const;
    void setConnectionLimit(int limit);

    // Listens on a dotted IPv4 address of this machine, or on every local IPv4 address
    // when `address` is empty. Throws AppError naming the address and port when it cannot.
    // A running listener is stopped first.
    void start(const QString &address, int port);
    // Stops listening and closes every open connection.
    void stop();

    // The controllers' addresses, one for each open connection, in the order they connected.
    QStringList peerAddresses() const;
    // Writes the frames, one after the other, to each open connection in the order they
    // connected. Throws AppError at the first connection that cannot take them; the
    // connections after it receive nothing.
    void writeToEach(const QVector<QByteArray> &frames);

Q_SIGNALS:
    // A controller connected; its address is plain dotted IPv4 text.
    void clientConnected(const QString &peerAddress, quint16 peerPort);
    void listeningChanged(bool listening);

private:
    struct Connection
    {
        QTcpSocket *socket;
        QString address; // plain dotted IPv4 for an IPv4 peer
        QString peer;    // "a.b.c.d port p", kept for messages after the peer has gone
    };

    void acceptPending();
    void take(int descriptor);
    void pauseAccepting(const QString &why);
    void resumeAccepting();
    bool peersWaiting() const;
    void dropIncoming(QTcpSocket *socket);
    void forget(QTcpSocket *socket);

    QTcpServer m_server; // binds and listens; the accepting is done here, to see why it fails
    std::unique_ptr<QSocketNotifier> m_incoming; // while listening
    QVector<Connection> m_connections;           // oldest first
    int m_limitSet = 0;                          // 0: from the descriptor limit
    bool m_paused = false;
    bool m_pauseTold = false; // once, until every waiting peer has been let in
    QTimer m_acceptRetry;
};
