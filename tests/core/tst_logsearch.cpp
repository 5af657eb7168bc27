/*
 * Checks LogSearch against a plain QString search over the same TextLog text. everyHit builds the
 * reference list of hit positions, and fill packs a log with hex lines, message lines, run-on text
 * and letters beyond Latin-1. findsWhatTextFinds compares every way of asking for hits with that
 * list. nextAndPreviousGoRound checks wrap-around and no-match on a three-line log.
 * countFollowsTheLog leaves counting to the event loop while the log grows and drops its oldest
 * text.
 */
#include "logsearch.h"
#include "textlog.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Every position where the text matches, overlapping ones too, as QString sees it.
std::vector<qint64> everyHit(const TextLog &log, const QString &text, Qt::CaseSensitivity cs)
{
    // Log positions start at beginPosition, not at 0, so each index into whole is shifted by it.
    const QString whole = log.text(log.beginPosition(), log.endPosition());
    std::vector<qint64> hits;
    // Searching again from i + 1, not from past the match, keeps overlapping hits: in "AAA" the
    // text "AA" is found at 0 and at 1.
    for (qsizetype i = whole.indexOf(text, 0, cs); i >= 0; i = whole.indexOf(text, i + 1, cs))
        hits.push_back(log.beginPosition() + i);
    return hits;
}

// Lines as the hex log and the TX log hold them, long enough to fill several blocks, with
// a few words in either case and beyond Latin-1 between them.
void fill(TextLog &log, int lines)
{
    // Five kinds of line in turn, by i % 5; case 1 leaves its text open, so the appendLine after
    // it closes it.
    for (int i = 0; i < lines; ++i) {
        switch (i % 5) {
        case 0:
            // Byte i % 256 as two upper-case hex digits: i = 10 gives "0A".
            log.appendLine(QStringLiteral("CH Select    : 01 00 01 20 %1 04").arg(i % 256, 2, 16,
                                                                                   QLatin1Char('0'))
                               .toUpper());
            break;
        case 1:
            log.appendText(QStringLiteral(" 0D 0A 4B %1 ").arg(i % 97));
            break;
        case 2:
            log.appendLine(QStringLiteral("PeerIP 127.0.0.1 Error Message : \"Überlauf %1 Ω\"")
                               .arg(i));
            break;
        case 3:
            // The CR LF closes the line, and text() gives each line end as one '\n', so the
            // "ok\r\n" row expects no hit at all.
            log.appendText(QString::fromLatin1("K-Series ok \xE9t\xC9 ?\r\n"));
            break;
        default:
            // i * 7919 in upper-case hex, nine times over, makes a long line: i = 4 gives 31676,
            // that is "7BBC" nine times.
            log.appendLine(QStringLiteral("PeerIP 127.0.0.1, PeerPort 50000 recv Message : "
                                          "\"%1\"")
                               .arg(QString::number(i * 7919, 16).toUpper().repeated(9)));
        }
    }
}

} // namespace

class tst_LogSearch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void findsWhatTextFinds_data();
    void findsWhatTextFinds();
    void nextAndPreviousGoRound();
    void countFollowsTheLog_data();
    void countFollowsTheLog();
};

void tst_LogSearch::findsWhatTextFinds_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("matchCase");

    QTest::newRow("hex bytes") << "0A 4B" << true;
    QTest::newRow("hex bytes, either case") << "0a 4b" << false;
    QTest::newRow("one character") << "K" << true;
    QTest::newRow("one letter, either case") << "k" << false;
    // fill writes "Select", so this row expects no hit; the next finds one on every case-0 line.
    QTest::newRow("word, wrong case") << "select" << true;
    QTest::newRow("word, either case") << "select" << false;
    QTest::newRow("Latin-1 letters, either case") << QString::fromLatin1("\xC9T\xE9") << false;
    QTest::newRow("beyond Latin-1") << QStringLiteral("Überlauf 3") << true;
    QTest::newRow("beyond Latin-1, either case") << QStringLiteral("ω\"") << false;
    QTest::newRow("a question mark is itself only") << QStringLiteral(" ?") << true;
    QTest::newRow("line end inside: never") << "ok\r\n" << true;
    QTest::newRow("long, across blocks") << "7CC7BB3D8C6D67CC7BB3D8C6D6" << true;
    QTest::newRow("nowhere") << "not there" << false;
}

