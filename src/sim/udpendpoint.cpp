/*
 * Binds a UDP socket when started and, for each datagram that arrives, emits every frame the
 * datagram decoder finds in it. A bind that fails throws an AppError carrying the socket's reason.
 */
#include "udpendpoint.h"

#include "conversion.h"

#include <QNetworkDatagram>

namespace sim {

UdpEndpoint::UdpEndpoint(const QHostAddress &address, quint16 port, QObject *parent)
    : SimLink(parent), m_address(address), m_port(port)
{
    connect(&m_socket, &QUdpSocket::readyRead, this, &UdpEndpoint::readPending);
}

QString UdpEndpoint::description() const
{
    // Before binding, the requested m_port is named; once bound, the real local port is named, so
    // a request for port 0 shows the port the system chose.
    const quint16 port = m_socket.state() == QAbstractSocket::BoundState ? boundPort() : m_port;
    return QStringLiteral("UDP %1:%2").arg(m_address.toString()).arg(port);
}

void UdpEndpoint::start()
{
    if (m_socket.bind(m_address, m_port))
        return;
    QString message = QStringLiteral("cannot listen on UDP %1:%2: %3")
                          .arg(m_address.toString())
                          .arg(m_port)
                          .arg(m_socket.errorString());
    // The bench program binds its own UDP local port on every address, 50000 unless
    // changed, while it sends to port 50000: on one machine the two must differ.
    if (m_socket.error() == QAbstractSocket::AddressInUseError)
        message += QStringLiteral(". If the bench program holds it, set its Server_PORT to "
                                  "another port with Port_Setup before CONNECT.");
    throw AppError(message);
}

void UdpEndpoint::readPending()
{
    // Loops until the queue is empty, so datagrams that arrived together are all read in one call.
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        // Each datagram is decoded on its own; a frame is never joined across two datagrams.
        for (const protocol::Decoded &item : protocol::decodeDatagram(datagram.data()))
            Q_EMIT decoded(item);
    }
}

} // namespace sim

#include "moc_udpendpoint.cpp"
