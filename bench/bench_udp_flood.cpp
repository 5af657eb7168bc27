// A flood of datagrams from loopback into the real main window, with MONITOR open: are all
// of them shown, and how long does the event loop leave a repeating timer waiting?
//
//   bench_udp_flood [--rate N] [--seconds S]      defaults: 10000 datagrams a second, 10 s

#include "formdriver.h"
#include "logview.h"
#include "recorders.h"
#include "session.h"
#include "textlog.h"
#include "tform1.h"
#include "tform2.h"
#include "udpreceiver.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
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

// Sends `total` datagrams to 127.0.0.1:port at `rate` a second, each carrying its number.
void flood(quint16 port, int rate, int total, std::atomic<int> &sent, std::atomic<int> &failed)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto start = std::chrono::steady_clock::now();
    for (int n = 0; n < total; ++n) {
        const auto due = start + std::chrono::microseconds(qint64(n) * 1'000'000 / rate);
        if (n % 10 == 0)
            std::this_thread::sleep_until(due); // in bursts of ten
        const unsigned char datagram[9] = {
            0x01,           0x00,      0x01, 0x20, quint8(n >> 24), quint8(n >> 16),
            quint8(n >> 8), quint8(n), 0x04};
        if (::sendto(fd, datagram, sizeof datagram, 0, reinterpret_cast<const sockaddr *>(&to),
                     sizeof to) == sizeof datagram)
            ++sent;
        else
            ++failed;
    }
    ::close(fd);
}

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

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const auto option = [&](const QString &name, int fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    const int rate = option(QStringLiteral("--rate"), 10'000);
    const int seconds = option(QStringLiteral("--seconds"), 10);
    const int total = rate * seconds;

    RecordingMessages messages;
    RecordingPauses pauses;
    UdpReceiver controller; // where the program's own sends would go: loopback, never used here
    SessionOptions options;
    options.pause = pauses.function();
    options.udpDestinationPort = controller.port();
    Session session(messages, options);
    TForm1 form(session);
    form.show();
    typeInto(control<QWidget>(&form, QStringLiteral("Edit2")), QStringLiteral("0"));
    clickControl(control<QPushButton>(&form, QStringLiteral("Button17")));
    clickControl(control<QWidget>(&form, QStringLiteral("Panel2")));
    clickControl(control<QPushButton>(&form, QStringLiteral("Button2")));
    clickControl(control<QPushButton>(&form, QStringLiteral("Button5")));
    TForm2 *monitor = form.monitorWindow();
    if (!session.udp().isActive() || !monitor->isVisible()) {
        std::fprintf(stderr, "could not set up: UDP active %d, MONITOR shown %d\n",
                     session.udp().isActive(), monitor->isVisible());
        return 1;
    }
    const TextLog &log = session.rxHexLog();

    // The probe: a 5 ms timer; each tick notes how late it came.
    constexpr int TickMs = 5;
    std::vector<double> lateness;
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = clock.nsecsElapsed();
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        lateness.push_back(double(now - lastTick) / 1e6 - TickMs);
        lastTick = now;
    });
    probe.start(TickMs);

    std::atomic<int> sent{0}, failed{0};
    std::atomic<bool> done{false};
    const qint64 startNs = clock.nsecsElapsed();
    std::thread sender([&] {
        flood(session.udp().boundPort(), rate, total, sent, failed);
        done = true;
    });
    // Run until the sender is through and every datagram sent is in, or 5 s after it stopped.
    QElapsedTimer drain;
    while (true) {
        app.processEvents(QEventLoop::WaitForMoreEvents, 50);
        if (!done)
            continue;
        if (!drain.isValid())
            drain.start();
        if (log.lineCount() >= sent || drain.elapsed() > 5000)
            break;
    }
    const double elapsedS = double(clock.nsecsElapsed() - startNs) / 1e9;
    sender.join();
    probe.stop();

    std::vector<bool> seen(size_t(total), false);
    int duplicates = 0, malformed = 0;
    for (const QString &line : log.lines()) {
        const int n = numberInLine(line);
        if (n < 0 || n >= total) {
            ++malformed;
            continue;
        }
        duplicates += seen[size_t(n)] ? 1 : 0;
        seen[size_t(n)] = true;
    }
    const auto missing = std::count(seen.begin(), seen.end(), false);

    std::vector<double> sorted = lateness;
    std::sort(sorted.begin(), sorted.end());
    const auto percentile = [&](double p) {
        return sorted.empty() ? 0.0 : sorted[size_t(p * (sorted.size() - 1))];
    };

    std::printf("flood: %d datagrams of 9 bytes at %d a second (%d s), from 127.0.0.1 into TForm1, "
                "MONITOR shown\n",
                total, rate, seconds);
    std::printf("sent %d, send failures %d, run time %.2f s\n", int(sent), int(failed), elapsedS);
    std::printf(
        "RX hex log: %lld lines; missing %lld, duplicated %d, malformed %d, error boxes %lld\n",
        static_cast<long long>(log.lineCount()), static_cast<long long>(missing), duplicates,
        malformed, static_cast<long long>(messages.errors.size()));
    std::printf("event loop, %d ms timer, %zu ticks: lateness median %.2f ms, 99.9%% %.2f ms, "
                "worst %.2f ms\n",
                TickMs, lateness.size(), percentile(0.5), percentile(0.999),
                sorted.empty() ? 0.0 : sorted.back());
    const QStringList onScreen =
        control<LogView>(monitor, QStringLiteral("Memo2"))->visiblePieces();
    std::printf("MONITOR RX hex log, last line on screen: %s\n",
                onScreen.isEmpty() ? "(none)" : qPrintable(onScreen.last()));
    return missing == 0 && malformed == 0 ? 0 : 1;
}
