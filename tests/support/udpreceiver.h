#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QUdpSocket>
#include <QVector>
#include <memory>

// Loopback sockets standing in for controllers: one per address, all on one port.
class UdpReceiver
{
public:
    struct Datagram
    {
        QString to; // the loopback address that received it
        QByteArray data;
    };

    // Binds 127.0.0.1 on a free port, then the other addresses on that same port.
    explicit UdpReceiver(const QStringList &addresses = {QStringLiteral("127.0.0.1")});

    quint16 port() const { return m_port; }
    bool isValid() const { return m_port != 0; }

    // Collects datagrams until `count` are in or the time is up.
    QVector<Datagram> receive(int count, int timeoutMs = 2000);
    // Everything that arrives within the time (for checking that nothing was sent).
    QVector<Datagram> drain(int timeoutMs = 100);

private:
    std::vector<std::unique_ptr<QUdpSocket>> m_sockets;
    quint16 m_port = 0;
    QVector<Datagram> m_received;
};
