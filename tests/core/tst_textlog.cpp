/*
 * Checks how TextLog splits appended text into lines, keeps their text and times, trims the oldest
 * and gives its text back. appendText chunks break at CR, LF or CR LF, even when the pair is split
 * across chunks. appendLine always gives a closed line of its own. Each closed line's end takes
 * one position and reads as '\n' through text(); charCount leaves line ends out. Limits drop the
 * oldest lines or text, and a clock set by setClock stamps each line when it begins.
 */
#include "textlog.h"

#include <QDateTime>
#include <QSignalSpy>
#include <QTest>

class tst_TextLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void receivedText_data();
    void receivedText();
    void linesOfTheirOwn();
    void keepsAnyTextExactly();
    void oneBytePerCharacter();
    void dropsOldestBeyondLimits_data();
    void dropsOldestBeyondLimits();
    void timesOfLines();
    void wholeText_data();
    void wholeText();
};

void tst_TextLog::receivedText_data()
{
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("lastOpen");

    QTest::newRow("CR LF in one chunk") << QStringList{"AB\r\n"} << QStringList{"AB"} << false;
    // A CR at the end of a chunk already ends the line; the LF opening the next chunk completes
    // that pair rather than making an empty line.
    QTest::newRow("CR LF split across chunks")
        << QStringList{"AB\r", "\nCD"} << QStringList{"AB", "CD"} << true;
    QTest::newRow("CR then text") << QStringList{"A\r", "B"} << QStringList{"A", "B"} << true;
    QTest::newRow("lone CR") << QStringList{"A\rB"} << QStringList{"A", "B"} << true;
    QTest::newRow("lone LF") << QStringList{"A\nB"} << QStringList{"A", "B"} << true;
    // Only CR LF is one break; LF then CR gives an empty line between "A" and "B".
    QTest::newRow("LF CR is two breaks")
        << QStringList{"A\n\rB"} << QStringList{"A", "", "B"} << true;
    QTest::newRow("chunks run on")
        << QStringList{" 01 02 ", " 03 "} << QStringList{" 01 02  03 "} << true;
    // The explicit lengths 4 and 5 keep the zero bytes inside the strings.
    QTest::newRow("zero bytes kept")
        << QStringList{QString::fromLatin1("A\0B\x01", 4), QString(QChar(0))}
        << QStringList{QString::fromLatin1("A\0B\x01\0", 5)} << true;
    // Two CR LF pairs give two closed empty lines, with no open line after them.
    QTest::newRow("only line breaks") << QStringList{"\r\n\r\n"} << QStringList{"", ""} << false;
}

void tst_TextLog::receivedText()
{
    QFETCH(QStringList, chunks);
    QFETCH(QStringList, lines);
    QFETCH(bool, lastOpen);

    TextLog log;
    QSignalSpy appended(&log, &TextLog::appended);
    for (const QString &chunk : chunks)
        log.appendText(chunk);
    QCOMPARE(log.lines(), lines);
    QCOMPARE(log.lineCount(), lines.size());
    QCOMPARE(log.lastLineOpen(), lastOpen);
    // appended fires once per appendText call, however many breaks a chunk holds.
    QCOMPARE(appended.count(), chunks.size());
}

void tst_TextLog::linesOfTheirOwn()
{
    TextLog log;
    log.appendText(QStringLiteral(" 01 02 "));
    log.appendLine(QStringLiteral("PeerIP 127.0.0.1 Error Message : \"x\""));
    log.appendText(QStringLiteral(" 03 "));
    log.appendLine(QStringLiteral("CH Select    : 01 00 01 20 04 04"));
    // The "\n" given by appendLine stays that line's text, not a break.
    log.appendLine(QStringLiteral("\n")); // the separator line, kept as given
    log.appendText(QStringLiteral("\r"));
    log.appendLine(QStringLiteral("after"));
    // The CR above closed an empty line of its own and "after" followed as a whole line, so this
    // LF is not paired with that CR and makes one more empty line.
    log.appendText(QStringLiteral("\n")); // the CR before belonged to a line of its own
    QCOMPARE(log.lines(), (QStringList{" 01 02 ", "PeerIP 127.0.0.1 Error Message : \"x\"", " 03 ",
                                       "CH Select    : 01 00 01 20 04 04", "\n", "", "after", ""}));
    QVERIFY(!log.lastLineOpen());
}

