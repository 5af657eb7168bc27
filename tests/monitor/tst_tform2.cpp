/*
 * Exercises the MONITOR window (TForm2) end to end. Bytes written to a pseudo-terminal or sent as
 * loopback datagrams land in the session's TextLog objects. The tests then check them twice: as
 * stored lines, and as the rows each LogView box lays out. Bench wraps MainWindowBench and holds
 * the pty, a UDP peer socket and the monitor taken from the main form; some tests instead build a
 * bare Session and TForm2 around RecordingMessages. Other tests cover the DATA box (FileView)
 * reading the page store file after a page switch, saving logs, layout on resize, remembered
 * geometry, accessible names and script recording. QTRY_ checks are used wherever delivery or
 * painting goes through the event loop.
 */
#include "fileview.h"
#include "frames.h"
#include "hex.h"
#include "logview.h"
#include "logviewdriver.h"
#include "mainwindowbench.h"
#include "netrig.h"
#include "seriallink.h"
#include "textlog.h"
#include "tform2.h"
#include "udplink.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFile>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <memory>

namespace {

// The real main window with its links pointed at loopback and a pty.
struct Bench : MainWindowBench
{
    // The base MainWindowBench is built before any member, so form() already exists when monitor
    // is initialised here.
    Bench() : monitor(form().monitorWindow()) {}

    // Ethenet mode with 127.0.0.1 as the one target.
    void connectUdp() { MainWindowBench::connectUdp({QStringLiteral("127.0.0.1")}); }
    // Hands the test's own pty pair to the base, so the test can write to the master side as the
    // device would.
    void connectSerial() { MainWindowBench::connectSerial(pty); }

    // A datagram from a socket of the test, as a controller would answer.
    quint16 sendToProgram(const QByteArray &data)
    {
        // The peer is bound lazily, on the first call only; port 0 lets the system pick a free
        // port, which later calls then reuse.
        if (!peer.isValid())
            peer.bind(QHostAddress::LocalHost, 0);
        // The target is whatever port the session's UDP link is bound to, so the datagram reaches
        // the program under test.
        peer.writeDatagram(data, QHostAddress::LocalHost, session().udp().boundPort());
        // The returned port is what the program reports as the sender's port; tests put it into
        // the "%1" of their expected line.
        return peer.localPort();
    }

    // The name is taken as Latin-1 and looked up among the monitor's controls as a LogView.
    LogView *memo(const char *name) { return control<LogView>(monitor, QString::fromLatin1(name)); }
    FileView *dataBox() { return control<FileView>(monitor, QStringLiteral("Memo3")); }
    // Returns an empty string when the box shows no rows, so a comparison fails cleanly instead of
    // calling last() on an empty list.
    QString lastRow(const char *name)
    {
        const QStringList rows = memo(name)->visibleRows();
        return rows.isEmpty() ? QString() : rows.last();
    }

    // The master side of this pair is written by the tests to play the serial device.
    PtyPair pty;
    // Left unbound until the first sendToProgram call.
    QUdpSocket peer;
    // Set from the form in the constructor; every test reaches the MONITOR boxes through it.
    TForm2 *monitor = nullptr;
};

} // namespace

class tst_TForm2 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void serialReceiveFillsBothLogs();
    void serialReceivesRunOn();
    void serialReceiveWrapsBetweenBytes();
    void datagramGivesOneLine_data();
    void datagramGivesOneLine();
    void datagramBytesWrapWhole_data();
    void datagramBytesWrapWhole();
    void txLogCompleteWhenOpened();
    void savesWhatTheScreenShows_data();
    void savesWhatTheScreenShows();
    void clearButtonEmptiesOnlyItsLog_data();
    void clearButtonEmptiesOnlyItsLog();
    void dataBoxShowsTheStoreWhole_data();
    void dataBoxShowsTheStoreWhole();
    void dataBoxJoinsThePiecesItReads_data();
    void dataBoxJoinsThePiecesItReads();
    void dataBoxLaysOutOnlyWhatIsSeen();
    void hiddenDataBoxReadsTheStoreWhenShown();
    void resizesWithTheLogsTakingTheRoom_data();
    void resizesWithTheLogsTakingTheRoom();
    void remembersItsSizeAndPlace();
    void screenReadersReachEveryBox_data();
    void screenReadersReachEveryBox();
    void recordsWhatTheWindowSends();
    void aFailedRecordingStopsWithAMessage();
};

// A CR LF ends the text line, so lastLineOpen is false, while the hex log keeps every byte, CR and
// LF included, each written as " XX ".
void tst_TForm2::serialReceiveFillsBothLogs()
{
    Bench bench;
    bench.connectSerial();
    bench.monitor->show();
    bench.pty.writeMaster(QByteArray::fromHex("41420D0A"));
    // QTRY because the pty bytes only reach the logs once the event loop has read them.
    QTRY_COMPARE(bench.session().rxHexLog().lines(), QStringList{" 41 42 0D 0A "});
    QCOMPARE(bench.session().rxTextLog().lines(), QStringList{"AB"});
    QVERIFY(!bench.session().rxTextLog().lastLineOpen());

    // Zero bytes and other control characters are kept and shown, and cut nothing.
    bench.pty.writeMaster(QByteArray("x\0y\x1B", 4));
    QTRY_COMPARE(bench.session().rxTextLog().lines(),
                 (QStringList{"AB", QString::fromLatin1("x\0y\x1B", 4)}));
    // The stored line keeps the raw characters, but the box renders the control characters as <XX>
    // codes.
    QTRY_COMPARE(bench.memo("Memo4")->visibleRows(), (QStringList{"AB", "x<00>y<1B>"}));
    // The hex log has no line ends: the second chunk's " 78 ..." joins the first chunk's "... 0A
    // ", giving the double space between them.
    QTRY_COMPARE(bench.memo("Memo2")->visibleRows(), QStringList{" 41 42 0D 0A  78 00 79 1B "});
}

