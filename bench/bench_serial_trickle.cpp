// A serial trickle into the real main window: 1920 bytes a second (19200 baud), written one
// byte at a time into a pseudo-terminal by a feeder process.
//
//   bench_serial_trickle [--rate N] [--seconds S]      defaults: 1920 bytes a second, 10 s
//
// The floor is bench_trickle_floor, a C program that reads the same trickle from a
// pseudo-terminal of its own the cheapest way a reception can be shown at once: it waits for
// a byte, gathers for 10 ms and reads. Beside it, bench_trickle_floor_qt reads a trickle of its
// own the same way on a Qt event loop, and does nothing else: what the loop itself costs. For
// S seconds each, the program with MONITOR hidden (the reading alone), then with MONITOR
// shown, each with both floors reading over the same S seconds; each figure is the process's
// CPU time, and the ratio is to the C floor's beside it. With MONITOR shown, the
// time from a reception to the paint of the RX text log that shows it is taken too.
// Goals: shown within 2x of the floor, hidden within 1.5x, new text on screen within 100 ms.

#include "session.h"
#include "benchsupport.h"
#include "formdriver.h"
#include "recorders.h"
#include "seriallink.h"
#include "textlog.h"
#include "tform1.h"
#include "tform2.h"

#include <QThread>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QPushButton>
#include <QRegularExpression>
#include <cstdio>
#include <vector>

