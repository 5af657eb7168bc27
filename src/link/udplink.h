#pragma once

#include <QHostAddress>
#include <QObject>
#include <memory>

class QUdpSocket;

// The UDP link: one socket on every local IPv4 address (it sends every datagram) and one on
// every IPv6 address where the system offers it, both on the local port. Datagrams go to
// the destination port, fixed for the life of the link.
class UdpLink : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultDestinationPort = 50000;
    static constexpr int MaxDatagramSize = 8192;
    // Asked of the system for each socket, so that a busy moment does not cost datagrams.
    // The system may grant less: Linux caps it at net.core.rmem_max unless the program may
    // force it (root), and reports twice what it grants, counting its own bookkeeping.
    static constexpr int ReceiveBufferRequest = 8 * 1024 * 1024;
    // Read at most this many datagrams, or for this long, on one notification; then input,
    // timers and painting have their turn before more is read. What cannot be read in time
    // the system drops when the buffer is full.
    static constexpr int DatagramsPerTurn = 256;
    static constexpr int MillisecondsPerTurn = 4;

    explicit UdpLink(quint16 destinationPort = DefaultDestinationPort, QObject *parent = nullptr);
    ~UdpLink() override;

    quint16 destinationPort() const { return m_destinationPort; }
    bool isActive() const;
    quint16 boundPort() const; // the local port actually bound, 0 when inactive
    // The receive buffer of the IPv4 socket as the system reports it; 0 when inactive.
    int receiveBufferSize() const;
    // Datagrams the system dropped on the link's sockets for want of room, as it counts
    // them since they were opened; -1 where the system does not tell.
    qint64 datagramsDropped() const;

    void activate(quint16 localPort); // throws AppError when the port cannot be bound
    void deactivate();

    // One datagram to a target entry, which must be a dotted IPv4 address.
    void send(const QByteArray &datagram, const QString &address);
    // One datagram to an address, broadcast allowed, at the destination port.
    void sendTo(const QByteArray &datagram, const QHostAddress &address);

Q_SIGNALS:
    void activeChanged(bool active);
    void datagramReceived(const QByteArray &data, const QString &peerAddress, quint16 peerPort);
    void receiveError(const QString &peerAddress, const QString &message);

private:
    void readPending(QUdpSocket *socket);
    void reportSocketError(QUdpSocket *socket);

    quint16 m_destinationPort;
    std::unique_ptr<QUdpSocket> m_ipv4;
    std::unique_ptr<QUdpSocket> m_ipv6;
    QString m_lastPeer;
    bool m_sending = false;
};
