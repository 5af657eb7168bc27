// A controller that connects over TCP and streams without ever sending 0x04, into the real
// main window with the listener ticked on in Ethenet_Setup: does the program's memory stay
// where it was? Streams of growing size, one after the other, each from a fresh peer.
// Resident memory (VmRSS) is sampled every 2 ms during each stream; the process's peak
// (ru_maxrss) is read before and after, so a spike between samples shows too.
//
//   bench_tcp_drain [megabytes ...]      default: 10 100 1000
//
// The yardstick is bench_drain_reader, a C program that drains an equal stream from the same
// kind of peer and keeps nothing, run right before and right after each stream into the
// program: the program's time to drain is printed as a ratio to the mean of the two, and its
// memory beside the reader's.

#include "formdriver.h"
#include "mainwindowbench.h"
#include "netrig.h"
#include "tcplistener.h"
#include "tform3.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

namespace {

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct ReaderRun
{
    double seconds = 0;
    long maxrssKiB = 0;
    long grownKiB = 0;
};

// One stream of `total` bytes into bench_drain_reader, timed from the peer's start to the
// reader's end; false (said on standard error) if it did not drain it all.
bool drainByReader(qint64 total, ReaderRun &run)
{
    QProcess reader;
    reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    reader.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_drain_reader"));
    if (!reader.waitForReadyRead(5000)) {
        std::fprintf(stderr, "bench_drain_reader did not start\n");
        return false;
    }
    const quint16 port = quint16(reader.readLine().trimmed().mid(5).toUInt());
    QElapsedTimer clock;
    clock.start();
    StreamingPeer peer(QStringLiteral("127.0.0.7"), port, total);
    reader.waitForFinished(600000);
    run.seconds = double(clock.nsecsElapsed()) / 1e9;
    while (!peer.finished())
        QThread::msleep(1);
    const QRegularExpressionMatch figures =
        QRegularExpression(QStringLiteral("^bytes (\\d+) maxrss (\\d+) grown (-?\\d+)"))
            .match(QString::fromLatin1(reader.readAllStandardOutput()));
    if (!figures.hasMatch() || figures.captured(1).toLongLong() != total || peer.sent() != total) {
        std::fprintf(stderr, "the C reader did not drain %lld bytes: %s\n",
                     static_cast<long long>(total), qPrintable(peer.failure()));
        return false;
    }
    run.maxrssKiB = figures.captured(2).toLong();
    run.grownKiB = figures.captured(3).toLong();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QList<qint64> sizesMb;
    for (int i = 1; i < argc; ++i)
        sizesMb << QByteArray(argv[i]).toLongLong();
    if (sizesMb.isEmpty())
        sizesMb = {10, 100, 1000};

    MainWindowBench bench;
    TForm3 &ethernetSetup = *bench.form().ethernetSetupWindow();
    typeInto(control<QLineEdit>(&ethernetSetup, QStringLiteral("Edit1")),
             QStringLiteral("127.0.0.1"));
    typeInto(control<QLineEdit>(&ethernetSetup, QStringLiteral("Edit2")), QStringLiteral("0"));
    clickControl(control<QPushButton>(&ethernetSetup, QStringLiteral("Button1")));
    control<QCheckBox>(&ethernetSetup, QStringLiteral("CheckBox1"))->click();
    TcpListener &listener = bench.session().tcpListener();
    if (!listener.isListening()) {
        std::fprintf(stderr, "listener did not start: %s\n",
                     qPrintable(bench.messages.errors.join(u'\n')));
        return 1;
    }

    std::printf("%8s %10s %12s %12s %12s %14s %12s %10s %11s %14s %12s\n", "MB", "MB/s",
                "RSS before", "RSS peak", "growth KiB", "growth/stream", "maxrss +KiB", "C MB/s",
                "x C reader", "C maxrss KiB", "C grown KiB");
    for (qint64 mb : sizesMb) {
        const qint64 total = mb * 1000 * 1000;
        ReaderRun readerBefore, readerAfter;
        if (!drainByReader(total, readerBefore))
            return 1;
        const qint64 before = residentKiB();
        const long maxBefore = peakResidentKiB();
        qint64 peak = 0;
        QElapsedTimer clock;
        clock.start();
        {
            ResidentPeak sampler;
            StreamingPeer peer(QStringLiteral("127.0.0.7"), listener.serverPort(), total);
            QDeadlineTimer deadline(600000);
            while ((!peer.finished() || listener.connectionCount() > 0) && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            if (!peer.failure().isEmpty() || peer.sent() != total) {
                std::fprintf(stderr, "stream of %lld MB failed: %s\n", mb,
                             qPrintable(peer.failure()));
                return 1;
            }
            peak = sampler.peakKiB();
        }
        const double seconds = clock.nsecsElapsed() / 1e9;
        const long maxGrowth = peakResidentKiB() - maxBefore;
        if (!drainByReader(total, readerAfter))
            return 1;
        const double readerSeconds = (readerBefore.seconds + readerAfter.seconds) / 2;
        std::printf("%8lld %10.0f %9lld KiB %9lld KiB %12lld %14.6f %12ld %10.0f %11.2f %14ld "
                    "%12ld\n",
                    mb, mb / seconds, before, peak, peak - before,
                    (peak - before) * 1024.0 / double(total), maxGrowth, mb / readerSeconds,
                    seconds / readerSeconds,
                    std::max(readerBefore.maxrssKiB, readerAfter.maxrssKiB),
                    std::max(readerBefore.grownKiB, readerAfter.grownKiB));
        std::fflush(stdout);
    }
    return 0;
}