namespace {

struct Floor
{
    double cpuSeconds = -1;
    qint64 bytes = 0;
    qint64 reads = 0;
};

// The C floor for `seconds`, on a feeder of its own, run beside a stretch of the program so
// that both see the same machine: on a busy machine the floor's own CPU time varies threefold
// from one ten seconds to the next.
class FloorRun
{
public:
    FloorRun(const QString &program, int rate, int seconds)
        : m_seconds(seconds),
          m_feeder({QStringLiteral("pty"), QString::number(rate), QString::number(seconds + 2)})
    {
        const QString path = m_feeder.readLine();
        if (path.isEmpty())
            return;
        m_floor.start(QCoreApplication::applicationDirPath() + u'/' + program,
                      {path, QString::number(seconds)});
        if (!m_floor.waitForStarted())
            return;
        QThread::msleep(100); // opened before the first byte
        m_feeder.write("go\n");
    }
    Floor finish()
    {
        m_floor.waitForFinished(m_seconds * 1000 + 10000);
        const QRegularExpressionMatch figures =
            QRegularExpression(QStringLiteral("cpu ([0-9.]+) bytes ([0-9]+) reads ([0-9]+)"))
                .match(QString::fromLatin1(m_floor.readAllStandardOutput()));
        if (!figures.hasMatch())
            return {};
        return {figures.captured(1).toDouble(), figures.captured(2).toLongLong(),
                figures.captured(3).toLongLong()};
    }

private:
    int m_seconds;
    Feeder m_feeder;
    QProcess m_floor;
};

// Runs the event loop for `ms` with one timer of its own, so that the measuring adds no
// wake-ups to what is measured.
void runFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts the time from a reception to the paint of a box after it.
class PaintLatency : public QObject
{
public:
    explicit PaintLatency(QWidget *viewport) { viewport->installEventFilter(this); }
    void received()
    {
        if (!m_waiting) {
            m_since.start();
            m_waiting = true;
        }
    }
    // A reception still waiting for its paint is dropped too: it came while the benchmark
    // held the thread up (starting the floors), which is no part of what is measured.
    void reset()
    {
        m_ms.clear();
        m_waiting = false;
    }
    std::vector<double> ms() const { return m_ms; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && m_waiting) {
            m_ms.push_back(double(m_since.nsecsElapsed()) / 1e6);
            m_waiting = false;
        }
        return false;
    }

private:
    QElapsedTimer m_since;
    bool m_waiting = false;
    std::vector<double> m_ms;
};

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
    const int rate = option(QStringLiteral("--rate"), 1920);
    const int seconds = option(QStringLiteral("--seconds"), 10);

    // Long enough for both stretches, the settling before each and the floors' start.
    constexpr int SettleMs = 1000;
    Feeder feeder({QStringLiteral("pty"), QString::number(rate),
                   QString::number(2 * seconds + 2 * SettleMs / 1000 + 4)});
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
    PaintLatency latency(control<QWidget>(monitor, QStringLiteral("Memo4"))->findChild<QWidget *>(
        QStringLiteral("qt_scrollarea_viewport")));
    QObject::connect(&session.serial(), &SerialLink::received, [&](const QByteArray &received) {
        ++reads;
        bytes += received.size();
        latency.received();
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
        runFor(ms);
        return Stretch{cpu.share(), cpu.cpuSeconds(), reads - reads0, bytes - bytes0};
    };
    // A stretch with its floor beside it. Starting the floor holds this thread up (the
    // feeder's pseudo-terminal, the floor opening it): done before the stretch and its
    // latencies count.
    const auto measureBesideFloor = [&](Floor &floor, Floor &qtFloor, PaintLatency *toReset) {
        FloorRun floorRun(QStringLiteral("bench_trickle_floor"), rate, seconds);
        FloorRun qtFloorRun(QStringLiteral("bench_trickle_floor_qt"), rate, seconds);
        if (toReset)
            toReset->reset();
        const Stretch stretch = measure(seconds * 1000);
        floor = floorRun.finish();
        qtFloor = qtFloorRun.finish();
        return stretch;
    };

    const QString loadBefore = loadAverage();
    runEventLoopFor(300);
    const Stretch idle = measure(2000);

    // First the reading alone, MONITOR hidden; then with MONITOR shown.
    monitor->close();
    feeder.write("go\n");
    runEventLoopFor(SettleMs);
    Floor hiddenFloor, shownFloor, hiddenQtFloor, shownQtFloor;
    const Stretch hidden = measureBesideFloor(hiddenFloor, hiddenQtFloor, nullptr);
    clickControl(control<QPushButton>(&form, QStringLiteral("Button5")));
    runEventLoopFor(SettleMs);
    const Stretch shown = measureBesideFloor(shownFloor, shownQtFloor, &latency);
    const std::vector<double> toScreen = latency.ms();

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
    if (hiddenFloor.cpuSeconds <= 0 || shownFloor.cpuSeconds <= 0 ||
        hiddenQtFloor.cpuSeconds <= 0 || shownQtFloor.cpuSeconds <= 0) {
        std::fprintf(stderr, "the floor gave no figures\n");
        return 1;
    }
    const auto report = [&](const char *what, const Stretch &stretch, const Floor &floor,
                            const Floor &qtFloor) {
        std::printf("CPU %-30s %.4f s; %lld reads, %.2f bytes a read\n", "  floor beside it:",
                    floor.cpuSeconds, static_cast<long long>(floor.reads),
                    double(floor.bytes) / double(qMax<qint64>(1, floor.reads)));
        std::printf("CPU %-30s %.4f s (%.2fx the floor); %lld reads, %.2f bytes a read\n",
                    "  Qt floor beside it:", qtFloor.cpuSeconds,
                    qtFloor.cpuSeconds / floor.cpuSeconds, static_cast<long long>(qtFloor.reads),
                    double(qtFloor.bytes) / double(qMax<qint64>(1, qtFloor.reads)));
        std::printf("CPU %-30s %.4f s (%.2fx the floor, %.2fx the Qt floor, %.3f of a core); "
                    "%lld reads, %.2f bytes a read\n",
                    what, stretch.cpuSeconds, stretch.cpuSeconds / floor.cpuSeconds,
                    stretch.cpuSeconds / qtFloor.cpuSeconds, stretch.share,
                    static_cast<long long>(stretch.reads),
                    double(stretch.bytes) / double(qMax<qint64>(1, stretch.reads)));
    };
    std::printf("CPU %-30s %.4f s over 2 s\n", "idle, MONITOR shown:", idle.cpuSeconds);
    report("reading, MONITOR hidden:", hidden, hiddenFloor, hiddenQtFloor);
    report("reading, MONITOR shown:", shown, shownFloor, shownQtFloor);
    const double p99 = percentile(toScreen, 0.99);
    const double worst = toScreen.empty() ? 0 : percentile(toScreen, 1.0);
    std::printf("reception to screen: %zu paints, median %.1f ms, 99th percentile %.1f ms, most "
                "%.1f ms\n",
                toScreen.size(), percentile(toScreen, 0.5), p99, worst);
    // Each read adds " XX XX ... " to the hex log: one blank, then three characters a byte.
    const bool allIn = bytes == feeder.sent() && hexLog.charCount() == reads + 3 * bytes;
    const double hiddenRatio = hidden.cpuSeconds / hiddenFloor.cpuSeconds;
    const double shownRatio = shown.cpuSeconds / shownFloor.cpuSeconds;
    const bool quick = !toScreen.empty() && worst <= 100;
    std::printf("goal: every byte read and logged: %s\n", allIn ? "met" : "NOT MET");
    std::printf("goal: hidden within 1.5x of the floor: %s\n", hiddenRatio <= 1.5 ? "met" : "NOT MET");
    std::printf("goal: shown within 2x of the floor: %s\n", shownRatio <= 2 ? "met" : "NOT MET");
    std::printf("goal: new text on screen within 100 ms: %s\n", quick ? "met" : "NOT MET");
    session.serial().close();
    return allIn && hiddenRatio <= 1.5 && shownRatio <= 2 && quick ? 0 : 1;
}