// Two writes with no line end between them must extend the same hex line and the same text line,
// not start new ones.
void tst_TForm2::serialReceivesRunOn()
{
    Bench bench;
    bench.connectSerial();
    bench.pty.writeMaster(QByteArray::fromHex("0102"));
    QTRY_COMPARE(bench.session().rxHexLog().lines(), QStringList{" 01 02 "});
    bench.pty.writeMaster(QByteArray::fromHex("03"));
    QTRY_COMPARE(bench.session().rxHexLog().lines(), QStringList{" 01 02  03 "});
    QCOMPARE(bench.session().rxTextLog().lines(), QStringList{QString::fromLatin1("\x01\x02\x03")});

    // Long after, both logs still show their ends.
    for (int i = 0; i < 300; ++i)
        bench.pty.writeMaster(QByteArray("0123456789\r\n"));
    // "last" has no line end, so it stays the open last line of the text log and must still appear
    // as the bottom row.
    bench.pty.writeMaster(QByteArray("last"));
    bench.monitor->show();
    QTRY_COMPARE(bench.lastRow("Memo4"), QStringLiteral("last"));
    // The joined visible hex rows must end with the hex of the final write.
    QVERIFY(bench.memo("Memo2")->visibleRows().join(QString()).endsWith(
        QStringLiteral(" 6C 61 73 74 ")));
}

// Sends all 256 byte values at once. This checks that the hex rows hold whole bytes and are full,
// and that text rows never split a byte's rendering.
void tst_TForm2::serialReceiveWrapsBetweenBytes()
{
    Bench bench;
    bench.connectSerial();
    bench.monitor->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench.monitor));
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    bench.pty.writeMaster(all);
    // Bytes 0x0A and 0x0D each end a line, which splits the 256 bytes into three text lines.
    QTRY_COMPARE(bench.session().rxTextLog().lineCount(), 3); // LF and CR end lines
    // Waiting until neither box has a frame pending makes visibleRows reflect the final layout and
    // not an intermediate one.
    QTRY_VERIFY(!bench.memo("Memo2")->framePending() && !bench.memo("Memo4")->framePending());

    // The hex log: rows of whole bytes, each as full as the box allows.
    LogView *hex = bench.memo("Memo2");
    const QStringList hexRows = hex->visibleRows();
    QVERIFY(hexRows.size() > 3);
    const QString hexText = bench.session().rxHexLog().lines().last();
    QVERIFY(hexText.endsWith(QStringLiteral(" FC FD FE FF ")));
    // The visible rows, joined, must be exactly the tail of the one hex line, so wrapping adds and
    // drops no characters.
    QVERIFY(hexText.endsWith(hexRows.join(QString())));
    const QFontMetricsF metrics(hex->font());
    // 8 is taken off the viewport width for the text margins, the same allowance the datagram test
    // uses.
    const qreal width = hex->viewport()->width() - 8;
    const QRegularExpression wholeBytes(QStringLiteral("^ *([0-9A-F]{2} +)*[0-9A-F]{2} *$"));
    // Every row but the last must be full: adding the next row's first two characters would pass
    // the width, so no further byte could have fitted.
    for (qsizetype i = 0; i + 1 < hexRows.size(); ++i) {
        QVERIFY2(wholeBytes.match(hexRows[i]).hasMatch(), qPrintable(hexRows[i]));
        QVERIFY2(metrics.horizontalAdvance(hexRows[i] + hexRows[i + 1].left(2)) > width,
                 qPrintable(hexRows[i]));
    }

    // The text log: every byte apart, rows ending only between bytes.
    QStringList units; // what each byte shows as; LF and CR end lines instead
    // Collects every offset at which one byte's rendering ends in the concatenated text. It starts
    // at 0; if byte 0 shows as "<00>", the next offset is 4.
    QSet<qsizetype> betweenBytes{0};
    qsizetype length = 0;
    for (int i = 0; i < 256; ++i) {
        if (i == '\n' || i == '\r')
            continue;
        units.append(LogView::shownText(QString(QChar(char16_t(i)))));
        betweenBytes.insert(length += units.last().size());
    }
    // Confirms that the C0 controls, DEL and the 0x80–0x9F range each render as a code rather than
    // as a raw character.
    for (const char *code : {"<00>", "<01>", "<1F>", "<7F>", "<80>", "<9F>"})
        QVERIFY2(units.contains(QLatin1String(code)), code);
    const QStringList textRows = bench.memo("Memo4")->visibleRows();
    QCOMPARE(textRows.join(QString()), units.join(QString()));
    qsizetype rowEnd = 0;
    // Each row's running end offset must fall on a byte boundary, so a code such as "<1B>" is
    // never cut across two rows.
    for (const QString &row : textRows)
        QVERIFY2(betweenBytes.contains(rowEnd += row.size()), qPrintable(row));
}

