#include "tcpclientlink.h"

namespace sim {

TcpClientLink::TcpClientLink(const QString &host, quint16 port, int retryMs, QObject *parent)
    : StreamLink(parent), m_host(host), m_port(port)
{
    m_retry.setSingleShot(true);
    m_retry.setInterval(retryMs);
    connect(&m_retry, &QTimer::timeout, this, &TcpClientLink::connectNow);
    connect(&m_socket, &QTcpSocket::connected, this, [this] {
        m_lastFailure.clear();
        Q_EMIT status(QStringLiteral("%1 connected").arg(description()));
    });
    connect(&m_socket, &QTcpSocket::readyRead, this, [this] { receiveBytes(m_socket.readAll()); });
    connect(&m_socket, &QTcpSocket::disconnected, this, &TcpClientLink::handleDisconnect);
    connect(&m_socket, &QTcpSocket::errorOccurred, this, &TcpClientLink::reportFailure);
}

// The socket goes last and, when connected, says "disconnected" as it goes: by then the
// retry timer is gone, so nothing of this link may hear it.
TcpClientLink::~TcpClientLink()
{
    m_socket.disconnect(this);
}

QString TcpClientLink::description() const
{
    return QStringLiteral("TCP %1:%2").arg(m_host).arg(m_port);
}

void TcpClientLink::start()
{
    connectNow();
}

void TcpClientLink::connectNow()
{
    if (m_socket.state() == QAbstractSocket::UnconnectedState)
        m_socket.connectToHost(m_host, m_port);
}

void TcpClientLink::reportFailure()
{
    // A connection that was up ends through handleDisconnect; here only attempts fail.
    if (m_socket.error() == QAbstractSocket::RemoteHostClosedError ||
        m_socket.state() == QAbstractSocket::ConnectedState)
        return;
    const QString failure = m_socket.errorString();
    if (failure != m_lastFailure) {
        m_lastFailure = failure;
        Q_EMIT status(QStringLiteral("%1: %2; trying again every %3 ms")
                          .arg(description(), failure)
                          .arg(m_retry.interval()));
    }
    m_retry.start();
}

void TcpClientLink::handleDisconnect()
{
    lineEnded();
    Q_EMIT status(QStringLiteral("%1 closed by the program; reconnecting").arg(description()));
    m_retry.start();
}

} // namespace sim

#include "moc_tcpclientlink.cpp"
