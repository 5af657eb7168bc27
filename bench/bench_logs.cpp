// Cost of one append to each MONITOR log as the log grows, through the real window
// (log model and its box, offscreen). Prints one row per log and size, and for each log the
// ratio of the cost at its largest size to the cost at its smallest.
//
//   bench_logs [--quick]      --quick stops at a tenth of the sizes (a smoke run)
//   bench_logs --memory       fills all three logs until they drop their oldest text, and
//                             prints the memory each one added (goal: under 300 MiB in all)
//
// The yardstick is the plainest keeping of the same text: each piece the log is given,
// already as bytes, appended to one QByteArray, and the offset of each line start pushed on
// a vector, timed the same way at the same sizes. The append is printed as a ratio to it;
// with --memory, each log's memory beside its text's own bytes.

#include "benchsupport.h"
#include "hex.h"
#include "receivelines.h"
#include "recorders.h"
#include "session.h"
#include "textlog.h"
#include "tform2.h"
#include "udplink.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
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
    std::function<QByteArray(int)> text; // what append(n) gives the log, line ends included

    qsizetype size() const { return unit[0] == 'l' ? log->lineCount() : log->charCount(); }
    void clear() const { log->clear(); }
};

// The plainest keeping of a log's text: its bytes in one array, and where each line starts.
class PlainLog
{
public:
    void append(const QByteArray &piece)
    {
        const qsizetype from = m_text.size();
        m_text.append(piece);
        const char *begin = m_text.constData();
        const char *end = begin + m_text.size();
        for (const char *at = begin + from;
             (at = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)))); ++at)
            m_lineStarts.push_back(at + 1 - begin);
    }
    qsizetype size(const char *unit) const
    {
        return unit[0] == 'l' ? qsizetype(m_lineStarts.size()) : m_text.size();
    }

private:
    QByteArray m_text;
    std::vector<qsizetype> m_lineStarts{0};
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

// The plain keeping's cost of one append at the log's size, measured as measure() does.
double measurePlain(const LogCase &log, qsizetype target, int counter)
{
    constexpr int Batch = 500;
    constexpr int Repeats = 5;
    std::vector<QByteArray> pieces;
    for (int i = 0; i < Batch * Repeats; ++i)
        pieces.push_back(log.text(counter + i));
    PlainLog plain;
    while (plain.size(log.unit) < target)
        plain.append(log.text(counter++));
    std::vector<double> costs;
    QElapsedTimer timer;
    for (int r = 0; r < Repeats; ++r) {
        timer.start();
        for (int i = 0; i < Batch; ++i)
            plain.append(pieces[size_t(r * Batch + i)]);
        costs.push_back(double(timer.nsecsElapsed()) / Batch / 1000.0);
    }
    return median(costs);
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
        // One byte a character, line ends included, as the log holds it.
        const double textMiB =
            double(log.log->endPosition() - log.log->beginPosition()) / (1024 * 1024);
        std::printf("%-36s %9lld lines %11lld characters   added %6.0f MiB (store %.0f MiB); "
                    "the text's own bytes %.0f MiB, with a line offset each %.0f MiB (added "
                    "%.2fx that)\n",
                    log.name, static_cast<long long>(log.log->lineCount()),
                    static_cast<long long>(log.log->charCount()), after - before,
                    double(log.log->storageBytes()) / (1024 * 1024), textMiB,
                    textMiB + double(log.log->lineCount()) * 8 / (1024 * 1024),
                    (after - before) /
                        (textMiB + double(log.log->lineCount()) * 8 / (1024 * 1024)));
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

// A line of received text in two receives, with a zero byte in it.
QByteArray serialText(int n)
{
    if (n % 2)
        return "  " + QByteArray::number(n) + "\r\n";
    return "T=" + QByteArray::number(n) + '\0' + "OK";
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
    cases.push_back(
        {"TX log (Memo1), sent frames", "lines", lineSizes, &txLog,
         [&](int n) {
             if (n % 3 == 2)
                 txLog.appendLine(QStringLiteral("\n"));
             else
                 txLog.appendLine(labels[n % 3] + protocol::hexRendering(sequenceBytes(n, 6)));
         },
         [&](int n) {
             return n % 3 == 2
                        ? QByteArray("\n\n")
                        : (labels[n % 3] + protocol::hexRendering(sequenceBytes(n, 6))).toLatin1() +
                              '\n';
         }});
    cases.push_back({"RX hex log (Memo2), UDP lines", "lines", lineSizes, &session.rxHexLog(),
                     [&](int n) {
                         Q_EMIT session.udp().datagramReceived(sequenceBytes(n, 6),
                                                               QStringLiteral("127.0.0.1"), 50000);
                     },
                     [&](int n) {
                         return ReceiveLines::datagramLine(sequenceBytes(n, 6),
                                                           QStringLiteral("127.0.0.1"), 50000)
                                    .toLatin1() +
                                '\n';
                     }});
    cases.push_back(
        {"RX text log (Memo4), serial text", "lines", lineSizes, &session.rxTextLog(),
         [&](int n) { session.rxTextLog().appendText(QString::fromLatin1(serialText(n))); },
         serialText});
    cases.push_back(
        {"RX hex log (Memo2), serial run-on", "bytes", byteSizes, &session.rxHexLog(),
         [&](int n) {
             session.rxHexLog().appendText(protocol::receiveChunkText(sequenceBytes(n, 8)));
         },
         [](int n) { return protocol::receiveChunkText(sequenceBytes(n, 8)).toLatin1(); }});

    if (app.arguments().contains(QStringLiteral("--memory")))
        return measureMemory({cases.begin(), cases.begin() + 3});

    std::printf("Cost of one append, median of 5 batches of 500 (microseconds)\n");
    std::printf("%-36s %12s %10s %16s %9s %8s %9s\n", "log", "holds", "append", "append+loop",
                "RSS MiB", "plain", "x plain");
    int counter = 0;
    for (const LogCase &log : cases) {
        std::vector<Cost> costs;
        for (qsizetype size : log.sizes) {
            const Cost cost = measure(log, size, counter);
            costs.push_back(cost);
            const double plainUs = measurePlain(log, size, counter);
            std::printf("%-36s %8lld %-5s %10.2f %16.2f %9.0f %8.3f %9.1f\n", log.name,
                        static_cast<long long>(size), log.unit, cost.appendUs, cost.repaintUs,
                        residentMiB(), plainUs, cost.appendUs / plainUs);
            std::fflush(stdout);
        }
        std::printf("%-36s ratio largest/smallest: append %.2f, append+loop %.2f\n", log.name,
                    costs.back().appendUs / costs.front().appendUs,
                    costs.back().repaintUs / costs.front().repaintUs);
        if (!quick) {
            fillUntilFull(log, counter);
            const qsizetype fullSize = log.size();
            const Cost cost = measure(log, fullSize, counter);
            const double plainUs = measurePlain(log, fullSize, counter);
            std::printf("%-36s %8lld %-5s %10.2f %16.2f %9.0f %8.3f %9.1f  (full: oldest dropped "
                        "on each append; the plain keeping drops nothing)\n",
                        log.name, static_cast<long long>(fullSize), log.unit, cost.appendUs,
                        cost.repaintUs, residentMiB(), plainUs, cost.appendUs / plainUs);
        }
        std::printf("\n");
        log.clear();
        QCoreApplication::processEvents();
    }
    return 0;
}