// The line column carries "%1" where the sender's port goes; rows without it expect no port.
void tst_TForm2::datagramGivesOneLine_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("line"); // %1: the sender's port

    QTest::newRow("CH3 select") << QByteArray::fromHex("010001200104")
                                << "PeerIP 127.0.0.1, PeerPort %1 recv Message : \"010001200104\"";
    // 8192 bytes is accepted whole and rendered as two hex digits per byte inside the quotes.
    QTest::newRow("8192 bytes, the most there is room for")
        << QByteArray(8192, '\xAB')
        << "PeerIP 127.0.0.1, PeerPort %1 recv Message : \"" + QStringLiteral("AB").repeated(8192) +
               "\"";
    // One byte more is reported as an error line in the hex log, naming only the peer's address.
    QTest::newRow("8193 bytes, too long") << QByteArray(8193, '\x01')
                                          << "PeerIP 127.0.0.1 Error Message : \"Datagram of 8193 "
                                             "bytes exceeds the 8192-byte buffer\"";
}

void tst_TForm2::datagramGivesOneLine()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, line);

    Bench bench;
    bench.connectUdp();
    // Sent first so that the single expected line proves an empty datagram leaves no line behind.
    bench.sendToProgram(QByteArray()); // an empty datagram adds nothing
    const quint16 port = bench.sendToProgram(datagram);
    // arg is applied only when the placeholder is present, so the error row's text is compared
    // unchanged.
    const QString expected = line.contains(QStringLiteral("%1")) ? line.arg(port) : line;
    QTRY_COMPARE(bench.session().rxHexLog().lines(), QStringList{expected});
    // Datagrams go to the hex log only; the RX text log stays empty.
    QCOMPARE(bench.session().rxTextLog().lineCount(), 0);
    // Even the oversized datagram is logged as a line and not raised as an error message.
    QVERIFY(bench.messages.errors.isEmpty());
}

// The sender's address changes the length of the prefix, so the hex digits start at a different
// column; wrapping must follow bytes and not fixed columns.
void tst_TForm2::datagramBytesWrapWhole_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QString>("address"); // of the sender: moves where the bytes begin

    QTest::newRow("7 bytes, on the first row") << 7 << "127.0.0.1";
    QTest::newRow("60 bytes") << 60 << "127.0.0.1";
    QTest::newRow("60 bytes, one more digit before them") << 60 << "127.0.0.10";
    QTest::newRow("61 bytes") << 61 << "127.0.0.1";
    QTest::newRow("300 bytes, many rows") << 300 << "127.0.0.1";
}

// A datagram's bytes are one run of hex digits: rows end between two bytes, and are full.
void tst_TForm2::datagramBytesWrapWhole()
{
    QFETCH(int, size);
    QFETCH(QString, address);

    Bench bench;
    bench.connectUdp();
    bench.monitor->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench.monitor));
    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(address), 0));
    QByteArray datagram(size, '\0');
    for (int i = 0; i < size; ++i)
        datagram[i] = char(i * 7 + 0xB);
    sender.writeDatagram(datagram, QHostAddress::LocalHost, bench.session().udp().boundPort());
    QTRY_COMPARE(bench.session().rxHexLog().lineCount(), 1);
    LogView *box = bench.memo("Memo2");
    QTRY_VERIFY(!box->framePending());

    const QString line = bench.session().rxHexLog().lines().first();
    // allRows covers every row of the line, not only those scrolled into view, so the join must
    // rebuild the whole line.
    const QStringList rows = allRows(*box);
    QCOMPARE(rows.join(QString()), line);
    // The hex digits begin just after the first double quote of the line.
    const qsizetype hexFrom = line.indexOf(u'"') + 1;
    QCOMPARE(line.mid(hexFrom, 2 * size), QString::fromLatin1(datagram.toHex().toUpper()));
    const QFontMetricsF metrics(box->font());
    const qreal width = box->viewport()->width() - 8; // inside the margins
    qsizetype rowEnd = 0;
    for (qsizetype i = 0; i + 1 < rows.size(); ++i) {
        rowEnd += rows[i].size();
        const QString where = rows[i] + QStringLiteral(" | ") + rows[i + 1];
        // Only row ends falling strictly inside the hex run are checked. Such an end must lie an
        // even number of characters after hexFrom: with hexFrom 40, ending at 42 is between bytes
        // and ending at 41 would split one.
        if (rowEnd > hexFrom && rowEnd < hexFrom + 2 * size) {
            QVERIFY2((rowEnd - hexFrom) % 2 == 0, qPrintable(where));
            QVERIFY2(metrics.horizontalAdvance(rows[i] + rows[i + 1].left(2)) > width,
                     qPrintable(where));
        }
    }
    // A lower bound: the digits alone need 2 * size * digitWidth / width rows, plus the prefix.
    // E.g. 300 bytes is 600 digits; at 8 px a digit in 400 px that is 12 rows, so at least 13.
    QVERIFY(rows.size() >= 1 + 2 * size * metrics.horizontalAdvance(u'0') / width);
}

