/*
 * LinkTransport passes each query and write to the serial, UDP or TCP object it was given, so
 * their AppError throws reach the sender unchanged. DryRunTransport reports the serial and UDP
 * states it was built with, asks the real listener about TCP, and fails only on a serial write.
 */
#include "transport.h"

#include "conversion.h"

#include "seriallink.h"
#include "tcplistener.h"
#include "udplink.h"

// The links are held by reference, so they must outlive this transport.
LinkTransport::LinkTransport(SerialLink &serial, UdpLink &udp, TcpListener &tcp,
                             PauseFunction pause)
    : m_serial(serial), m_udp(udp), m_tcp(tcp), m_pause(std::move(pause))
{
}

bool LinkTransport::serialUp() const
{
    return m_serial.isOpen();
}

bool LinkTransport::udpUp() const
{
    return m_udp.isActive();
}

bool LinkTransport::tcpListening() const
{
    return m_tcp.isListening();
}

QStringList LinkTransport::tcpPeers() const
{
    return m_tcp.peerAddresses();
}

quint16 LinkTransport::udpPort() const
{
    return m_udp.destinationPort();
}

void LinkTransport::writeSerial(const QByteArray &bytes)
{
    m_serial.write(bytes);
}

// UdpLink::sendTo throws when the link is not active or the address is not IPv4.
void LinkTransport::sendDatagram(const QByteArray &datagram, const QHostAddress &address)
{
    m_udp.sendTo(datagram, address);
}

void LinkTransport::writeToConnections(const QVector<QByteArray> &frames)
{
    m_tcp.writeToEach(frames);
}

DryRunTransport::DryRunTransport(bool serialUp, bool udpUp, const SerialLink &serial,
                                 const UdpLink &udp, const TcpListener &tcp)
    : m_serialUp(serialUp), m_udpUp(udpUp), m_serial(serial), m_udp(udp), m_tcp(tcp)
{
}

bool DryRunTransport::tcpListening() const
{
    return m_tcp.isListening();
}

QStringList DryRunTransport::tcpPeers() const
{
    return m_tcp.peerAddresses();
}

quint16 DryRunTransport::udpPort() const
{
    return m_udp.destinationPort();
}

void DryRunTransport::writeSerial(const QByteArray &)
{
    // The error is the port's own not-open error, so a dry run stops where a real send would.
    if (!m_serialUp)
        throw m_serial.notOpenError();
}
