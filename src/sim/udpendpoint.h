#pragma once

#include "simlink.h"

#include <QHostAddress>
#include <QUdpSocket>

namespace sim {

// A controller's UDP port: every datagram holds one or more frames back to back.
class UdpEndpoint : public SimLink
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultPort = 50000;

    // Port 0 binds a free port; description() then names the one bound.
    UdpEndpoint(const QHostAddress &address, quint16 port, QObject *parent = nullptr);

    QString kind() const override { return QStringLiteral("UDP"); }
    QString description() const override;
    void start() override;

    quint16 boundPort() const { return m_socket.localPort(); }

private:
    void readPending();

    QHostAddress m_address;
    quint16 m_port;
    QUdpSocket m_socket;
};

} // namespace sim