// Sends made while MONITOR has never been shown must all be in the TX box when it first opens.
void tst_TForm2::txLogCompleteWhenOpened()
{
    Bench bench;
    bench.connectUdp();
    auto *comForm = control<QPushButton>(&bench.form(), QStringLiteral("Button7"));
    auto *monitorButton = control<QPushButton>(&bench.form(), QStringLiteral("Button5"));
    const QString sent = QStringLiteral("COMFORM : ") + protocol::hexRendering(protocol::comForm());

    for (int i = 0; i < 3; ++i)
        clickControl(comForm);
    // All three sends must actually reach the receiver before the window is opened.
    QCOMPARE(bench.receiver().receive(3).size(), 3);
    QVERIFY(!bench.monitor->isVisible());

    clickControl(monitorButton);
    QVERIFY(QTest::qWaitForWindowExposed(bench.monitor));
    // Each send shows as its line followed by an empty row.
    const QStringList shown{sent, QString(), sent, QString(), sent, QString()};
    QTRY_COMPARE(bench.memo("Memo1")->visibleRows(), shown);

    // Closed, sent to, and opened again: nothing written meanwhile is missing.
    bench.monitor->close();
    // A send made while the window is closed must also be there when it reopens.
    clickControl(comForm);
    QVERIFY(!bench.monitor->isVisible());
    clickControl(monitorButton);
    QVERIFY(QTest::qWaitForWindowExposed(bench.monitor));
    QTRY_COMPARE(bench.memo("Memo1")->visibleRows(), (shown + QStringList{sent, QString()}));
    // Four sends of two lines each.
    QCOMPARE(bench.session().txLog().lineCount(), 8);
}

void tst_TForm2::savesWhatTheScreenShows_data()
{
    QTest::addColumn<QString>("memo");
    QTest::addColumn<bool>("timesShown");

    QTest::newRow("TX log") << "Memo1" << false;
    QTest::newRow("TX log with times") << "Memo1" << true;
    QTest::newRow("RX text log: CR LF, lone CR, LF") << "Memo4" << false;
}

// Saved with Ctrl+S, a log's file holds line for line what the box shows; the RX text log's
// holds the bytes as received.
void tst_TForm2::savesWhatTheScreenShows()
{
    QFETCH(QString, memo);
    QFETCH(bool, timesShown);

    Bench bench;
    const bool received = memo == QLatin1String("Memo4");
    // The bytes hold CR LF, a lone CR, an LF, an escape, a byte above 0x7F and a trailing CR, so
    // every kind of line end is covered.
    const QByteArray bytes = "first line\r\nsecond\rthird\nK\x1B\xE9\r";
    if (received) {
        bench.connectSerial();
        bench.pty.writeMaster(bytes);
        // The trailing CR already ends the fourth line.
        QTRY_COMPARE(bench.session().rxTextLog().lineCount(), 4);
        bench.pty.writeMaster("\nlast");
        // The LF written next follows that CR and counts as one CR LF with it, so the only new
        // line is the open "last": 5 in all, not 6.
        QTRY_COMPARE(bench.session().rxTextLog().lineCount(), 5);
    } else {
        bench.connectUdp();
        auto *comForm = control<QPushButton>(&bench.form(), QStringLiteral("Button7"));
        for (int i = 0; i < 3; ++i)
            clickControl(comForm);
        QCOMPARE(bench.receiver().receive(3).size(), 3);
    }
    bench.monitor->show();
    // Without this width, long lines could wrap and rows would no longer match lines one for one.
    bench.monitor->resize(1200, 700); // every line on one row
    QVERIFY(QTest::qWaitForWindowExposed(bench.monitor));
    LogView *box = bench.memo(qPrintable(memo));
    // The window must be active and the box focused for the Ctrl+T and Ctrl+S shortcuts to reach
    // it.
    QApplication::setActiveWindow(bench.monitor);
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    if (timesShown)
        QTest::keyClick(box, Qt::Key_T, Qt::ControlModifier);
    // Ctrl+T switches the TX box to showing times, and the saved file must then contain them too.
    QCOMPARE(box->timesShown(), timesShown);
    QTRY_VERIFY(!box->framePending());

    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("saved.txt"));
    // Presses Ctrl+S in the box and answers the save dialog with fileName.
    answerDialogs([box] { QTest::keyClick(box, Qt::Key_S, Qt::ControlModifier); }, QString(),
                  fileName);
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    if (received)
        QCOMPARE(saved, bytes + "\nlast");

    // Latin-1 turns each received byte into exactly one character; the TX log is read as UTF-8
    // text.
    const QString savedText = received ? QString::fromLatin1(saved) : QString::fromUtf8(saved);
    // Splits on any of the three line ends, as the box does.
    QStringList savedLines = savedText.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    if (savedText.endsWith(u'\n') || savedText.endsWith(u'\r'))
        savedLines.removeLast(); // no line after the last line end
    // Each saved line is rendered through shownText before comparing, because the box shows
    // control bytes as codes.
    for (QString &line : savedLines)
        line = LogView::shownText(line);
    const QStringList shown = allRows(*box);
    QCOMPARE(savedLines, shown);
    QCOMPARE(shown.size(), received ? 5 : 6); // three sends of a line and an empty line
    QVERIFY(bench.messages.errors.isEmpty());
}

