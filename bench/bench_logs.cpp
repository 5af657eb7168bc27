// Cost of one append to each MONITOR log as the log grows, through the real window
// (log model and its box, offscreen). Prints one row per log and size, and for each log the
// ratio of the cost at its largest size to the cost at its smallest.
//
//   bench_logs [--quick]      --quick stops at a tenth of the sizes (a smoke run)
//   bench_logs --memory       fills all three logs until they drop their oldest text, and
//                             prints the memory each one added (goal: under 300 MiB in all)

#include "benchsupport.h"
#include "hex.h"
#include "recorders.h"
#include "session.h"
#include "textlog.h"
#include "tform2.h"
#include "udplink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

struct LogCase
{
    const char *name;
    const char *unit;
    std::vector<qsizetype> sizes;
    TextLog *log;
    std::function<void(int)> append;

    qsizetype size() const { return unit[0] == 'l' ? log->lineCount() : log->charCount(); }
    void clear() const { log->clear(); }
};

struct Cost
{
    double appendUs;  // model and box, no event loop
    double repaintUs; // the same, each append followed by a pass of the event loop (the box
                      // repaints when a frame is due)
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void fillTo(const LogCase &log, qsizetype target, int &counter)
{
    while (log.size() < target) {
        log.append(counter++);
        if (counter % 4096 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

// Full: from here on every append drops the oldest text as well.
void fillUntilFull(const LogCase &log, int &counter)
{
    bool full = false;
    const auto connection = QObject::connect(log.log, &TextLog::frontDropped, [&] { full = true; });
    while (!full) {
        log.append(counter++);
        if (counter % 4096 == 0)
            QCoreApplication::processEvents();
    }
    QObject::disconnect(connection);
    QCoreApplication::processEvents();
}

// All three logs full, one after the other, each with its usual kind of text.
int measureMemory(const std::vector<LogCase> &logs)
{
    std::printf("Memory added by full logs (resident set, MiB)\n");
    const double start = residentMiB();
    double before = start;
    int counter = 0;
    for (const LogCase &log : logs) {
        fillUntilFull(log, counter);
        const double after = residentMiB();
        std::printf("%-36s %9lld lines %11lld characters   added %6.0f MiB (store %.0f MiB)\n",
                    log.name, static_cast<long long>(log.log->lineCount()),
                    static_cast<long long>(log.log->charCount()), after - before,
                    double(log.log->storageBytes()) / (1024 * 1024));
        std::fflush(stdout);
        before = after;
    }
    const double total = before - start;
    std::printf("all three full: added %.0f MiB, resident %.0f MiB\n", total, before);
    std::printf("goal: all three logs full under 300 MiB: %s\n", total < 300 ? "met" : "NOT MET");
    return total < 300 ? 0 : 1;
}

Cost measure(const LogCase &log, qsizetype target, int &counter)
{
    constexpr int Batch = 500;
    constexpr int Repeats = 5;
    std::vector<double> plain, repainted;
    QElapsedTimer timer;
    for (int r = 0; r < Repeats; ++r) {
        if (log.size() > target + target / 2) {
            log.clear();
            QCoreApplication::processEvents();
        }
        fillTo(log, target, counter);
        timer.start();
        for (int i = 0; i < Batch; ++i)
            log.append(counter++);
        plain.push_back(double(timer.nsecsElapsed()) / Batch / 1000.0);
        QCoreApplication::processEvents();

        if (log.size() > target + target / 2) {
            log.clear();
            fillTo(log, target, counter);
        }
        timer.start();
        for (int i = 0; i < Batch; ++i) {
            log.append(counter++);
            QCoreApplication::processEvents();
        }
        repainted.push_back(double(timer.nsecsElapsed()) / Batch / 1000.0);
    }
    return {median(plain), median(repainted)};
}

QByteArray sequenceBytes(int n, int length)
{
    QByteArray bytes(length, '\0');
    for (int i = 0; i < length; ++i)
        bytes[i] = char((n >> (8 * (i % 4))) + i);
    return bytes;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));

    RecordingMessages messages;
    Session session(messages);
    TextLog &txLog = session.txLog();
    TForm2 monitor(session);
    monitor.show();
    QCoreApplication::processEvents();

    const std::vector<qsizetype> lineSizes =
        quick ? std::vector<qsizetype>{100, 1'000, 10'000, 100'000}
              : std::vector<qsizetype>{1'000, 10'000, 100'000, 1'000'000};
    const std::vector<qsizetype> byteSizes =
        quick ? std::vector<qsizetype>{1'000, 10'000, 100'000, 1'000'000}
              : std::vector<qsizetype>{1'000, 100'000, 1'000'000, 10'000'000};
    const QString labels[3] = {QStringLiteral("CH Select    : "), QStringLiteral("Bright Value : "),
                               QStringLiteral("COMFORM : ")};

    std::vector<LogCase> cases;
    cases.push_back({"TX log (Memo1), sent frames", "lines", lineSizes, &txLog, [&](int n) {
                         if (n % 3 == 2)
                             txLog.appendLine(QStringLiteral("\n"));
                         else
                             txLog.appendLine(labels[n % 3] + protocol::hexRendering(sequenceBytes(n, 6)));
                     }});
    cases.push_back(
        {"RX hex log (Memo2), UDP lines", "lines", lineSizes, &session.rxHexLog(), [&](int n) {
             Q_EMIT session.udp().datagramReceived(sequenceBytes(n, 6), QStringLiteral("127.0.0.1"),
                                                   50000);
         }});
    cases.push_back(
        {"RX text log (Memo4), serial text", "lines", lineSizes, &session.rxTextLog(), [&](int n) {
             // a line of received text in two receives, with a zero byte in it
             QByteArray bytes = "T=" + QByteArray::number(n) + '\0' + "OK";
             if (n % 2)
                 bytes = "  " + QByteArray::number(n) + "\r\n";
             session.rxTextLog().appendText(QString::fromLatin1(bytes));
         }});
    cases.push_back(
        {"RX hex log (Memo2), serial run-on", "bytes", byteSizes, &session.rxHexLog(),
         [&](int n) { session.rxHexLog().appendText(protocol::receiveChunkText(sequenceBytes(n, 8))); }});

    if (app.arguments().contains(QStringLiteral("--memory")))
        return measureMemory({cases.begin(), cases.begin() + 3});

    std::printf("Cost of one append, median of 5 batches of 500 (microseconds)\n");
    std::printf("%-36s %12s %10s %16s %9s\n", "log", "holds", "append", "append+loop", "RSS MiB");
    int counter = 0;
    for (const LogCase &log : cases) {
        std::vector<Cost> costs;
        for (qsizetype size : log.sizes) {
            const Cost cost = measure(log, size, counter);
            costs.push_back(cost);
            std::printf("%-36s %8lld %-5s %10.2f %16.2f %9.0f\n", log.name,
                        static_cast<long long>(size), log.unit, cost.appendUs, cost.repaintUs,
                        residentMiB());
            std::fflush(stdout);
        }
        std::printf("%-36s ratio largest/smallest: append %.2f, append+loop %.2f\n", log.name,
                    costs.back().appendUs / costs.front().appendUs,
                    costs.back().repaintUs / costs.front().repaintUs);
        if (!quick) {
            fillUntilFull(log, counter);
            const Cost cost = measure(log, log.size(), counter);
            std::printf(
                "%-36s %8lld %-5s %10.2f %16.2f %9.0f  (full: oldest dropped on each append)\n",
                log.name, static_cast<long long>(log.size()), log.unit, cost.appendUs,
                cost.repaintUs, residentMiB());
        }
        std::printf("\n");
        log.clear();
        QCoreApplication::processEvents();
    }
    return 0;
}