// Every hit in a log of many blocks, the ones across two blocks too, against QString.
void tst_LogSearch::findsWhatTextFinds()
{
    QFETCH(QString, text);
    QFETCH(bool, matchCase);
    const auto cs = matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;

    TextLog log;
    fill(log, 12'000);
    // Asserts the log spans more than six times 64 Ki positions, so hits can fall across the
    // blocks the test comment speaks of.
    QVERIFY(log.endPosition() > 6 * 64 * 1024);
    LogSearch search(log);
    search.setQuery(text, cs);
    const std::vector<qint64> expected = everyHit(log, text, cs);

    QCOMPARE(search.hitsIn(log.beginPosition(), log.endPosition(), 1 << 30), expected);
    search.countAll();
    QCOMPARE(search.hitCount(), qint64(expected.size()));
    // Hit by hit, forward and back.
    std::vector<qint64> forward, backward;
    // findNext wraps to the top past the last hit, so the loop stops at -1 or at the first
    // position not above the last one, collecting each hit once in order.
    for (qint64 at = search.findNext(0); at >= 0 && (forward.empty() || at > forward.back());
         at = search.findNext(at + 1))
        forward.push_back(at);
    QCOMPARE(forward, expected);
    // findPrevious(at) gives the last hit before at, so feeding it its own result walks backwards;
    // the loop ends on -1 or on the wrap back to the end.
    for (qint64 at = search.findPrevious(log.endPosition());
         at >= 0 && (backward.empty() || at < backward.back()); at = search.findPrevious(at))
        backward.push_back(at);
    std::reverse(backward.begin(), backward.end());
    QCOMPARE(backward, expected);
    if (!expected.empty()) {
        // The hit at index size / 2 has exactly size / 2 hits before it: with 7 hits the fourth
        // has 3.
        const qint64 middle = expected[expected.size() / 2];
        QCOMPARE(search.hitsBefore(middle), qint64(expected.size() / 2));
    }
}

void tst_LogSearch::nextAndPreviousGoRound()
{
    TextLog log;
    log.appendLine(QStringLiteral("alpha"));
    log.appendLine(QStringLiteral("beta alpha"));
    log.appendLine(QStringLiteral("gamma"));
    LogSearch search(log);
    search.setQuery(QStringLiteral("ALPHA"), Qt::CaseInsensitive);
    // Lines join with one position per line end: "alpha" is at 0, "beta " at 6 and the second
    // "alpha" at 11.
    QCOMPARE(search.findNext(0), 0);
    QCOMPARE(search.findNext(1), 11);
    QCOMPARE(search.findNext(12), 0); // past the end: from the top
    // Only hits strictly before 11 count, so the hit at 11 itself is skipped.
    QCOMPARE(search.findPrevious(11), 0);
    QCOMPARE(search.findPrevious(0), 11); // before the top: from the end

    search.setQuery(QStringLiteral("ALPHA"), Qt::CaseSensitive);
    // With nothing to find, both directions give -1 rather than wrapping for ever.
    QCOMPARE(search.findNext(0), -1);
    QCOMPARE(search.findPrevious(log.endPosition()), -1);
    search.setQuery(QString(), Qt::CaseSensitive);
    QCOMPARE(search.findNext(0), -1);
}

void tst_LogSearch::countFollowsTheLog_data()
{
    QTest::addColumn<qsizetype>("maxLines");
    QTest::addColumn<qsizetype>("maxChars");

    QTest::newRow("nothing dropped") << qsizetype(1 << 20) << qsizetype(64 << 20);
    // 300 lines plus four rounds of 400 go well past 700 lines.
    QTest::newRow("oldest lines dropped") << qsizetype(700) << qsizetype(64 << 20);
    QTest::newRow("oldest text dropped, part of a line too") << qsizetype(1 << 20) << qsizetype(20'000);
}

// As text arrives and the oldest goes, the count, left to the event loop, is that of what
// the log holds.
void tst_LogSearch::countFollowsTheLog()
{
    QFETCH(qsizetype, maxLines);
    QFETCH(qsizetype, maxChars);
    TextLog::Limits limits;
    limits.maxLines = maxLines;
    limits.maxChars = maxChars;
    TextLog log(limits);
    fill(log, 300);
    LogSearch search(log);
    QSignalSpy changed(&search, &LogSearch::countChanged);
    search.setQuery(QStringLiteral("0a"), Qt::CaseInsensitive);
    QTRY_VERIFY(search.counted());
    QCOMPARE(search.hitCount(), qint64(everyHit(log, search.text(), Qt::CaseInsensitive).size()));

    for (int round = 0; round < 4; ++round) {
        fill(log, 400);
        // fill(400) ends on an appendLine, so " 0" opens a new line; the "A " below makes it " 0A
        // ", exactly one more hit.
        log.appendText(QStringLiteral(" 0")); // half a hit: it counts once whole
        QTRY_VERIFY(search.counted());
        const std::vector<qint64> expected = everyHit(log, search.text(), Qt::CaseInsensitive);
        QCOMPARE(search.hitCount(), qint64(expected.size()));
        // Hit positions keep their values while the oldest text goes, so hitsBefore still matches
        // the reference.
        QCOMPARE(search.hitsBefore(expected[expected.size() / 3]), qint64(expected.size() / 3));
        log.appendText(QStringLiteral("A "));
        QTRY_COMPARE(search.hitCount(), qint64(expected.size() + 1));
    }
    QVERIFY(changed.count() > 0);
    log.clear();
    // Checked at once, not with QTRY: clearing the log empties the count without waiting for the
    // event loop.
    QCOMPARE(search.hitCount(), 0);
    log.appendLine(QStringLiteral("0A"));
    QTRY_COMPARE(search.hitCount(), 1);
}

QTEST_GUILESS_MAIN(tst_LogSearch)
#include "tst_logsearch.moc"
