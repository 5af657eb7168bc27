// Datagrams from a feeder process on loopback into the real main window, MONITOR shown.
//
//   bench_udp_flood            10,000 datagrams a second for 10 s
//                              goals: none lost; the program under half a core
//   bench_udp_flood --storm    up to 160,000 datagrams a second for 5 s from a feeder at nice 19,
//                              more than the program can read
//                              goals: input answered within 100 ms at the 99th percentile;
//                              every datagram the program read is shown
//   --rate N --seconds S --nice N   change the load
//
// The feeder (bench_feeder) sends only to 127.0.0.1. Meanwhile an input probe on another
// thread posts a press of "COMFORM" to the user-interface thread every 20 ms, the way the
// window system passes input on, and a loopback "controller" on a thread of its own stamps
// the arrival of each COMFORM datagram: from post to arrival is the time the input took to
// be answered. CPU is this process's CPU time over the wall time of the feed.
//
// The yardstick is bench_udp_receiver, a C program that reads an equal flood on a loopback
// port of its own over the same seconds (the feeder sends each datagram to both ports) and
// does nothing else: the program's CPU is printed as a ratio to its CPU, and per datagram
// read.

#include "benchsupport.h"
#include "formdriver.h"
#include "logview.h"
#include "recorders.h"
#include "session.h"
#include "targetlist.h"
#include "textlog.h"
#include "tform1.h"
#include "tform2.h"
#include "udplink.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// A controller on 127.0.0.1 that notes when each datagram arrives.
class StampingReceiver
{
public:
    StampingReceiver()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof at;
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr *>(&at), &length) != 0)
            qFatal("cannot bind the loopback controller");
        m_port = ntohs(at.sin_port);
        timeval wait{0, 100'000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        m_thread = std::thread([this] {
            char buffer[2048];
            while (!m_stop) {
                if (::recv(m_fd, buffer, sizeof buffer, 0) > 0)
                    m_arrivals.push_back(nowNs());
            }
        });
    }
    ~StampingReceiver()
    {
        stop();
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }
    // Arrival times, once stopped.
    const std::vector<qint64> &stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        return m_arrivals;
    }

private:
    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<qint64> m_arrivals;
};

// Posts a press of a button to the user-interface thread at a steady pace.
class InputProbe
{
public:
    InputProbe(QPushButton *button, int intervalMs) : m_button(button)
    {
        m_thread = std::thread([this, intervalMs] {
            auto due = std::chrono::steady_clock::now();
            while (!m_stop) {
                due += std::chrono::milliseconds(intervalMs);
                std::this_thread::sleep_until(due);
                const qint64 posted = nowNs();
                m_posted.push_back(posted);
                QMetaObject::invokeMethod(
                    m_button,
                    [this, posted] {
                        m_handledAfter.push_back(double(nowNs() - posted) / 1e6);
                        m_button->click();
                    },
                    Qt::QueuedConnection);
            }
        });
    }
    ~InputProbe() { stop(); }
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    const std::vector<qint64> &posted() const { return m_posted; }
    const std::vector<double> &handledAfterMs() const { return m_handledAfter; }

private:
    QPushButton *m_button;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    std::vector<qint64> m_posted;       // written by the probe's thread until stopped
    std::vector<double> m_handledAfter; // written on the user-interface thread
};

int numberInLine(const QString &line)
{
    // PeerIP 127.0.0.1, PeerPort p recv Message : "01000120NNNNNNNN04"
    const qsizetype at = line.indexOf(QStringLiteral(": \"01000120"));
    if (at < 0 || !line.endsWith(QStringLiteral("04\"")))
        return -1;
    bool ok = false;
    const int n = line.mid(at + 11, 8).toInt(&ok, 16);
    return ok ? n : -1;
}

int numberInDatagram(const QByteArray &data)
{
    if (data.size() != 9)
        return -1;
    return int(quint32(quint8(data[4])) << 24 | quint32(quint8(data[5])) << 16 |
               quint32(quint8(data[6])) << 8 | quint32(quint8(data[7])));
}

