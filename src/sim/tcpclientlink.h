#pragma once

#include "streamlink.h"

#include <QTcpSocket>
#include <QTimer>

namespace sim {

// A TCP connection to the program's listener, made as a controller makes it: the
// simulator connects, keeps trying while the listener is not up, and reads the frames the
// program writes to the connection.
class TcpClientLink : public StreamLink
{
    Q_OBJECT
public:
    static constexpr int DefaultRetryMs = 2000;

    TcpClientLink(const QString &host, quint16 port, int retryMs = DefaultRetryMs,
                  QObject *parent = nullptr);
    ~TcpClientLink() override;

    QString kind() const override { return QStringLiteral("TCP"); }
    QString description() const override;
    void start() override;

    bool isConnected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }

private:
    void connectNow();
    void reportFailure();
    void handleDisconnect();

    QString m_host;
    quint16 m_port;
    QTcpSocket m_socket;
    QTimer m_retry;
    QString m_lastFailure; // told once, not at every retry
};

} // namespace sim