void tst_TForm2::clearButtonEmptiesOnlyItsLog_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("cleared"); // 0 TX, 1 RX hex, 2 RX text

    QTest::newRow("TX") << "Button6" << 0;
    QTest::newRow("RX hex") << "Button7" << 1;
    QTest::newRow("RX text") << "Button1" << 2;
}

// Builds TForm2 on a bare Session to check that each clear button empties only its own log and
// box.
void tst_TForm2::clearButtonEmptiesOnlyItsLog()
{
    QFETCH(QString, button);
    QFETCH(int, cleared);

    RecordingMessages messages;
    Session session(messages);
    TForm2 monitor(session);
    monitor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&monitor));
    TextLog *logs[3] = {&session.txLog(), &session.rxHexLog(), &session.rxTextLog()};
    const char *memos[3] = {"Memo1", "Memo2", "Memo4"};
    for (TextLog *log : logs) {
        log->appendLine(QStringLiteral("first"));
        // appendText after a closed line starts a new one, so each log holds "first" and "second".
        log->appendText(QStringLiteral("second"));
    }

    // The same object name, e.g. "Button7", can mean different controls in MONITOR and in the main
    // form; here it is looked up in MONITOR.
    clickControl(control<QPushButton>(&monitor, button));
    for (int i = 0; i < 3; ++i) {
        // Index i matches the cleared column's numbering: 0 TX, 1 RX hex, 2 RX text.
        const QStringList expected = i == cleared ? QStringList() : QStringList{"first", "second"};
        QCOMPARE(logs[i]->lines(), expected);
        QTRY_COMPARE(control<LogView>(&monitor, QString::fromLatin1(memos[i]))->visibleRows(),
                     expected);
    }
}

void tst_TForm2::dataBoxShowsTheStoreWhole_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file
    QTest::addColumn<QString>("shown");   // line ends as line feeds

    const QString text = QStringLiteral("[PAGE2]\nCH1=21\n; Grüße\n");
    QTest::newRow("UTF-8") << text.toUtf8() << text;
    QTest::newRow("UTF-8 with byte-order mark") << "\xEF\xBB\xBF" + text.toUtf8() << text;
    // The UTF-16 LE file is built by hand: the byte-order mark, then each QChar's low byte before
    // its high byte.
    QByteArray utf16("\xFF\xFE");
    for (const QChar c : text)
        utf16 += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
    QTest::newRow("UTF-16 LE with byte-order mark") << utf16 << text;
    QByteArray utf32("\0\0\xFE\xFF", 4);
    // The UTF-32 BE file is also built by hand: two zero bytes, then the high and low bytes. This
    // is only correct because every character of the text lies below 0x10000.
    for (const uint c : text.toUcs4())
        utf32 += QByteArray(2, '\0') + char(c >> 8) + char(c & 0xFF);
    QTest::newRow("UTF-32 BE with byte-order mark") << utf32 << text;
    // CR LF and lone CR line ends must both show as LF.
    QTest::newRow("CR LF") << QString(text).replace(u'\n', QStringLiteral("\r\n")).toUtf8() << text;
    QTest::newRow("CR") << QString(text).replace(u'\n', u'\r').toUtf8() << text;
    // With no final line end, the text is shown without one being added.
    QTest::newRow("no last line end") << QByteArray("[PAGE2]\nCH1=21") << "[PAGE2]\nCH1=21";
    // An empty file column means no store file is written at all, and the box shows nothing.
    QTest::newRow("no file") << QByteArray() << "";
}

// After a page switch the DATA box holds the store file's text, shown from its top.
void tst_TForm2::dataBoxShowsTheStoreWhole()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, shown);

    Bench bench;
    const QString path = bench.session().pageStoreFile();
    // The file is written only for rows with content; the "no file" row leaves the path absent.
    if (!file.isEmpty()) {
        QFile store(path);
        QVERIFY(store.open(QIODevice::WriteOnly));
        QCOMPARE(store.write(file), file.size());
    }
    bench.monitor->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench.monitor));
    // The first switch: page 1 as loaded at start (before the file was there), nothing to save.
    bench.find<QRadioButton>(QStringLiteral("RadioButton14"))->setChecked(true);
    // The switch must not create the store file when none existed.
    QCOMPARE(QFile::exists(path), !file.isEmpty());

    FileView *box = bench.dataBox();
    QCOMPARE(box->text(), shown);
    // A final LF yields no extra row, so one trailing LF is dropped before comparing with the
    // joined rows.
    QCOMPARE(box->visibleRows().join(u'\n'), QString(shown).remove(QRegularExpression("\n$")));
    QVERIFY(bench.messages.errors.isEmpty());
}

// The box reads the file a MiB at a time: what ends one piece and begins the next is one line
// end, or one character.
void tst_TForm2::dataBoxJoinsThePiecesItReads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QByteArray>("shown"); // in UTF-8

    // "; padding\n" is 10 bytes; 110000 copies exceed 1 MiB and are cut to 1048575 bytes. The next
    // byte is therefore the last of the first MiB piece, and the one after it starts the second.
    const QByteArray first = QByteArray("; padding\n").repeated(110000).left((1 << 20) - 1);
    // The CR ends the first piece and the LF begins the second; they must still count as one line
    // end.
    QTest::newRow("CR LF split") << first + "\r\nCH1=1\r\n" << first + "\nCH1=1\n";
    // A CR last in a piece followed by a non-LF must end a line by itself.
    QTest::newRow("CR ending a piece") << first + "\rCH1=1\r" << first + "\nCH1=1\n";
    // CR LF across the boundary, then another LF: two line ends, not three.
    QTest::newRow("CR, then LF, LF") << first + "\r\n\n" << first + "\n\n";
    // C3 ends the first piece and BC begins the second; the box must decode them as one character.
    QTest::newRow("UTF-8 character split") << first + "\xC3\xBC\n" << first + "\xC3\xBC\n";
}

