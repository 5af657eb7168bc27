// A controller that connects over TCP and streams without ever sending 0x04, into the real
// main window with the listener ticked on in Ethenet_Setup: does the program's memory stay
// where it was? Streams of growing size, one after the other, each from a fresh peer.
// Resident memory (VmRSS) is sampled every 2 ms during each stream; the process's peak
// (ru_maxrss) is read before and after, so a spike between samples shows too.
//
//   bench_tcp_drain [megabytes ...]      default: 10 100 1000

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
#include <QPushButton>
#include <cstdio>
#include <sys/resource.h>

namespace {

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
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

    std::printf("%8s %10s %12s %12s %12s %14s %12s\n", "MB", "MB/s", "RSS before", "RSS peak",
                "growth KiB", "growth/stream", "maxrss +KiB");
    for (qint64 mb : sizesMb) {
        const qint64 total = mb * 1000 * 1000;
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
        std::printf("%8lld %10.0f %9lld KiB %9lld KiB %12lld %14.6f %12ld\n", mb, mb / seconds,
                    before, peak, peak - before, (peak - before) * 1024.0 / double(total),
                    peakResidentKiB() - maxBefore);
        std::fflush(stdout);
    }
    return 0;
}
