#pragma once

// Loopback TCP peers standing in for controllers that connect, and the process's memory as
// the kernel counts it.

#include <QByteArray>
#include <QString>
#include <QTcpSocket>
#include <atomic>
#include <memory>
#include <thread>

// A controller's TCP connection from a loopback address of its own (127.0.0.5 ...), so the
// address the program lists can be told apart from the one it listens on.
std::unique_ptr<QTcpSocket> connectPeer(const QString &from, quint16 port,
                                        const QString &to = QStringLiteral("127.0.0.1"));
// What the peer has received once `count` bytes are in or the time is up; the program's
// events run meanwhile.
QByteArray readPeer(QTcpSocket &peer, int count, int timeoutMs = 2000);
QByteArray drainPeer(QTcpSocket &peer, int timeoutMs = 100);
// Closes the connection with a reset, the way a controller that is switched off leaves it.
void resetPeer(QTcpSocket &peer);

// Resident memory of this process in KiB (VmRSS).
qint64 residentKiB();

// Samples the resident memory every few milliseconds on a thread of its own and keeps the
// highest value seen.
class ResidentPeak
{
public:
    ResidentPeak();
    ~ResidentPeak();
    qint64 peakKiB() const { return m_peak.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<qint64> m_peak{0};
    std::thread m_thread;
};

// A peer on a thread of its own that connects from `from` and sends `total` bytes that
// hold no 0x04, in blocking writes, then closes. A write that the program leaves
// unread for `stallMs` ends the stream early.
class StreamingPeer
{
public:
    StreamingPeer(const QString &from, quint16 port, qint64 total, int stallMs = 20000);
    ~StreamingPeer();
    bool finished() const { return m_finished.load(); }
    qint64 sent() const { return m_sent.load(); }
    QString failure() const; // empty when every byte went out; read once finished

private:
    void run(QString from, quint16 port, qint64 total, int stallMs);

    std::atomic<bool> m_finished{false};
    std::atomic<qint64> m_sent{0};
    QString m_failure;
    std::thread m_thread;
};