void tst_TextLog::keepsAnyTextExactly()
{
    TextLog log;
    QString runOn;
    // 30,000 chunks of 4 characters run on into one line of 120,000 characters until appendLine
    // closes it.
    for (int i = 0; i < 30'000; ++i) {
        const QString chunk = QStringLiteral(" %1 ").arg(i % 256, 2, 16, QLatin1Char('0'));
        runOn += chunk;
        log.appendText(chunk);
    }
    // Beyond Latin-1: a surrogate pair, Greek, and a Latin-1 byte next to them.
    const QString wide = QString::fromUtf8("\xF0\x9F\x92\xA1 \xCE\xA9\xC3\xBF").repeated(3);
    log.appendLine(wide);
    log.appendLine(QString());
    log.appendText(QStringLiteral("tail"));

    const QStringList lines{runOn, wide, QString(), QStringLiteral("tail")};
    QCOMPARE(log.lines(), lines);
    // charCount counts line text only: runOn, wide, the empty line and 4 for "tail".
    QCOMPARE(log.charCount(), runOn.size() + wide.size() + 4);
    // Each closed line's end has a position of its own, and reads as a line feed.
    QCOMPARE(log.endPosition() - log.beginPosition(), log.charCount() + 3);
    QCOMPARE(log.text(log.beginPosition(), log.endPosition()), lines.join(u'\n'));
    for (qsizetype line = 0; line < log.lineCount(); ++line) {
        QCOMPARE(log.lineAt(log.lineStart(line)), line);
        QCOMPARE(log.lineAt(log.lineEnd(line)), line);
        QCOMPARE(log.lineClosed(line), line < 3);
    }
}

