#pragma once

#include "pause.h"

#include <QByteArray>
#include <QHostAddress>
#include <QStringList>
#include <QVector>

class SerialLink;
class TcpListener;
class UdpLink;

// Where the sender's writes go. The sender decides what goes where (its routing table); a
// transport says which links are up and makes the writes: the real links, or a dry run that
// makes none. Writes that fail throw AppError.
class Transport
{
public:
    virtual ~Transport() = default;

    virtual bool serialUp() const = 0;
    virtual bool udpUp() const = 0;
    virtual bool tcpListening() const = 0;
    virtual QStringList tcpPeers() const = 0;
    // The port datagrams go to.
    virtual quint16 udpPort() const = 0;

    virtual void writeSerial(const QByteArray &bytes) = 0;
    // One datagram to an IPv4 address (a broadcast address too) at udpPort().
    virtual void sendDatagram(const QByteArray &datagram, const QHostAddress &address) = 0;
    virtual void writeToConnections(const QVector<QByteArray> &frames) = 0;
    virtual void pause(int milliseconds) = 0;
    // Whether the TX log gets the lines of what went out.
    virtual bool keepsLog() const = 0;
};

// The program's links as they stand.
class LinkTransport final : public Transport
{
public:
    LinkTransport(SerialLink &serial, UdpLink &udp, TcpListener &tcp, PauseFunction pause);

    bool serialUp() const override;
    bool udpUp() const override;
    bool tcpListening() const override;
    QStringList tcpPeers() const override;
    quint16 udpPort() const override;
    void writeSerial(const QByteArray &bytes) override;
    void sendDatagram(const QByteArray &datagram, const QHostAddress &address) override;
    void writeToConnections(const QVector<QByteArray> &frames) override;
    void pause(int milliseconds) override { m_pause(milliseconds); }
    bool keepsLog() const override { return true; }

private:
    SerialLink &m_serial;
    UdpLink &m_udp;
    TcpListener &m_tcp;
    PauseFunction m_pause;
};

// Routes as if the serial port were open (serialUp) and the UDP link active (udpUp), and
// writes nothing: no pauses, no log lines. The TCP connections are the listener's own. A
// serial write with serialUp false fails as the closed port would.
class DryRunTransport final : public Transport
{
public:
    DryRunTransport(bool serialUp, bool udpUp, const SerialLink &serial, const UdpLink &udp,
                    const TcpListener &tcp);

    bool serialUp() const override { return m_serialUp; }
    bool udpUp() const override { return m_udpUp; }
    bool tcpListening() const override;
    QStringList tcpPeers() const override;
    quint16 udpPort() const override;
    void writeSerial(const QByteArray &bytes) override;
    void sendDatagram(const QByteArray &, const QHostAddress &) override {}
    void writeToConnections(const QVector<QByteArray> &) override {}
    void pause(int) override {}
    bool keepsLog() const override { return false; }

private:
    bool m_serialUp;
    bool m_udpUp;
    const SerialLink &m_serial;
    const UdpLink &m_udp;
    const TcpListener &m_tcp;
};
