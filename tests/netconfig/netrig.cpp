/*
 * Helpers for network and memory tests. TCP peers are connected from a chosen local address and
 * read against deadlines while the Qt event loop is pumped, and a peer can be reset abortively.
 * Resident memory is read from /proc/self/status, and ResidentPeak samples it in a thread to keep
 * the peak. StreamingPeer is a thread that pushes a fixed number of bytes over a raw socket until
 * all are sent or a send fails.
 */
#include "netrig.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostAddress>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

std::unique_ptr<QTcpSocket> connectPeer(const QString &from, quint16 port, const QString &to)
{
    auto peer = std::make_unique<QTcpSocket>();
    // Binding fixes the source address the server sees; failure aborts the test run.
    if (!peer->bind(QHostAddress(from)))
        qFatal("cannot bind a peer to %s: %s", qPrintable(from), qPrintable(peer->errorString()));
    peer->connectToHost(QHostAddress(to), port);
    QDeadlineTimer deadline(2000);
    // Polls until connected, refused or 2 seconds have passed, then returns the socket in whatever
    // state it reached.
    while (peer->state() != QAbstractSocket::ConnectedState &&
           peer->state() != QAbstractSocket::UnconnectedState && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    return peer;
}

QByteArray readPeer(QTcpSocket &peer, int count, int timeoutMs)
{
    QByteArray bytes;
    QDeadlineTimer deadline(timeoutMs);
    // May return fewer than count bytes if the deadline passes first.
    while (bytes.size() < count && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        bytes += peer.readAll();
        if (bytes.size() < count)
            QThread::msleep(1);
    }
    return bytes;
}

QByteArray drainPeer(QTcpSocket &peer, int timeoutMs)
{
    // 1 << 30 bytes is never expected, so this reads until the timeout.
    return readPeer(peer, 1 << 30, timeoutMs);
}

void resetPeer(QTcpSocket &peer)
{
    // SO_LINGER with a zero timeout makes the close send a TCP reset instead of a normal FIN.
    const linger abortive{1, 0};
    ::setsockopt(int(peer.socketDescriptor()), SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
    peer.abort();
}

qint64 residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

ResidentPeak::ResidentPeak()
{
    m_peak = residentKiB();
    // Polls every 2 ms; only this thread raises m_peak after construction, so compare-then-store
    // cannot lose a higher value.
    m_thread = std::thread([this] {
        while (!m_stop.load()) {
            const qint64 now = residentKiB();
            if (now > m_peak.load())
                m_peak = now;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    });
}

ResidentPeak::~ResidentPeak()
{
    m_stop = true;
    // Waits for the sampler's current sleep to end, up to about 2 ms.
    m_thread.join();
}

StreamingPeer::StreamingPeer(const QString &from, quint16 port, qint64 total, int stallMs)
    : m_thread(&StreamingPeer::run, this, from, port, total, stallMs)
{
}

StreamingPeer::~StreamingPeer()
{
    m_thread.join();
}

QString StreamingPeer::failure() const
{
    // m_failure is written before m_finished is set, so it is read only after the thread is done.
    return m_finished.load() ? m_failure : QStringLiteral("still streaming");
}

void StreamingPeer::run(QString from, quint16 port, qint64 total, int stallMs)
{
    const auto fail = [this](const QString &what) {
        m_failure = QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(strerror(errno)));
        m_finished = true;
    };
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    ::inet_pton(AF_INET, from.toLatin1().constData(), &local.sin_addr);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // SO_SNDTIMEO makes a send blocked for stallMs fail; e.g. 1500 ms becomes {1, 500000}.
    const timeval stall{stallMs / 1000, (stallMs % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &stall, sizeof stall);
    // The source address comes from `from`; the destination is always loopback.
    if (::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr *>(&remote), sizeof remote) != 0) {
        fail(QStringLiteral("connect"));
        ::close(fd);
        return;
    }
    char chunk[64 * 1024];
    std::memset(chunk, 0x55, sizeof chunk); // never the 0x04 that ends a message
    while (m_sent.load() < total) {
        // Sends a full 64 KiB chunk, or only the remainder on the last pass.
        const size_t size = size_t(std::min<qint64>(sizeof chunk, total - m_sent.load()));
        // MSG_NOSIGNAL makes a closed peer give an error here instead of raising SIGPIPE.
        const ssize_t written = ::send(fd, chunk, size, MSG_NOSIGNAL);
        // A timeout from a stalled receiver also ends the stream here as a failure.
        if (written <= 0) {
            fail(QStringLiteral("send after %1 bytes").arg(m_sent.load()));
            ::close(fd);
            return;
        }
        m_sent += written;
    }
    ::close(fd);
    m_finished = true;
}
