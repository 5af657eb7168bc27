#include "udplink.h"

#include "conversion.h"
#include "ipv4.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>
#include <QVariant>
#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <sys/stat.h>
#endif

namespace {

// Peers of the IPv6 socket that are really IPv4 show as plain dotted text.
QString peerText(const QHostAddress &address)
{
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

void requestReceiveBuffer(QUdpSocket &socket)
{
#ifdef Q_OS_LINUX
    // Beyond net.core.rmem_max where the program has the right to; capped otherwise.
    const int request = UdpLink::ReceiveBufferRequest;
    if (::setsockopt(int(socket.socketDescriptor()), SOL_SOCKET, SO_RCVBUFFORCE, &request,
                     sizeof request) == 0)
        return;
#endif
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                           UdpLink::ReceiveBufferRequest);
}

// Linux counts, per socket, the datagrams it dropped for want of room: the last column of
// /proc/net/udp and /proc/net/udp6, on the line of the socket's inode.
qint64 droppedOn(const QUdpSocket &socket)
{
#ifdef Q_OS_LINUX
    struct stat status = {};
    if (::fstat(int(socket.socketDescriptor()), &status) != 0)
        return -1;
    const QByteArray inode = QByteArray::number(quint64(status.st_ino));
    for (const char *table : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile file(QString::fromLatin1(table));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() > 10 && fields.at(9) == inode)
                return fields.last().toLongLong();
        }
    }
#else
    Q_UNUSED(socket);
#endif
    return -1;
}

} // namespace

UdpLink::UdpLink(quint16 destinationPort, QObject *parent)
    : QObject(parent), m_destinationPort(destinationPort)
{
}

UdpLink::~UdpLink() = default;

bool UdpLink::isActive() const
{
    return m_ipv4 != nullptr;
}

quint16 UdpLink::boundPort() const
{
    return m_ipv4 ? m_ipv4->localPort() : 0;
}

int UdpLink::receiveBufferSize() const
{
    return m_ipv4 ? m_ipv4->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt()
                  : 0;
}

qint64 UdpLink::datagramsDropped() const
{
    qint64 dropped = -1;
    for (const QUdpSocket *socket : {m_ipv4.get(), m_ipv6.get()}) {
        const qint64 onSocket = socket ? droppedOn(*socket) : -1;
        if (onSocket >= 0)
            dropped = std::max<qint64>(dropped, 0) + onSocket;
    }
    return dropped;
}

void UdpLink::activate(quint16 localPort)
{
    if (isActive())
        return;
    // Controllers sit on the local network: no proxy, and no look-up of the system's proxy
    // settings at each bind (a thread of its own, reading the services database twice).
    auto ipv4 = std::make_unique<QUdpSocket>();
    ipv4->setProxy(QNetworkProxy::NoProxy);
    if (!ipv4->bind(QHostAddress::AnyIPv4, localPort))
        throw AppError(QStringLiteral("Could not bind UDP port %1: %2")
                           .arg(localPort)
                           .arg(ipv4->errorString()));
    const quint16 port = ipv4->localPort();
    auto ipv6 = std::make_unique<QUdpSocket>();
    ipv6->setProxy(QNetworkProxy::NoProxy);
    if (!ipv6->bind(QHostAddress::AnyIPv6, port))
        ipv6.reset(); // no IPv6 here, or its port is taken: IPv4 alone serves

    m_ipv4 = std::move(ipv4);
    m_ipv6 = std::move(ipv6);
    m_lastPeer.clear();
    for (QUdpSocket *socket : {m_ipv4.get(), m_ipv6.get()}) {
        if (!socket)
            continue;
        requestReceiveBuffer(*socket);
        connect(socket, &QUdpSocket::readyRead, this, [this, socket] { readPending(socket); });
        connect(socket, &QUdpSocket::errorOccurred, this,
                [this, socket] { reportSocketError(socket); });
    }
    Q_EMIT activeChanged(true);
}

void UdpLink::deactivate()
{
    if (!isActive())
        return;
    // Deactivation may come from inside a receive notification; free the sockets later.
    for (QUdpSocket *socket : {m_ipv4.release(), m_ipv6.release()}) {
        if (!socket)
            continue;
        socket->disconnect(this);
        socket->close();
        socket->deleteLater();
    }
    Q_EMIT activeChanged(false);
}

void UdpLink::send(const QByteArray &datagram, const QString &address)
{
    const std::optional<QHostAddress> destination = dottedIPv4(address);
    if (!destination)
        throw AppError(QStringLiteral("Cannot send to \"%1\": not a dotted IPv4 address")
                           .arg(entryForMessage(address)));
    sendTo(datagram, *destination);
}

void UdpLink::sendTo(const QByteArray &datagram, const QHostAddress &address)
{
    if (!isActive())
        throw AppError(QStringLiteral("UDP link not active"));
    // The system takes a null address without complaint and the datagram goes somewhere else.
    if (address.protocol() != QAbstractSocket::IPv4Protocol)
        throw AppError(
            QStringLiteral("Cannot send to \"%1\": not an IPv4 address").arg(address.toString()));
    m_sending = true;
    errno = 0;
    const qint64 written = m_ipv4->writeDatagram(datagram, address, m_destinationPort);
    // The socket's own text is one for every failure ("Unable to send a message"); the
    // system's reason is still in errno.
    const int reason = errno;
    m_sending = false;
    if (written != datagram.size())
        throw AppError(QStringLiteral("Cannot send to %1: %2")
                           .arg(address.toString(), reason != 0
                                                        ? QString::fromLocal8Bit(std::strerror(reason))
                                                        : m_ipv4->errorString()));
}

void UdpLink::readPending(QUdpSocket *socket)
{
    // Whatever is left now is still pending when control returns to the event loop, so the
    // socket notifies again on its next turn. At least one datagram is read whatever the
    // clock says: a notification left without a read is the socket's last.
    QElapsedTimer turn;
    turn.start();
    for (int read = 0; read < DatagramsPerTurn && socket->hasPendingDatagrams() &&
                       (read == 0 || !turn.hasExpired(MillisecondsPerTurn));
         ++read) {
        const qint64 size = socket->pendingDatagramSize();
        const QNetworkDatagram datagram = socket->receiveDatagram(MaxDatagramSize);
        if (!datagram.senderAddress().isNull())
            m_lastPeer = peerText(datagram.senderAddress());
        if (size > MaxDatagramSize) {
            Q_EMIT receiveError(m_lastPeer,
                                QStringLiteral("Datagram of %1 bytes exceeds the %2-byte buffer")
                                    .arg(size)
                                    .arg(MaxDatagramSize));
            continue;
        }
        if (datagram.data().isEmpty())
            continue;
        Q_EMIT datagramReceived(datagram.data(), m_lastPeer, quint16(datagram.senderPort()));
    }
}

void UdpLink::reportSocketError(QUdpSocket *socket)
{
    // Send failures are reported by the send itself.
    if (m_sending)
        return;
    Q_EMIT receiveError(m_lastPeer, socket->errorString());
}

#include "moc_udplink.cpp"