void tst_TForm2::dataBoxJoinsThePiecesItReads()
{
    QFETCH(QByteArray, file);
    QFETCH(QByteArray, shown);

    Bench bench;
    {
        QFile store(bench.session().pageStoreFile());
        QVERIFY(store.open(QIODevice::WriteOnly));
        QCOMPARE(store.write(file), file.size());
    }
    bench.monitor->show();
    bench.find<QRadioButton>(QStringLiteral("RadioButton14"))->setChecked(true);
    QVERIFY(bench.dataBox()->text() == QString::fromUtf8(shown)); // not printed: a MiB
    QVERIFY(bench.messages.errors.isEmpty());
}

// A store of 8 MB on one comment line, the way a page switch shows it with MONITOR open: the
// box keeps none of the text and lays out only the rows on screen, wherever it scrolls.
// Laid out whole, as a plain text box does, the line took some 30 bytes a character (and
// seconds); held, it took a byte a character.
void tst_TForm2::dataBoxLaysOutOnlyWhatIsSeen()
{
    // 400000 copies of the 20-byte note make an 8,000,000-byte comment line.
    constexpr int Repeats = 400 * 1000;
    // Growth is allowed half the text's size, so holding the text in memory even once would fail.
    constexpr qint64 allowedGrowthKiB = 4 * 1024; // the text itself takes 8 MB
    const QByteArray note = "a note that runs on ";
    const QByteArray file = "[PAGE1]\nCH1=1\n; " + note.repeated(Repeats) + "\n[PAGE2]\nCH1=21\n";

    Bench bench;
    {
        QFile store(bench.session().pageStoreFile());
        QVERIFY(store.open(QIODevice::WriteOnly));
        QCOMPARE(store.write(file), file.size());
    }
    bench.monitor->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench.monitor));
    FileView *box = bench.dataBox();

    // Read before the switch so that the peak can be measured as growth.
    const qint64 before = residentKiB();
    qint64 peak = 0;
    {
        // The sampler polls in its own thread and stops when this scope ends.
        ResidentPeak sampler;
        bench.find<QRadioButton>(QStringLiteral("RadioButton14"))->setChecked(true);
        QTest::qWait(50);
        // Scrolls to the middle of the long line, so the box must lay out rows far from its start.
        box->scrollToPosition(file.size() / 2);
        // Forces layout and painting now, inside the sampled scope.
        box->repaint();
        QTest::qWait(50);
        peak = sampler.peakKiB();
    }
    qInfo("resident before %lld KiB, peak during the switch %lld KiB (+%lld KiB)", before, peak,
          peak - before);
    // The file's five lines: two before the comment line, the comment itself, and two after.
    QCOMPARE(box->fileText().lineCount(), 5);
    const QStringList middle = box->visibleRows();
    QVERIFY(middle.size() > 3);
    for (const QString &row : middle)
        QVERIFY2(QString::fromLatin1(note.repeated(3)).contains(row), qPrintable(row));
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    // Ctrl+Home must come back to the top of the file.
    QCOMPARE(box->visibleRows().mid(0, 2), (QStringList{"[PAGE1]", "CH1=1"})); // from the top
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(box->visibleRows().mid(box->visibleRows().size() - 2),
             (QStringList{"[PAGE2]", "CH1=21"}));
    // The test fails only after the row checks, so the measured growth has already been printed by
    // qInfo.
    QVERIFY2(peak - before < allowedGrowthKiB, qPrintable(QString::number(peak - before)));
    QVERIFY(bench.messages.errors.isEmpty());
}

// Hidden, MONITOR's DATA box reads nothing at a page switch; shown again, it shows the store
// as the last switch left it.
void tst_TForm2::hiddenDataBoxReadsTheStoreWhenShown()
{
    // Hidden, the DATA box must not read the store at a page switch, and must catch up once it is
    // shown again.
    Bench bench;
    const QString path = bench.session().pageStoreFile();
    {
        QFile store(path);
        QVERIFY(store.open(QIODevice::WriteOnly));
        QVERIFY(store.write("[PAGE2]\nCH1=21\n") > 0);
    }
    bench.monitor->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench.monitor));
    bench.find<QRadioButton>(QStringLiteral("RadioButton14"))->setChecked(true);
    FileView *box = bench.dataBox();
    QCOMPARE(box->text(), QStringLiteral("[PAGE2]\nCH1=21\n"));

    bench.monitor->hide();
    // The value typed here is saved into the store by the next page switch.
    typeInto(bench.find<QLineEdit>(QStringLiteral("Memo29")), QStringLiteral("7"));
    bench.find<QRadioButton>(QStringLiteral("RadioButton15"))->setChecked(true);
    QCOMPARE(box->text(), QStringLiteral("[PAGE2]\nCH1=21\n")); // not read while hidden

    bench.monitor->show();
    QFile store(path);
    QVERIFY(store.open(QIODevice::ReadOnly));
    // Showing the window again reads the store as the hidden switch left it.
    QCOMPARE(box->text(), QString::fromUtf8(store.readAll()));
    // The "7" typed earlier now appears in the page section of the store.
    QCOMPARE(box->visibleRows().mid(0, 2), (QStringList{"[PAGE2]", "CH1=7"}));
    QVERIFY(bench.messages.errors.isEmpty());
}

