// Find in a full log: a search that hits nothing reads every character the log keeps. The
// reference is QByteArray::indexOf over the same text held in one piece.
//
//   bench_find [--lines N] [--rounds R]      defaults: 1,048,576 lines, best of 5 rounds
//
// Goal: every search within 2x the time of the reference.

#include "logsearch.h"
#include "textlog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Runs work the given number of times and returns the fastest run in seconds, so a round slowed by
// other load does not count; with zero rounds it returns the 1e9 starting value.
double bestSeconds(int rounds, const std::function<void()> &work)
{
    double best = 1e9;
    for (int i = 0; i < rounds; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Reads the integer after a named option; a missing name, or a name with nothing after it,
    // gives the fallback, and a value that does not parse gives 0 from toInt.
    const auto option = [&](const QString &name, int fallback) {
        const qsizetype at = args.indexOf(name);
        return at >= 0 && at + 1 < args.size() ? args.at(at + 1).toInt() : fallback;
    };
    const int lines = option(QStringLiteral("--lines"), 1 << 20);
    const int rounds = option(QStringLiteral("--rounds"), 5);

    // The RX hex log of a busy UDP link: one line a datagram, now and then a serial reception.
    TextLog log;
    for (int i = 0; i < lines; ++i) {
        if (i % 16 == 15)
            log.appendText(QStringLiteral(" 4B 2D 53 65 72 69 65 73 0D 0A "));
        else
            log.appendLine(QStringLiteral("PeerIP 127.0.0.1, PeerPort 50000 recv Message : \"%1\"")
                               .arg(QStringLiteral("0100012001%1").arg(i % 256, 2, 16,
                                                                       QLatin1Char('0'))
                                        .toUpper()));
    }
    // The reference holds the same text, without times, as Latin-1 bytes in one array, so indexOf
    // scans a single contiguous buffer.
    const QByteArray whole = log.wholeText(TextLog::Times::Without).toLatin1();
    std::printf("log: %lld lines, %lld characters kept (%.1f MiB)\n",
                static_cast<long long>(log.lineCount()),
                static_cast<long long>(log.endPosition() - log.beginPosition()),
                double(whole.size()) / (1 << 20));

    struct Case
    {
        const char *text;
        Qt::CaseSensitivity sensitivity;
    };
    // Each needle must be absent from the log, so every search reads the whole text; the check
    // after the timings fails the run otherwise.
    const Case cases[] = {
        {"timeout", Qt::CaseSensitive},  {"timeout", Qt::CaseInsensitive},
        {"DEADBEEF", Qt::CaseSensitive}, {"deadbeef", Qt::CaseInsensitive},
        {"0D 0A 4B 2D 53 65 72 69 65 73 0D 0A 0D", Qt::CaseInsensitive},
        {"#", Qt::CaseSensitive},         {"z", Qt::CaseInsensitive},
    };
    std::printf("%-42s %-6s %10s %10s %10s %7s %7s\n", "text, hitting nothing", "case",
                "indexOf ms", "next ms", "count ms", "next/", "count/");
    bool met = true;
    for (const Case &c : cases) {
        const QByteArray needle(c.text);
        qsizetype found = 0;
        // indexOf gives -1 when the needle is absent.
        const double reference = bestSeconds(rounds, [&] { found = whole.indexOf(needle); });
        LogSearch search(log);
        search.setQuery(QString::fromLatin1(needle), c.sensitivity);
        qint64 next = 0;
        // Searches from the first kept position; a negative result means no hit.
        const double findNext =
            bestSeconds(rounds, [&] { next = search.findNext(log.beginPosition()); });
        qint64 hits = 0;
        // The query is cleared and set again inside each round, so every round counts from a
        // freshly set query and its time includes setQuery.
        const double count = bestSeconds(rounds, [&] {
            search.setQuery(QString(), c.sensitivity);
            search.setQuery(QString::fromLatin1(needle), c.sensitivity);
            search.countAll();
            hits = search.hitCount();
        });
        // A hit would mean the case did not scan everything, so the whole run stops with exit
        // status 1.
        if (found >= 0 || next >= 0 || hits != 0) {
            std::fprintf(stderr, "\"%s\" was found: the case must hit nothing\n", c.text);
            return 1;
        }
        // A ratio above 2 misses the goal: a 10 ms reference and a 25 ms findNext give 2.5.
        const double nextRatio = findNext / reference;
        const double countRatio = count / reference;
        met = met && nextRatio <= 2 && countRatio <= 2;
        std::printf("%-42s %-6s %10.2f %10.2f %10.2f %7.2f %7.2f\n", c.text,
                    c.sensitivity == Qt::CaseSensitive ? "match" : "any", reference * 1e3,
                    findNext * 1e3, count * 1e3, nextRatio, countRatio);
    }
    std::printf("goal: find next and the count within 2x of QByteArray::indexOf: %s\n",
                met ? "met" : "NOT MET");
    // Exit status is 0 only when every case met both ratios.
    return met ? 0 : 1;
}