// bench_udp_receiver, started as a process of its own.
class CReceiver
{
public:
    CReceiver()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QCoreApplication::applicationDirPath() +
                            QStringLiteral("/bench_udp_receiver"),
                        {QString::number(UdpLink::ReceiveBufferRequest)});
        const QRegularExpressionMatch bound =
            QRegularExpression(QStringLiteral("^port (\\d+)$")).match(readLine());
        if (bound.hasMatch())
            m_port = quint16(bound.captured(1).toUInt());
    }
    ~CReceiver()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished();
    }
    quint16 port() const { return m_port; }
    // Its CPU seconds and datagrams read so far; false if it did not answer.
    bool report(double &cpuSeconds, qint64 &received)
    {
        m_process.write("report\n");
        return parse(readLine(), cpuSeconds, received);
    }
    // The same, once it has read what is left: standard input closed.
    bool finish(double &cpuSeconds, qint64 &received)
    {
        m_process.closeWriteChannel();
        return parse(readLine(), cpuSeconds, received);
    }

private:
    QString readLine()
    {
        QDeadlineTimer deadline(5000);
        while (!m_process.canReadLine() && !deadline.hasExpired() &&
               m_process.state() != QProcess::NotRunning)
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        return QString::fromLatin1(m_process.readLine()).trimmed();
    }
    static bool parse(const QString &line, double &cpuSeconds, qint64 &received)
    {
        const QRegularExpressionMatch figures =
            QRegularExpression(QStringLiteral("^cpu ([0-9.]+) received (\\d+)$")).match(line);
        if (!figures.hasMatch())
            return false;
        cpuSeconds = figures.captured(1).toDouble();
        received = figures.captured(2).toLongLong();
        return true;
    }

    QProcess m_process;
    quint16 m_port = 0;
};