void tst_TForm2::resizesWithTheLogsTakingTheRoom_data()
{
    // An empty size stands for maximised; the size reached is then read back from the window.
    QTest::addColumn<QSize>("size"); // empty: maximised

    QTest::newRow("as designed") << QSize(744, 411);
    QTest::newRow("larger") << QSize(1201, 803);
    QTest::newRow("smallest") << QSize(TForm2::MinimumWidth, TForm2::MinimumHeight);
    QTest::newRow("maximised") << QSize();
}

void tst_TForm2::resizesWithTheLogsTakingTheRoom()
{
    QFETCH(QSize, size);

    RecordingMessages messages;
    Session session(messages);
    TForm2 monitor(session);
    // Before any resize, the window has its designed 744 by 411 size.
    QCOMPARE(monitor.size(), QSize(744, 411)); // opens as designed
    // A maximum size different from the minimum means the window can be resized.
    QVERIFY(monitor.minimumSize() != monitor.maximumSize());
    QVERIFY(monitor.windowFlags() & Qt::WindowMaximizeButtonHint);
    if (size.isEmpty()) {
        monitor.showMaximized();
        QTRY_VERIFY(monitor.width() > 744 && monitor.height() > 411);
        size = monitor.size();
    } else {
        monitor.show();
        monitor.resize(size);
    }
    QVERIFY(QTest::qWaitForWindowExposed(&monitor));
    QCOMPARE(monitor.size(), size);

    const auto at = [&monitor](const char *name) {
        return control<QWidget>(&monitor, QString::fromLatin1(name))->geometry();
    };
    const QRect tx = at("Memo1"), hex = at("Memo2"), text = at("Memo4");
    // The growth over the designed size; the logs must absorb all of it.
    const int dx = size.width() - 744, dy = size.height() - 411;
    // The logs take all the room gained, and keep the gaps between them and the edges.
    QCOMPARE(tx.width() + text.width(), 310 + 314 + dx);
    QCOMPARE(tx.height() + hex.height(), 186 + 185 + dy);
    QCOMPARE(text.height(), 377 + dy);
    // The TX log stays 4 pixels narrower than the text log, allowing 1 pixel for rounding when dx
    // is odd.
    QVERIFY(std::abs(tx.width() - text.width() + 4) <= 1); // the halves stay as designed
    // Gaps are the distances between the designed edges, e.g. 375 - 368 = 7 pixels between TX and
    // text.
    QCOMPARE(text.left() - tx.right(), 375 - 368);
    QCOMPARE(hex.top() - tx.bottom(), 208 - 201);
    QCOMPARE(hex.left(), tx.left());
    QCOMPARE(hex.width(), tx.width());
    QCOMPARE(size.height() - hex.bottom(), 411 - 392);
    QCOMPARE(size.height() - text.bottom(), 411 - 392);
    // Labels and buttons beside their logs.
    QCOMPARE(at("Label6").topLeft(), QPoint(22, 16));
    QCOMPARE(at("Button6").topLeft(), QPoint(11, 38));
    QCOMPARE(at("Label7").top() - hex.top(), 216 - 208);
    QCOMPARE(at("Button7").top() - hex.top(), 238 - 208);
    QCOMPARE(at("Button1").left() - text.right(), 695 - 688);
    QCOMPARE(size.width() - at("Button1").right(), 744 - 737);
    // Button1 must stay within 4 pixels of the text log's vertical middle at every size.
    const int middle = text.top() + text.height() / 2;
    QVERIFY(std::abs(at("Button1").center().y() - middle) <= 4);
    QCOMPARE(at("Panel13"), QRect(QPoint(0, 0), size));
    // The DATA panel lies right of the window's edge, so it never appears on screen.
    QVERIFY(at("Panel14").left() > size.width()); // the DATA panel stays out of sight
}

void tst_TForm2::remembersItsSizeAndPlace()
{
    // Test mode sends QSettings to a test location, so the user's own settings are untouched.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Taleno"));
    QCoreApplication::setApplicationName(QStringLiteral("kseries-tst_tform2"));
    // Clears the settings and the organization name when the test ends, even on failure.
    const auto forget = qScopeGuard([] {
        QSettings().clear();
        QCoreApplication::setOrganizationName(QString());
    });
    // Cleared first as well, so geometry left by an earlier run cannot make the test pass.
    QSettings().clear();

    RecordingMessages messages;
    Session session(messages);
    QRect place;
    {
        // The scope destroys this window, so the geometry must come from the settings, not from a
        // live object.
        TForm2 monitor(session);
        monitor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&monitor));
        monitor.resize(900, 620);
        monitor.move(40, 50);
        QTRY_COMPARE(monitor.pos(), QPoint(40, 50));
        place = monitor.geometry();
        monitor.close(); // hides
    }
    TForm2 again(session);
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QTRY_COMPARE(again.geometry(), place);
    // The restored size is laid out as a resize would be: 377 + (620 - 411) = 586.
    QCOMPARE(control<QWidget>(&again, QStringLiteral("Memo4"))->height(), 377 + 620 - 411);
}

