/*
 * Binds one UDP socket for each address, all on the port the first bind chose, and collects
 * datagrams while polling the sockets and processing events. Datagrams beyond a requested count
 * stay queued for the next call.
 */
#include "udpreceiver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QThread>

UdpReceiver::UdpReceiver(const QStringList &addresses)
{
    for (const QString &address : addresses) {
        auto socket = std::make_unique<QUdpSocket>();
        if (!socket->bind(QHostAddress(address), m_port)) {
            m_port = 0;
            return;
        }
        m_port = socket->localPort();
        m_sockets.push_back(std::move(socket));
    }
}

QVector<UdpReceiver::Datagram> UdpReceiver::receive(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_received.size() < count && !deadline.hasExpired()) {
        bool any = false;
        for (auto &socket : m_sockets) {
            while (socket->hasPendingDatagrams()) {
                const QNetworkDatagram datagram = socket->receiveDatagram();
                m_received.append({socket->localAddress().toString(), datagram.data()});
                any = true;
            }
        }
        // The loop sleeps for 2 ms only after a pass that found nothing, so bursts are read
        // without delay.
        if (!any) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
    }
    QVector<Datagram> result = m_received.mid(0, count);
    // Only the returned datagrams are removed; later ones wait for the next receive or drain.
    m_received.remove(0, result.size());
    return result;
}

QVector<UdpReceiver::Datagram> UdpReceiver::drain(int timeoutMs)
{
    return receive(1 << 30, timeoutMs);
}