void tst_TextLog::oneBytePerCharacter()
{
    // Short lines, as a flood of datagrams leaves them: no allocation of their own, only
    // where each starts (4 bytes) and when it arrived (8 bytes).
    TextLog log;
    const QString line = QStringLiteral("PeerIP 127.0.0.1, PeerPort 50000 recv Message : \"%1\"");
    // Each line is the template with 18 hex digits.
    for (int i = 0; i < 100'000; ++i)
        log.appendLine(line.arg(i, 18, 16, QLatin1Char('0')));
    const qsizetype text = log.charCount() + log.lineCount(); // the line ends included
    // The bound is one byte per character and per line end, 12 bytes per line, and 64 KiB in all;
    // with 100,000 lines the per-line part alone is 1.2 MB.
    QVERIFY2(log.storageBytes() <= text + log.lineCount() * (4 + 8) + 64 * 1024,
             qPrintable(QString::number(log.storageBytes())));
}

void tst_TextLog::dropsOldestBeyondLimits_data()
{
    QTest::addColumn<qsizetype>("maxLines");
    QTest::addColumn<qsizetype>("maxChars");
    QTest::addColumn<int>("appends");
    QTest::addColumn<bool>("runOn");

    QTest::newRow("line limit") << qsizetype(3) << qsizetype(1'000'000) << 10 << false;
    QTest::newRow("char limit") << qsizetype(1'000) << qsizetype(2'000) << 500 << false;
    // 1,000 appends of 9 characters make one 9,000-character line, far over the 2,000 limit.
    QTest::newRow("char limit, one run-on line")
        << qsizetype(1'000) << qsizetype(2'000) << 1'000 << true;
}

void tst_TextLog::dropsOldestBeyondLimits()
{
    QFETCH(qsizetype, maxLines);
    QFETCH(qsizetype, maxChars);
    QFETCH(int, appends);
    QFETCH(bool, runOn);

    TextLog::Limits limits;
    limits.maxLines = maxLines;
    limits.maxChars = maxChars;
    TextLog log(limits);
    QSignalSpy dropped(&log, &TextLog::frontDropped);
    QStringList all;
    for (int i = 0; i < appends; ++i) {
        const QString text = QStringLiteral("line %1").arg(i, 4, 10, QLatin1Char('0'));
        if (runOn)
            log.appendText(text);
        else
            log.appendLine(text);
        all.append(text);
    }

    QVERIFY(log.lineCount() <= maxLines);
    QVERIFY(log.charCount() <= maxChars);
    // Short lines go whole; a long one loses its oldest text up to a blank.
    const qsizetype slack = runOn ? 16 : 9;
    // Either the character budget is nearly full or the line limit was reached, as in the "line
    // limit" row with 3 lines.
    QVERIFY(log.charCount() > maxChars - slack || log.lineCount() == maxLines);
    QVERIFY(dropped.count() > 0);

    // What is left is the newest text, whole.
    qsizetype chars = 0;
    for (const QString &line : log.lines())
        chars += line.size();
    QCOMPARE(chars, log.charCount());
    const QString kept = log.lines().join(u'|');
    // Separate lines are joined with '|' to match kept, but run-on appends make one line and are
    // joined with nothing; kept must be the tail of that.
    const QString newest = all.join(runOn ? QString() : QStringLiteral("|"));
    QVERIFY(newest.endsWith(kept));
    if (!runOn)
        QCOMPARE(log.lines().first(), all.at(appends - log.lineCount()));
}

namespace {

qint64 at(int hour, int minute, int second, int ms)
{
    return QDateTime(QDate(2024, 3, 1), QTime(hour, minute, second, ms)).toMSecsSinceEpoch();
}

} // namespace

void tst_TextLog::timesOfLines()
{
    TextLog::Limits limits;
    limits.maxLines = 3;
    TextLog log(limits);
    qint64 now = at(9, 0, 0, 0);
    // The lambda reads now by reference, so each change of now becomes the time of the next line
    // that begins.
    log.setClock([&now] { return now; });

    log.appendText(QStringLiteral(" 01 02 ")); // a line begins: its time is now
    now = at(9, 0, 1, 5);
    log.appendText(QStringLiteral(" 03 \r\n")); // runs on: the line keeps its time
    now = at(9, 0, 2, 10);
    log.appendLine(QStringLiteral("CH Select    : 01 00 01 20 04 04"));
    now = at(9, 0, 3, 20);
    log.appendText(QStringLiteral("\n")); // an empty line has a time too
    QCOMPARE(log.lineCount(), 3);
    QCOMPARE(log.lineTime(0), at(9, 0, 0, 0));
    QCOMPARE(log.lineTime(1), at(9, 0, 2, 10));
    QCOMPARE(log.lineTime(2), at(9, 0, 3, 20));

    // The oldest line goes with its time.
    now = at(23, 59, 59, 999);
    log.appendLine(QStringLiteral("last"));
    QCOMPARE(log.lineCount(), 3);
    QCOMPARE(log.lineTime(0), at(9, 0, 2, 10));
    QCOMPARE(log.lineTime(2), at(23, 59, 59, 999));
    QCOMPARE(TextLog::timeText(log.lineTime(2)), QStringLiteral("23:59:59.999"));
    // Hours, minutes and seconds take two digits and milliseconds three: 7 ms gives ".007".
    QCOMPARE(TextLog::timeText(at(0, 0, 0, 7)), QStringLiteral("00:00:00.007"));

    log.clear();
    now = at(12, 0, 0, 0);
    log.appendLine(QStringLiteral("again"));
    QCOMPARE(log.lineCount(), 1);
    // clear leaves no old line behind; the new line takes the clock's time.
    QCOMPARE(log.lineTime(0), at(12, 0, 0, 0));
}

void tst_TextLog::wholeText_data()
{
    QTest::addColumn<QStringList>("lines"); // appendLine; a "+" first means appendText
    QTest::addColumn<QString>("without");
    QTest::addColumn<QString>("with");

    QTest::newRow("empty log") << QStringList() << QString() << QString();
    // The separator line "\n" shows as one empty line, not two line breaks, in both texts.
    QTest::newRow("TX log with its separator line, one empty line as shown")
        << QStringList{"CH Select    : 01 00 01 20 04 04", "\n"}
        << "CH Select    : 01 00 01 20 04 04\n\n"
        << "10:00:00.000 CH Select    : 01 00 01 20 04 04\n10:00:01.000 \n";
    QTest::newRow("open last line has no line end")
        << QStringList{"+ 01 02 ", "+ 03 "} << " 01 02  03 "
        << "10:00:00.000  01 02  03 ";
    // Control bytes, Latin-1 bytes and the CR LF stay as received; "B" gets the second clock
    // reading.
    QTest::newRow("control and Latin-1 bytes as received")
        << QStringList{QStringLiteral("+A\x00\xE9\r\nB")} << QStringLiteral("A\x00\xE9\r\nB")
        << QStringLiteral("10:00:00.000 A\x00\xE9\r\n10:00:01.000 B");
    QTest::newRow("CR LF, lone CR and LF as received")
        << QStringList{"+first line\r\nsecond\rthird\n"} << "first line\r\nsecond\rthird\n"
        << "10:00:00.000 first line\r\n10:00:01.000 second\r10:00:02.000 third\n";
    // The split CR LF is written as one pair; the last lone CR closes an empty line timed
    // 10:00:02.
    QTest::newRow("CR LF split across receptions")
        << QStringList{"+AB\r", "+\nCD\r", "+\r"} << "AB\r\nCD\r\r"
        << "10:00:00.000 AB\r\n10:00:01.000 CD\r10:00:02.000 \r";
    // The whole line closes " 01 " with a line feed, and the CR LF inside it is gone from its
    // text: "a\r\nb" becomes "ab".
    QTest::newRow("a line given whole closes run-on text with a line feed")
        << QStringList{"+ 01 ", "PeerIP 127.0.0.1 Error Message : \"a\r\nb\""}
        << " 01 \nPeerIP 127.0.0.1 Error Message : \"ab\"\n"
        << "10:00:00.000  01 \n10:00:01.000 PeerIP 127.0.0.1 Error Message : \"ab\"\n";
}

void tst_TextLog::wholeText()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, without);
    QFETCH(QString, with);

    TextLog log;
    int second = 0;
    // Each clock reading moves on one second from 10:00:00.
    log.setClock([&second] { return at(10, 0, second++, 0); });
    for (const QString &line : lines) {
        if (line.startsWith(u'+'))
            log.appendText(line.mid(1));
        else
            log.appendLine(line);
    }
    QCOMPARE(log.wholeText(TextLog::Times::Without), without);
    QCOMPARE(log.wholeText(TextLog::Times::With), with);

    // From any position on, the rest of the same text: what a file that follows the log
    // gets, piece by piece.
    for (qint64 from = log.beginPosition(); from < log.endPosition(); ++from) {
        // For every position, the text from there on must be the tail of the whole text with
        // times, so a file that follows the log can resume anywhere.
        const QString rest = log.fileText(from, TextLog::Times::With);
        QVERIFY2(with.endsWith(rest), qPrintable(QString::number(from)));
    }
    // Line ends are counted apart from the lines' text.
    qsizetype chars = 0;
    for (const QString &line : log.lines())
        chars += line.size();
    QCOMPARE(log.charCount(), chars);
}

QTEST_GUILESS_MAIN(tst_TextLog)
#include "tst_textlog.moc"