const char *verdict(bool met)
{
    return met ? "met" : "NOT MET";
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool storm = args.contains(QStringLiteral("--storm"));
    const auto option = [&](const QString &name, int fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    const int rate = option(QStringLiteral("--rate"), storm ? 160'000 : 10'000);
    const int seconds = option(QStringLiteral("--seconds"), storm ? 5 : 10);
    const int niceness = option(QStringLiteral("--nice"), storm ? 19 : 0);
    constexpr int ProbeIntervalMs = 20;

    RecordingMessages messages;
    RecordingPauses pauses;
    StampingReceiver controller;
    SessionOptions options;
    options.pause = pauses.function();
    options.udpDestinationPort = controller.port();
    options.broadcastAddress = QHostAddress(QHostAddress::LocalHost);
    Session session(messages, options);
    TForm1 form(session);
    form.show();
    typeInto(control<QWidget>(&form, QStringLiteral("Edit2")), QStringLiteral("0"));
    clickControl(control<QPushButton>(&form, QStringLiteral("Button17")));
    clickControl(control<QWidget>(&form, QStringLiteral("Panel2")));
    clickControl(control<QPushButton>(&form, QStringLiteral("Button2")));
    typeInto(control<QWidget>(&form, QStringLiteral("Edit1")), QStringLiteral("127.0.0.1"));
    clickControl(control<QPushButton>(&form, QStringLiteral("Button6")));
    clickControl(control<QPushButton>(&form, QStringLiteral("Button5")));
    TForm2 *monitor = form.monitorWindow();
    UdpLink &link = session.udp();
    if (!link.isActive() || !monitor->isVisible() || session.targets().count() != 1) {
        std::fprintf(stderr, "could not set up: UDP active %d, MONITOR shown %d\n", link.isActive(),
                     monitor->isVisible());
        return 1;
    }
    const quint16 port = link.boundPort();
    const TextLog &log = session.rxHexLog();

    std::vector<int> read;
    read.reserve(size_t(rate) * size_t(seconds));
    QObject::connect(&link, &UdpLink::datagramReceived,
                     [&](const QByteArray &data) { read.push_back(numberInDatagram(data)); });

    CReceiver reference;
    if (reference.port() == 0) {
        std::fprintf(stderr, "could not start bench_udp_receiver\n");
        return 1;
    }
    double referenceCpu0 = 0, referenceCpu = 0;
    qint64 referenceRead = 0;
    if (!reference.report(referenceCpu0, referenceRead)) {
        std::fprintf(stderr, "bench_udp_receiver did not answer\n");
        return 1;
    }

    const QString loadBefore = loadAverage();
    const qint64 dropsBefore = kernelDropsOnPort(port);
    const qint64 referenceDropsBefore = kernelDropsOnPort(reference.port());
    // A storm ends on time, whatever the feeder managed to send; a flood sends every datagram.
    // Each datagram goes to the program's port, then right after to the C receiver's.
    Feeder feeder({QStringLiteral("udp"), QStringLiteral("%1,%2").arg(port).arg(reference.port()),
                   QString::number(rate), QString::number(seconds), QString::number(niceness),
                   storm ? QStringLiteral("stop") : QStringLiteral("catch-up")});
    CpuShare cpu;
    cpu.start();
    InputProbe probe(control<QPushButton>(&form, QStringLiteral("Button7")), ProbeIntervalMs);

    bool reported = false;
    runEventLoopUntil([&] { return (reported = feeder.takeReport()) || feeder.finished(); });
    if (!reported) {
        std::fprintf(stderr, "feeder ended without a report\n");
        return 1;
    }
    const double feedCpuShare = cpu.share();
    const double feedWall = cpu.wallSeconds();
    const size_t readDuringFeed = read.size();
    if (!reference.report(referenceCpu, referenceRead)) {
        std::fprintf(stderr, "bench_udp_receiver did not answer\n");
        return 1;
    }
    referenceCpu -= referenceCpu0;
    // What is still queued for the program: until all is read, or nothing more comes for 1 s.
    QElapsedTimer quiet;
    quiet.start();
    size_t lastRead = read.size();
    runEventLoopUntil([&] {
        if (read.size() != lastRead) {
            lastRead = read.size();
            quiet.restart();
        }
        return qint64(read.size()) >= feeder.sent() || quiet.elapsed() > 1000;
    });
    probe.stop();
    runEventLoopFor(500);
    const std::vector<qint64> &arrivals = controller.stop();
    const qint64 kernelDrops = kernelDropsOnPort(port) - dropsBefore;
    double referenceCpuAll = 0;
    qint64 referenceReadAll = 0;
    if (!reference.finish(referenceCpuAll, referenceReadAll)) {
        std::fprintf(stderr, "bench_udp_receiver did not answer\n");
        return 1;
    }
    const qint64 referenceDrops = kernelDropsOnPort(reference.port()) - referenceDropsBefore;
    const qint64 linkDrops = link.datagramsDropped();
    const QString loadAfter = loadAverage();

    // Shown: the log holds, in order, every datagram read.
    const QStringList lines = log.lines();
    size_t next = 0;
    qint64 malformed = 0;
    for (const QString &line : lines) {
        const int n = numberInLine(line);
        if (n < 0)
            ++malformed;
        else if (next < read.size() && read[next] == n)
            ++next;
    }
    const qint64 readNotShown = qint64(read.size() - next);
    const qint64 lost = feeder.sent() - qint64(read.size());
    const QStringList onScreen = control<LogView>(monitor, QStringLiteral("Memo2"))->visibleRows();
    const QString lastLine =
        read.empty() ? QString()
                     : QStringLiteral("01000120%1").arg(read.back(), 8, 16, QLatin1Char('0')) +
                           QStringLiteral("04\"");
    const bool lastOnScreen =
        !read.empty() && onScreen.join(QString()).contains(lastLine, Qt::CaseInsensitive);

    std::vector<double> answered;
    for (size_t i = 0; i < arrivals.size() && i < probe.posted().size(); ++i)
        answered.push_back(double(arrivals[i] - probe.posted()[i]) / 1e6);
    const qint64 unanswered = qint64(probe.posted().size()) - qint64(arrivals.size());

    std::printf("UDP flood into TForm1 with MONITOR shown: %d datagrams/s of 9 bytes for %d s, "
                "feeder at nice %d, from 127.0.0.1\n",
                rate, seconds, niceness);
    std::printf("load average before %s, after %s\n", qPrintable(loadBefore),
                qPrintable(loadAfter));
    std::printf("offered %lld in %.2f s (%.0f/s), send failures %lld\n",
                static_cast<long long>(feeder.sent()), feeder.seconds(),
                double(feeder.sent()) / feeder.seconds(), static_cast<long long>(feeder.failed()));
    std::printf("read by the program %zu, lost %lld (%.3f %%): dropped by the kernel for want "
                "of room %lld, left unread %lld\n",
                read.size(), static_cast<long long>(lost),
                100.0 * double(lost) / double(qMax<qint64>(1, feeder.sent())),
                static_cast<long long>(kernelDrops), static_cast<long long>(lost - kernelDrops));
    std::printf("receive buffer %d bytes as the system reports it (asked for %d); drops the "
                "link counted %lld\n",
                link.receiveBufferSize(), UdpLink::ReceiveBufferRequest,
                static_cast<long long>(linkDrops));
    std::printf("RX hex log: %lld lines, %lld malformed; read but not shown %lld; last read on "
                "screen: %s\n",
                static_cast<long long>(log.lineCount()), static_cast<long long>(malformed),
                static_cast<long long>(readNotShown), lastOnScreen ? "yes" : "no");
    std::printf("CPU during the feed: %.3f of a core (%.2f s CPU over %.2f s)\n", feedCpuShare,
                feedCpuShare * feedWall, feedWall);
    // Per datagram read as well: under a storm the two may read unlike shares of the flood.
    const double programCpu = feedCpuShare * feedWall;
    std::printf("C receiver beside it (poll + recvmmsg, 127.0.0.1:%u), offered the same: read "
                "%lld, lost %lld (dropped by the kernel %lld); CPU during the feed %.3f s (%.3f "
                "of a core)\n",
                unsigned(reference.port()), static_cast<long long>(referenceReadAll),
                static_cast<long long>(feeder.sent() - referenceReadAll),
                static_cast<long long>(referenceDrops), referenceCpu, referenceCpu / feedWall);
    std::printf("CPU during the feed: %.2fx the C receiver; per datagram read %.2fx (%.2f us "
                "against %.2f us)\n",
                programCpu / referenceCpu,
                (programCpu / double(qMax<size_t>(1, readDuringFeed))) /
                    (referenceCpu / double(qMax<qint64>(1, referenceRead))),
                1e6 * programCpu / double(qMax<size_t>(1, readDuringFeed)),
                1e6 * referenceCpu / double(qMax<qint64>(1, referenceRead)));
    std::printf("input (COMFORM every %d ms, post to datagram out): %zu posted, %lld unanswered; "
                "median %.1f ms, 99th percentile %.1f ms, worst %.1f ms; handled after: 99th "
                "percentile %.1f ms\n",
                ProbeIntervalMs, probe.posted().size(), static_cast<long long>(unanswered),
                percentile(answered, 0.5), percentile(answered, 0.99), percentile(answered, 1.0),
                percentile(probe.handledAfterMs(), 0.99));
    std::printf("error boxes %lld, resident %.0f MiB\n",
                static_cast<long long>(messages.errors.size()), residentMiB());

    bool met = true;
    if (storm) {
        const bool quick = unanswered <= 0 && percentile(answered, 0.99) < 100.0;
        const bool allShown =
            readNotShown == 0 && malformed == 0 && lastOnScreen && lost == kernelDrops;
        std::printf("goal: input answered within 100 ms at the 99th percentile: %s\n",
                    verdict(quick));
        std::printf("goal: every datagram read is shown, and none left unread: %s\n",
                    verdict(allShown));
        met = quick && allShown;
    } else {
        const bool noLoss = lost == 0 && readNotShown == 0 && malformed == 0;
        const bool light = feedCpuShare < 0.5;
        std::printf("goal: 0 lost at %d/s for %d s: %s\n", rate, seconds, verdict(noLoss));
        std::printf("goal: under half a core: %s\n", verdict(light));
        met = noLoss && light;
    }
    return met ? 0 : 1;
}
