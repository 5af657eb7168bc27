#include "tcplistener.h"

#include "conversion.h"
#include "descriptorlimit.h"
#include "ipv4.h"

#include <QTcpSocket>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// An IPv4 peer reached through a dual-stack path shows as plain a.b.c.d.
QString plainAddress(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

// An accept that failed for that one peer (gone already, its network down): the next one
// may succeed. Anything else (no descriptor, no memory) fails for every peer alike.
bool peerFailed(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENETUNREACH:
    case EHOSTDOWN:
    case EHOSTUNREACH:
    case ENONET:
    case ENOPROTOOPT:
    case EOPNOTSUPP:
        return true;
    default:
        return false;
    }
}

[[noreturn]] void cannotListen(const QString &address, int port, const QString &reason)
{
    throw AppError(
        QStringLiteral("Cannot listen for TCP on %1 port %2: %3")
            .arg(address.isEmpty() ? QStringLiteral("0.0.0.0") : entryForMessage(address))
            .arg(port)
            .arg(reason));
}

} // namespace

TcpListener::TcpListener(QObject *parent) : QObject(parent)
{
    // Peers the listener cannot take yet wait in the system's queue: let it be long.
    m_server.setListenBacklogSize(SOMAXCONN);
    m_acceptRetry.setSingleShot(true);
    m_acceptRetry.setInterval(AcceptRetryMs);
    connect(&m_acceptRetry, &QTimer::timeout, this, &TcpListener::resumeAccepting);
}

// The server closes; the connections, children of this, are deleted after every signal link
// to this object is gone, so their last "disconnected" reaches nothing here.
TcpListener::~TcpListener() = default;

quint16 TcpListener::serverPort() const
{
    return m_server.isListening() ? m_server.serverPort() : 0;
}

int TcpListener::connectionLimit() const
{
    return m_limitSet > 0 ? m_limitSet : std::max(1, descriptorLimit() - ReservedDescriptors);
}

void TcpListener::setConnectionLimit(int limit)
{
    m_limitSet = limit;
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
    // The server's own accepting stays paused: it retries a failing accept at once, forever.
    m_server.pauseAccepting();
    m_incoming =
        std::make_unique<QSocketNotifier>(m_server.socketDescriptor(), QSocketNotifier::Read);
    connect(m_incoming.get(), &QSocketNotifier::activated, this, &TcpListener::acceptPending);
    Q_EMIT listeningChanged(true);
}

void TcpListener::stop()
{
    const bool wasListening = m_server.isListening();
    m_incoming.reset();
    m_server.close();
    m_acceptRetry.stop();
    m_paused = false;
    m_pauseTold = false;
    const QVector<Connection> connections = std::exchange(m_connections, {});
    for (const Connection &connection : connections) {
        connection.socket->disconnect(this);
        connection.socket->close();
        connection.socket->deleteLater();
    }
    if (wasListening)
        Q_EMIT listeningChanged(false);
}

QStringList TcpListener::peerAddresses() const
{
    QStringList addresses;
    for (const Connection &connection : m_connections)
        addresses.append(connection.address);
    return addresses;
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
    const int limit = connectionLimit();
    while (m_server.isListening() && connectionCount() < limit) {
        const int descriptor = ::accept4(int(m_server.socketDescriptor()), nullptr, nullptr,
                                         SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor >= 0) {
            take(descriptor); // may stop the listener
            continue;
        }
        const int error = errno;
        if (error == EAGAIN)
            return; // nobody else waits
        if (peerFailed(error))
            continue;
        pauseAccepting(QStringLiteral("cannot accept a connection (%1)")
                           .arg(QString::fromLocal8Bit(std::strerror(error))));
        m_acceptRetry.start();
        return;
    }
    if (m_server.isListening())
        pauseAccepting(limit == 1
                           ? QStringLiteral("1 connection open, as many as it takes")
                           : QStringLiteral("%1 connections open, as many as it takes").arg(limit));
}

void TcpListener::take(int descriptor)
{
    auto *socket = new QTcpSocket(this);
    socket->setReadBufferSize(ReadChunk);
    if (!socket->setSocketDescriptor(descriptor)) {
        ::close(descriptor);
        delete socket;
        return;
    }
    // A peer that reset while it waited in the queue is accepted all the same, with no
    // address left: it is gone.
    if (socket->peerAddress().isNull()) {
        delete socket; // closes the descriptor
        return;
    }
    const QString address = plainAddress(socket->peerAddress());
    const quint16 port = socket->peerPort();
    m_connections.append({socket, address, QStringLiteral("%1 port %2").arg(address).arg(port)});
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { dropIncoming(socket); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { forget(socket); });
    Q_EMIT clientConnected(address, port);
    dropIncoming(socket); // bytes may have come with the connection
}

void TcpListener::pauseAccepting(const QString &why)
{
    m_incoming->setEnabled(false);
    m_paused = true;
    if (m_pauseTold)
        return;
    m_pauseTold = true;
    // One line, written whole; no format (clang cannot fortify the printf family).
    const QString line =
        QStringLiteral("TCP listener: %1; new connections wait until one closes\n").arg(why);
    std::fputs(line.toLocal8Bit().constData(), stderr);
}

void TcpListener::resumeAccepting()
{
    if (!m_paused || !m_server.isListening())
        return;
    m_paused = false;
    m_acceptRetry.stop();
    m_incoming->setEnabled(true);
    acceptPending();
}

// Whether peers queue in the system for the listener to accept them.
bool TcpListener::peersWaiting() const
{
    pollfd listening{int(m_server.socketDescriptor()), POLLIN, 0};
    return ::poll(&listening, 1, 0) > 0 && (listening.revents & POLLIN);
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
    resumeAccepting();
    // Every waiting peer let in: a limit reached again is news again.
    if (!m_paused && m_server.isListening() && !peersWaiting())
        m_pauseTold = false;
}

#include "moc_tcplistener.cpp"