void tst_TForm2::screenReadersReachEveryBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("name");
    QTest::newRow("TX log") << "Memo1" << "MONITOR TX log";
    QTest::newRow("RX hex log") << "Memo2" << "MONITOR RX hex log";
    QTest::newRow("RX text log") << "Memo4" << "MONITOR RX text log";
    QTest::newRow("DATA") << "Memo3" << "MONITOR DATA";
}

// Each box of MONITOR takes the focus as a screen reader gives it (the DATA box lies right of
// the window, reached only so or with Tab), and its scroll bar says which box it moves.
void tst_TForm2::screenReadersReachEveryBox()
{
    QFETCH(QString, box);
    QFETCH(QString, name);
    Bench bench;
    bench.monitor->show();
    QVERIFY(QTest::qWaitForWindowExposed(bench.monitor));
    QApplication::setActiveWindow(bench.monitor);
    // Taken as QAbstractScrollArea so that the one lookup covers both the LogView boxes and the
    // FileView DATA box.
    auto *widget = control<QAbstractScrollArea>(bench.monitor, box);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible && accessible->actionInterface());
    QCOMPARE(accessible->text(QAccessible::Name), name);
    const QString setFocus = QAccessibleActionInterface::setFocusAction();
    QVERIFY(accessible->actionInterface()->actionNames().contains(setFocus));
    // Giving focus through the accessible action is how a screen reader reaches the DATA box,
    // which lies outside the window.
    accessible->actionInterface()->doAction(setFocus);
    QTRY_VERIFY(widget->hasFocus());

    QAccessibleInterface *bar = QAccessible::queryAccessibleInterface(widget->verticalScrollBar());
    // The scroll bar's name is the box's name with " scroll bar" appended.
    QCOMPARE(bar->text(QAccessible::Name), name + QStringLiteral(" scroll bar"));
}

void tst_TForm2::recordsWhatTheWindowSends()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("bench.txt"));
    Bench bench;
    bench.connectUdp();
    bench.monitor->show();
    LogView *tx = bench.memo("Memo1");
    // Before recording, the TX log's menu offers to start one under Ctrl+R.
    QVERIFY(menuEntries(*tx).contains(QStringLiteral("Record Script...\tCtrl+R")));

    // From the TX log's menu, then the key from anywhere in MONITOR.
    chooseFromMenu(*tx, QStringLiteral("Record Script..."), script);
    // While recording, the title shows the target file, and the menu entry turns into a stop.
    QCOMPARE(bench.monitor->windowTitle(), QStringLiteral("MONITOR - recording to %1").arg(script));
    QVERIFY(menuEntries(*tx).contains(QStringLiteral("Stop Recording\tCtrl+R")));
    bench.click(QStringLiteral("Button7")); // COMFORM
    bench.monitor->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(bench.monitor));
    bench.memo("Memo2")->setFocus();
    // Ctrl+R from another box of the window stops the recording, so the shortcut works across
    // MONITOR.
    QTest::keyClick(bench.memo("Memo2"), Qt::Key_R, Qt::ControlModifier);
    QCOMPARE(bench.monitor->windowTitle(), QStringLiteral("MONITOR"));
    QVERIFY(menuEntries(*tx).contains(QStringLiteral("Record Script...\tCtrl+R")));

    QFile file(script);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Empty lines are skipped, so only the header comments and commands remain.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.value(0).startsWith(QLatin1String("# A kseries-cli script")), qPrintable(lines.join(u'\n')));
    QCOMPARE(lines.last(), QStringLiteral("comform"));
    // Only the sends made while recording: one command under the header.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^[^#]"))), QStringList{QStringLiteral("comform")});
}

void tst_TForm2::aFailedRecordingStopsWithAMessage()
{
    Bench bench;
    bench.connectUdp();
    bench.monitor->show();
    // A device that takes no byte: the header already cannot be written.
    chooseFromMenu(*bench.memo("Memo1"), QStringLiteral("Record Script..."),
                   QStringLiteral("/dev/full"));
    // A failed start leaves the title plain, so no recording is shown as running.
    QCOMPARE(bench.monitor->windowTitle(), QStringLiteral("MONITOR"));
    // Exactly one error, naming the path and the system's message.
    QCOMPARE(bench.messages.errors.size(), 1);
    QVERIFY2(bench.messages.errors.first().contains(QLatin1String("/dev/full")) &&
                 bench.messages.errors.first().contains(QLatin1String("No space left on device")),
             qPrintable(bench.messages.errors.first()));
    // The sends go on.
    bench.click(QStringLiteral("Button7"));
    // Later sends add no error, because the recording has already stopped.
    QCOMPARE(bench.messages.errors.size(), 1);
    // The send is still logged after the failed recording.
    QCOMPARE(bench.session().txLog().lines().value(0), QStringLiteral("COMFORM : 01 00 01 2C 04 04"));
}

QTEST_MAIN(tst_TForm2)
#include "tst_tform2.moc"
