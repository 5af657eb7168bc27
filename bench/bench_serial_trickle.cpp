// A serial trickle into the real main window: 1920 bytes a second (19200 baud), written one
// byte at a time into a pseudo-terminal by a feeder process, so that the program reads about
// one byte per read.
//
//   bench_serial_trickle [--rate N] [--seconds S]      defaults: 1920 bytes a second, 10 s
//
// CPU is this process's CPU time over wall time, measured for S seconds with MONITOR hidden
// (the reading alone) and then for S seconds with MONITOR shown. Goal: under 5 % of a core
// with MONITOR shown.

#include "session.h"
#include "benchsupport.h"
#include "formdriver.h"
#include "recorders.h"
#include "seriallink.h"
#include "textlog.h"
#include "tform1.h"
#include "tform2.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <cstdio>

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
    const int rate = option(QStringLiteral("--rate"), 1920);
    const int seconds = option(QStringLiteral("--seconds"), 10);

    // Long enough for both stretches and the settling before each.
    constexpr int SettleMs = 1000;
    Feeder feeder({QStringLiteral("pty"), QString::number(rate),
                   QString::number(2 * seconds + 2 * SettleMs / 1000 + 1)});
    const QString portPath = feeder.readLine();
    if (portPath.isEmpty()) {
        std::fprintf(stderr, "feeder gave no pseudo-terminal\n");
        return 1;
    }

    RecordingMessages messages;
    RecordingPauses pauses;
    SessionOptions options;
    options.pause = pauses.function();
    options.broadcastAddress = QHostAddress(QHostAddress::LocalHost);
    Session session(messages, options);
    TForm1 form(session);
    form.show();
    SerialSettings settings;
    settings.portName = portPath;
    session.serial().setSettings(settings);
    clickControl(control<QPushButton>(&form, QStringLiteral("Button2")));
    clickControl(control<QPushButton>(&form, QStringLiteral("Button5")));
    TForm2 *monitor = form.monitorWindow();
    if (!session.serial().isOpen() || !monitor->isVisible()) {
        std::fprintf(stderr, "could not set up: serial open %d, MONITOR shown %d: %s\n",
                     session.serial().isOpen(), monitor->isVisible(),
                     qPrintable(messages.errors.join(u'\n')));
        return 1;
    }

    qint64 reads = 0, bytes = 0;
    QObject::connect(&session.serial(), &SerialLink::received, [&](const QByteArray &received) {
        ++reads;
        bytes += received.size();
    });
    // CPU and reads over one stretch of the trickle.
    struct Stretch
    {
        double share = 0;
        double cpuSeconds = 0;
        qint64 reads = 0;
        qint64 bytes = 0;
    };
    const auto measure = [&](int ms) {
        const qint64 reads0 = reads, bytes0 = bytes;
        CpuShare cpu;
        cpu.start();
        runEventLoopFor(ms);
        return Stretch{cpu.share(), cpu.cpuSeconds(), reads - reads0, bytes - bytes0};
    };

    const QString loadBefore = loadAverage();
    runEventLoopFor(300);
    const Stretch idle = measure(2000);

    // First the reading alone, MONITOR hidden; then with MONITOR shown.
    monitor->close();
    feeder.write("go\n");
    runEventLoopFor(SettleMs);
    const Stretch hidden = measure(seconds * 1000);
    clickControl(control<QPushButton>(&form, QStringLiteral("Button5")));
    runEventLoopFor(SettleMs);
    const Stretch shown = measure(seconds * 1000);

    bool reported = false;
    runEventLoopUntil([&] { return (reported = feeder.takeReport()) || feeder.finished(); });
    if (!reported) {
        std::fprintf(stderr, "feeder ended without a report\n");
        return 1;
    }
    QElapsedTimer drain;
    drain.start();
    runEventLoopUntil([&] { return bytes >= feeder.sent() || drain.elapsed() > 2000; });
    runEventLoopFor(200);

    const TextLog &textLog = session.rxTextLog();
    const TextLog &hexLog = session.rxHexLog();
    std::printf("serial trickle into TForm1: %d bytes/s, one byte per write, through a "
                "pseudo-terminal; %d s with MONITOR hidden, then %d s with it shown\n",
                rate, seconds, seconds);
    std::printf("load average before %s, after %s\n", qPrintable(loadBefore),
                qPrintable(loadAverage()));
    std::printf("written %lld in %.2f s, read %lld in %lld reads; RX text log %lld lines, RX hex "
                "log %lld characters\n",
                static_cast<long long>(feeder.sent()), feeder.seconds(),
                static_cast<long long>(bytes), static_cast<long long>(reads),
                static_cast<long long>(textLog.lineCount()),
                static_cast<long long>(hexLog.charCount()));
    const auto report = [](const char *what, const Stretch &stretch) {
        std::printf("CPU %-30s %.3f of a core (%.2f s CPU); %lld reads, %.2f bytes a read\n", what,
                    stretch.share, stretch.cpuSeconds, static_cast<long long>(stretch.reads),
                    double(stretch.bytes) / double(qMax<qint64>(1, stretch.reads)));
    };
    report("idle, MONITOR shown:", idle);
    report("reading, MONITOR hidden:", hidden);
    report("reading, MONITOR shown:", shown);
    // Each read adds " XX XX ... " to the hex log: one blank, then three characters a byte.
    const bool allIn = bytes == feeder.sent() && hexLog.charCount() == reads + 3 * bytes;
    const bool light = shown.share < 0.05;
    std::printf("goal: every byte read and logged: %s\n", allIn ? "met" : "NOT MET");
    std::printf("goal: under 5 %% of a core with MONITOR shown: %s\n", light ? "met" : "NOT MET");
    session.serial().close();
    return allIn && light ? 0 : 1;
}
