#include "tcplistener.h"

#include "conversion.h"
#include "ipv4.h"

#include <QTcpSocket>
#include <algorithm>
#include <utility>

namespace {

// An IPv4 peer reached through a dual-stack path shows as plain a.b.c.d.
QString plainAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

[[noreturn]] void cannotListen(const QString &address, int port, const QString &reason)
{
    throw AppError(QStringLiteral("Cannot listen for TCP on %1 port %2: %3")
                       .arg(address.isEmpty() ? QStringLiteral("0.0.0.0") : address)
                       .arg(port)
                       .arg(reason));
}

} // namespace

TcpListener::TcpListener(QObject *parent) : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &TcpListener::acceptPending);
}

TcpListener::~TcpListener() = default; // the server closes, the connections go with this

quint16 TcpListener::serverPort() const
{
    return m_server.isListening() ? m_server.serverPort() : 0;
}

void TcpListener::start(const QString &address, int port)
{
    stop();
    // Built from the checked decimal parts, never parsed a second time.
    const std::optional<QHostAddress> parsed =
        address.isEmpty() ? QHostAddress(QHostAddress::AnyIPv4) : dottedIPv4(address);
    if (!parsed)
        cannotListen(address, port, QStringLiteral("not a dotted IPv4 address"));
    if (port < 0 || port > 0xFFFF)
        cannotListen(address, port, QStringLiteral("not a port number"));
    const QHostAddress host = *parsed;
    if (!m_server.listen(host, quint16(port)))
        cannotListen(address, port, m_server.errorString());
    Q_EMIT listeningChanged(true);
}

void TcpListener::stop()
{
    const bool wasListening = m_server.isListening();
    m_server.close();
    const QVector<Connection> connections = std::exchange(m_connections, {});
    for (const Connection &connection : connections) {
        connection.socket->disconnect(this);
        connection.socket->close();
        connection.socket->deleteLater();
    }
    if (wasListening)
        Q_EMIT listeningChanged(false);
}

void TcpListener::writeToEach(const QVector<QByteArray> &frames)
{
    // Held as it is for the whole loop: a connection that closes meanwhile is only
    // forgotten after it, and its socket outlives the loop (deleteLater).
    const QVector<Connection> connections = m_connections;
    for (const Connection &connection : connections) {
        QTcpSocket *socket = connection.socket;
        for (const QByteArray &frame : frames) {
            if (socket->write(frame) != frame.size())
                throw AppError(QStringLiteral("Cannot write to %1: %2")
                                   .arg(connection.peer, socket->errorString()));
        }
        socket->flush(); // hand the bytes to the system now, as a serial write does
        if (socket->state() != QAbstractSocket::ConnectedState)
            throw AppError(QStringLiteral("Cannot write to %1: %2")
                               .arg(connection.peer, socket->errorString()));
    }
}

void TcpListener::acceptPending()
{
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        socket->setParent(this);
        socket->setReadBufferSize(ReadChunk);
        const QString address = plainAddress(socket->peerAddress());
        const quint16 port = socket->peerPort();
        m_connections.append({socket, QStringLiteral("%1 port %2").arg(address).arg(port)});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { dropIncoming(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
        Q_EMIT clientConnected(address, port);
        dropIncoming(socket); // bytes may have come with the connection
    }
}

// A controller's messages end with 0x04, and nothing is done with them: dropping each one
// up to its 0x04 is dropping every byte as it arrives. Nothing is kept between reads.
void TcpListener::dropIncoming(QTcpSocket *socket)
{
    char scratch[ReadChunk];
    while (socket->read(scratch, sizeof scratch) > 0) {
    }
}

void TcpListener::forget(QTcpSocket *socket)
{
    const auto found = std::find_if(m_connections.begin(), m_connections.end(),
                                    [socket](const Connection &c) { return c.socket == socket; });
    if (found == m_connections.end())
        return;
    m_connections.erase(found);
    socket->disconnect(this);
    socket->deleteLater();
}
