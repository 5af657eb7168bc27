/*
 * Qt Test cases for LogView showing a TextLog: following and holding, taking in appends once per
 * frame, wrapping, how bytes are shown and drawn, painting, selection, copying, saving, logging to
 * a file, times, menu keys, the find bar and what screen readers get. Most tests build a ShownLog,
 * append to its log, wait with QTRY until framePending() is false, and only then read rows, pixels
 * or selections, since appends reach the view on a later frame. Menus and file dialogs go through
 * the logviewdriver helpers, and errors are caught by a RecordingMessages set with setMessageSink
 * before the action that may fail.
 */
#include "conversion.h"
#include "findbar.h"
#include "logfilewriter.h"
#include "logsearch.h"
#include "logview.h"
#include "logviewdriver.h"
#include "permissionchecks.h"
#include "recorders.h"
#include "textlog.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// A log shown in a box of the MONITOR's size, on screen (offscreen platform).
struct ShownLog
{
    // log is declared before view, so it is built first and destroyed after the view that shows
    // it; the limits reach the log before any text does.
    explicit ShownLog(const TextLog::Limits &limits = {}) : log(limits)
    {
        // A fixed font, so row widths and row counts do not depend on the default font where the
        // test runs; the wrap test measures with this same font.
        view.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 8));
        view.showLog(log);
        // A small box: a few hundred lines take many pages, so PageUp leaves the end and holds.
        view.resize(310, 186);
        view.show();
        // Rows, grabs and focus mean nothing on a view that was never exposed, so the whole run
        // stops here.
        if (!QTest::qWaitForWindowExposed(&view))
            qFatal("log view not exposed");
    }
    // Appends "line from" up to "line to-1", one line each: appendLines(500, 650) adds 150 lines.
    void appendLines(int from, int to)
    {
        for (int i = from; i < to; ++i)
            log.appendLine(QStringLiteral("line %1").arg(i));
    }

    TextLog log;
    LogView view;
};

// Counts the paints of a widget.
struct PaintCounter : QObject
{
    // The counter is not the widget's child; its filter stays on the widget until the counter is
    // destroyed.
    explicit PaintCounter(QWidget *widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Counts only paint events that reach the widget itself.
        paints += event->type() == QEvent::Paint ? 1 : 0;
        // Returns false, so every event still reaches the widget: counting only watches.
        return false;
    }
    int paints = 0;
};

QString lastRow(const LogView &view)
{
    // Empty when nothing is shown, as after the log is cleared.
    const QStringList rows = view.visibleRows();
    return rows.isEmpty() ? QString() : rows.last();
}

qint64 at(int hour, int minute, int second, int ms)
{
    // A fixed day, so a time shown depends only on the hour, minute, second and ms given.
    return QDateTime(QDate(2024, 3, 1), QTime(hour, minute, second, ms)).toMSecsSinceEpoch();
}

QByteArray contentsOf(const QString &fileName)
{
    QFile file(fileName);
    // A text no test expects, so a file that cannot be opened fails the comparison instead of
    // matching an expected empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}

// Count bytes from `from`, written as the hex log writes them: hexChunk(10, 2) gives " 0A 0B ",
// upper-case pairs with a blank before, between and after.
QString hexChunk(int from, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i)
        bytes.append(char(from + i));
    // toHex(' ') puts one blank between pairs; the added blanks at both ends make two blanks where
    // chunks meet.
    return QLatin1Char(' ') + QString::fromLatin1(bytes.toHex(' ').toUpper()) + QLatin1Char(' ');
}

} // namespace

// Each private slot is one test; a slot ending in _data gives the rows its namesake runs once per
// row.
class tst_LogView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void followsOrHolds();
    void takesInAppendsOncePerFrame();
    void wrapsALineAsOneParagraph_data();
    void wrapsALineAsOneParagraph();
    void showsEveryByteApart();
    void drawsEveryByteApart();
    void paintsWhatItWouldPaintAfresh();
    void selectionStaysWhereTheUserPutIt();
    void copiesLinesWhole();
    void givesItsTextToScreenReaders();
    void showsTimesInAGutter();
    void savesTheWholeText_data();
    void savesTheWholeText();
    void refusesAnUnwritableFolder();
    void everyMenuEntryHasItsKey();
    void keysDoWhatTheMenuDoes();
    void findBarFindsAndCounts();
    void screenReadersReachEveryEntry();
    void enterPressesTheFocusedFindButton_data();
    void enterPressesTheFocusedFindButton();
    void screenReadersReadHowTheBoxShows();
    void logsToAFileFromTheMenu();
};

// A box follows what arrives until the user scrolls back; then it holds still, and a mark says
// what waits below. Back at the end, End, or the mark, and it follows again.
void tst_LogView::followsOrHolds()
{
    TextLog::Limits limits;
    // 600 lines kept: the 500 lines, then 150 more and a partial line, push the oldest out while
    // the box holds.
    limits.maxLines = 600;
    ShownLog shown(limits);
    shown.appendLines(0, 500);
    // QTRY: the 500 appends show only once the next frame takes them in.
    QTRY_COMPARE(lastRow(shown.view), QStringLiteral("line 499"));
    QVERIFY(shown.view.following());
    QToolButton *mark = shown.view.findChild<QToolButton *>(QStringLiteral("followMark"));
    QVERIFY(mark);
    // The mark shows only while the box holds.
    QVERIFY(!mark->isVisible());

    // Scrolled back a few pages by the user: new text and the oldest going leave the rows on
    // screen where they are.
    shown.view.setFocus();
    // Fifteen pages back in this small box: well away from the end, so the box holds.
    for (int i = 0; i < 15; ++i)
        QTest::keyClick(&shown.view, Qt::Key_PageUp);
    QVERIFY(!shown.view.following());
    const QStringList held = shown.view.visibleRows();
    // Rows read "line N"; mid(5) leaves N.
    const int top = held.first().mid(5).toInt();
    // Above 100 the held rows are past the oldest lines that the next appends drop; below 450 they
    // are far from the end.
    QVERIFY2(top > 100 && top < 450, qPrintable(held.first())); // beyond what is dropped
    shown.appendLines(500, 650);
    shown.log.appendText(QStringLiteral(" 01 02 "));
    // The frame must have taken in the appends first, or the comparison below would pass before
    // anything arrived.
    QTRY_VERIFY(!shown.view.framePending());
    QCOMPARE(shown.view.visibleRows(), held);
    QVERIFY(mark->isVisible());
    // 151 = the 150 lines from appendLines plus the unfinished line " 01 02 " begun by appendText.
    QCOMPARE(mark->text(), QStringLiteral("\u25BC 151 new lines below"));

    // The mark follows again.
    QTest::mouseClick(mark, Qt::LeftButton);
    // Pressing the mark follows again and brings the end into view.
    QVERIFY(shown.view.following());
    QCOMPARE(lastRow(shown.view), QStringLiteral(" 01 02 "));
    QVERIFY(!mark->isVisible());
    shown.log.appendText(QStringLiteral(" 03 "));
    // appendText without a line end goes on with the last line: " 01 02 " and " 03 " give " 01 02
    // 03 ".
    QTRY_COMPARE(lastRow(shown.view), QStringLiteral(" 01 02  03 "));

    // So do End, and scrolling back down to the end.
    const auto holdAndThen = [&](const std::function<void()> &back) {
        // One page up from the end is enough to hold.
        QTest::keyClick(&shown.view, Qt::Key_PageUp);
        QVERIFY(!shown.view.following());
        shown.appendLines(0, 1);
        QTRY_VERIFY(!shown.view.framePending());
        QCOMPARE(mark->text(), QStringLiteral("\u25BC 1 new line below"));
        // While held, the new line waits below the rows shown.
        QVERIFY(lastRow(shown.view) != QStringLiteral("line 0"));
        // back() must follow again and show the new line as the last row.
        back();
        QVERIFY(shown.view.following());
        QCOMPARE(lastRow(shown.view), QStringLiteral("line 0"));
    };
    holdAndThen([&] { QTest::keyClick(&shown.view, Qt::Key_End); });
    holdAndThen([&] {
        shown.view.verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    });

    // Emptied, it follows.
    QTest::keyClick(&shown.view, Qt::Key_PageUp);
    // Clearing the log while held ends the hold: nothing is left to hold on to.
    shown.log.clear();
    QVERIFY(shown.view.following());
    QVERIFY(shown.view.visibleRows().isEmpty());
}

void tst_LogView::takesInAppendsOncePerFrame()
{
    ShownLog shown;
    // Wait out any frame from building the box, so the counts below start from nothing.
    QTRY_VERIFY(!shown.view.framePending());
    // One rangeChanged per take-in of appends: many appends in one frame change the range once.
    QSignalSpy ranges(shown.view.verticalScrollBar(), &QScrollBar::rangeChanged);
    PaintCounter counter(shown.view.viewport());

    // 2000 appends between frames change nothing in the view until the frame runs.
    shown.appendLines(0, 2000);
    QCOMPARE(ranges.count(), 0);
    QCOMPARE(shown.view.rowCount(), 0);
    QVERIFY(shown.view.framePending());

    // One frame takes in all 2000 lines, so the range changes once.
    QTRY_VERIFY(!shown.view.framePending());
    QCOMPARE(shown.view.rowCount(), 2000);
    QCOMPARE(ranges.count(), 1);
    QTRY_VERIFY(counter.paints > 0);
    // Waits on after the first paint, to see that no second one follows.
    QTest::qWait(50);
    QCOMPARE(counter.paints, 1);
    QCOMPARE(shown.view.visibleRows().last(), QStringLiteral("line 1999"));
}

void tst_LogView::wrapsALineAsOneParagraph_data()
{
    QTest::addColumn<LogView::Wrap>("wrap");
    // Every chunk goes to the same line: no chunk has a line end.
    QTest::addColumn<QStringList>("chunks"); // appended one after the other, to one line
    QTest::addColumn<QString>("unit");       // what a row may not split

    // Receives of 7 bytes: their texts end where no row ends.
    QStringList hex;
    // 147 chunks of seven bytes (from 0, 7, ... 1022), each " XX XX ... XX ".
    for (int from = 0; from < 1024; from += 7)
        hex.append(hexChunk(from % 256, 7));
    // A row may break only at blanks, never inside a pair of hex digits.
    QTest::newRow("hex log, wrapped at blanks")
        << LogView::Wrap::AtBlanks << hex << QStringLiteral("[0-9A-F]{2}");
    QStringList text;
    for (int i = 0; i < 200; ++i)
        text.append(QString::fromLatin1(QByteArray("abc\x01\x1F\x7F") + char(0x80 + i % 32)));
    QTest::newRow("text log, between characters")
        << LogView::Wrap::BetweenCharacters << text << QStringLiteral("<[0-9A-F]{2}>|[^<>]");
    // Blanks do not count when breaking between characters: rows may break inside a word.
    QTest::newRow("long line with blanks, between characters")
        << LogView::Wrap::BetweenCharacters << QStringList(200, QStringLiteral("K-Series ok "))
        << QStringLiteral(".");
}

void tst_LogView::wrapsALineAsOneParagraph()
{
    QFETCH(LogView::Wrap, wrap);
    QFETCH(QStringList, chunks);
    QFETCH(QString, unit);

    ShownLog shown;
    shown.view.setWrap(wrap);
    // Appended one chunk at a time, as data arrives, not as one text.
    for (const QString &chunk : chunks)
        shown.log.appendText(chunk);
    QTRY_VERIFY(!shown.view.framePending());

    // Row by row, from the top.
    QScrollBar *bar = shown.view.verticalScrollBar();
    QStringList rows;
    // With the scroll bar at v, row v is the top row: one step per row, as allRows in the driver
    // does.
    for (int value = 0; value < bar->maximum(); ++value) {
        bar->setValue(value);
        rows.append(shown.view.visibleRows().first());
    }
    // The last page gives the rows below the last top row.
    bar->setValue(bar->maximum());
    rows += shown.view.visibleRows();
    // Each row collected once: the count matches the rows the view made.
    QCOMPARE(rows.size(), shown.view.rowCount());
    // Joined, the rows give the shown line again: wrapping neither drops nor adds a character.
    QCOMPARE(rows.join(QString()), LogView::shownText(chunks.join(QString())));

    // Rows hold whole units, and are full: the next unit would not have fitted.
    const QRegularExpression wholeUnits(QStringLiteral("^ *((%1) *)*$").arg(unit));
    // The next row's leading blanks and its first unit: what would have had to join this row.
    const QRegularExpression firstUnit(QStringLiteral("^ *(%1)").arg(unit));
    const QFontMetricsF metrics(shown.view.font());
    // A margin of 4 pixels on each side; rows start at x = 4 throughout these tests.
    const qreal width = shown.view.viewport()->width() - 8; // inside the margins
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString &row = rows.at(i);
        QVERIFY2(wholeUnits.match(row).hasMatch(), qPrintable(row));
        if (i + 1 == rows.size())
            break;
        const QString next = firstUnit.match(rows.at(i + 1)).captured(0);
        // Two pixels for each code in the row, and two more, as room for the codes' drawing on
        // either side.
        const int codes = int(row.count(u'<')) + 1; // drawn with a pixel of room each side
        // Trimmed: blanks that hang at a row's end may run past the edge and are not measured.
        QVERIFY2(metrics.horizontalAdvance(row.trimmed()) <= width, qPrintable(row));
        // The row plus the next row's first unit would not fit: the row is as full as it can be.
        QVERIFY2(metrics.horizontalAdvance(row + next) + 2 * codes > width,
                 qPrintable(row + QStringLiteral(" | ") + next));
    }
}

void tst_LogView::showsEveryByteApart()
{
    // Nine characters in; the closing CR LF is not shown, control bytes and the tab become
    // two-digit codes.
    QCOMPARE(LogView::shownText(QString::fromLatin1("A\0B\x1B\x7F\tC\r\n", 9)),
             QStringLiteral("A<00>B<1B><7F><09>C"));

    QStringList shown;
    // The edges: 20 stays a blank, 7F to A0 and AD become codes, FF is drawn as itself.
    for (const char16_t byte : {0x00, 0x01, 0x1F, 0x20, 0x7F, 0x80, 0x9F, 0xA0, 0xAD, 0xFF})
        shown.append(LogView::shownText(QString(QChar(byte))));
    QCOMPARE(shown, (QStringList{"<00>", "<01>", "<1F>", " ", "<7F>", "<80>", "<9F>", "<A0>",
                                 "<AD>", QString(QChar(0xFF))}));

    ShownLog box;
    box.log.appendText(QString::fromLatin1("A\0B\x1B\x7F\tC\r\n", 9));
    // A line of just "\n" shows as an empty row.
    box.log.appendLine(QStringLiteral("\n")); // the TX log's separator line
    QTRY_COMPARE(box.view.visibleRows(), (QStringList{"A<00>B<1B><7F><09>C", QString()}));
}

void tst_LogView::drawsEveryByteApart()
{
    // One row per byte, and the text that a byte's code reads as.
    const QList<char16_t> bytes{0x00, 0x01, 0x1F, 0x7F, 0x80, 0x9F, 0x20, 0xA0, 0xAD};
    ShownLog shown;
    for (const char16_t byte : bytes)
        shown.log.appendLine(QStringLiteral("x") + QChar(byte) + QStringLiteral("x"));
    // The text "<00>" typed out must draw unlike a real byte 0.
    shown.log.appendLine(QStringLiteral("x<00>x"));
    // One row per line: each appended line is short enough for one row.
    QTRY_COMPARE(shown.view.rowCount(), bytes.size() + 1);

    // grab() paints the viewport afresh into the picture.
    const QImage image = shown.view.viewport()->grab().toImage();
    const int rowHeight = shown.view.fontMetrics().lineSpacing();
    QList<QImage> rows;
    for (int i = 0; i <= bytes.size(); ++i)
        rows.append(image.copy(0, 4 + i * rowHeight, image.width(), rowHeight));
    // Every pair of rows compared: no two bytes may draw alike.
    for (int i = 0; i < rows.size(); ++i) {
        for (int j = i + 1; j < rows.size(); ++j)
            QVERIFY2(rows[i] != rows[j],
                     qPrintable(QStringLiteral("rows %1 and %2 look alike").arg(i).arg(j)));
    }
}

void tst_LogView::paintsWhatItWouldPaintAfresh()
{
    // Frame after frame, only what changed is painted and the rest is moved up; the screen
    // must still hold what a paint of the whole box gives.
    ShownLog shown;
    shown.view.setWrap(LogView::Wrap::BetweenCharacters);
    // 40 frames; on frames 6, 13, 20, 27 and 34 a new line begins; each frame adds nine bytes to
    // the last line.
    for (int frame = 0; frame < 40; ++frame) {
        if (frame % 7 == 6)
            shown.log.appendLine(
                QStringLiteral("PeerIP 127.0.0.1 Error Message : \"%1\"").arg(frame));
        for (int i = 0; i < 9; ++i)
            shown.log.appendText(QString::fromLatin1(QByteArray(" x") + char(frame * 9 + i)));
        // Wait for the frame to take in the appends, then let the repaint run, so the screen has
        // been updated piece by piece.
        QTRY_VERIFY(!shown.view.framePending());
        QCoreApplication::processEvents(); // the repaint
    }
    QWidget *viewport = shown.view.viewport();
    // Where the viewport sits in the view's window, for grabbing just that part of the window.
    const QPoint at = viewport->mapTo(&shown.view, QPoint(0, 0));
    // grabWindow reads what was painted to the window, frame by frame; grab below paints it all at
    // once.
    const QImage onScreen =
        shown.view.screen()
            ->grabWindow(shown.view.winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QImage afresh = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(onScreen.size(), afresh.size());
    QVERIFY(onScreen == afresh);
    // The corner pixel must be the base colour, so the two pictures cannot match by both being
    // wrong the same way.
    QVERIFY(afresh.pixelColor(1, 1) == shown.view.palette().color(QPalette::Base));
}

void tst_LogView::selectionStaysWhereTheUserPutIt()
{
    TextLog::Limits limits;
    limits.maxLines = 100;
    ShownLog shown(limits);
    shown.appendLines(0, 10);
    QTRY_COMPARE(shown.view.rowCount(), 10);

    // Drag across the first two rows.
    QWidget *viewport = shown.view.viewport();
    const int row = shown.view.fontMetrics().lineSpacing();
    // The drag ends just after "line" on the second row.
    const QPoint end(4 + shown.view.fontMetrics().horizontalAdvance(QStringLiteral("line")),
                     4 + row + row / 2);
    // Starts at the left margin, on the middle of the first row.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4 + row / 2));
    QTest::mouseMove(viewport, end);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("line 0\nline"));

    // 60 lines in all, under the limit: nothing is dropped and the selection stays as it was.
    shown.appendLines(10, 60);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("line 0\nline"));

    // Once the selected lines are dropped, what is left of the selection goes with them.
    shown.appendLines(60, 101);
    QCOMPARE(shown.log.lines().first(), QStringLiteral("line 1"));
    QCOMPARE(shown.view.selectedText(), QStringLiteral("line"));
    shown.appendLines(101, 103);
    QCOMPARE(shown.view.selectedText(), QString());
    QTRY_COMPARE(shown.view.rowCount(), 100);
    QCOMPARE(shown.view.visibleRows().last(), QStringLiteral("line 102"));
}

void tst_LogView::copiesLinesWhole()
{
    ShownLog shown;
    QString runOn;
    // 300 chunks of one byte each, " 00 " to " FF " and round again, all run on in one line.
    for (int i = 0; i < 300; ++i) {
        const QString chunk =
            QStringLiteral(" %1 ").arg(i % 256, 2, 16, QLatin1Char('0')).toUpper();
        runOn += chunk;
        shown.log.appendText(chunk);
    }
    shown.log.appendLine(
        QStringLiteral("PeerIP 127.0.0.1, PeerPort 50000 recv Message : \"010001200104\""));
    // The run-on line breaks into many rows, so the selection below crosses row breaks.
    QTRY_VERIFY(shown.view.rowCount() > 10); // the run-on line takes many rows

    shown.view.selectAll();
    // The copy holds the run-on line whole, with no break where rows wrap, and one line end
    // between lines, none after the last.
    QCOMPARE(shown.view.selectedText(),
             runOn + QStringLiteral(
                         "\nPeerIP 127.0.0.1, PeerPort 50000 recv Message : \"010001200104\""));
}

void tst_LogView::givesItsTextToScreenReaders()
{
    ShownLog shown;
    shown.view.setAccessibleName(QStringLiteral("MONITOR RX text log"));
    // Seven characters: "AB" ended by CR LF, then "x", byte 0 and "y" left unfinished.
    shown.log.appendText(QString::fromLatin1("AB\r\nx\0y", 7));
    // appendLine ends the unfinished line with "\n"; the separator line itself reads as a blank
    // and a line end.
    shown.log.appendLine(QStringLiteral("\n"));
    shown.log.appendText(QStringLiteral("tail"));
    QTRY_VERIFY(!shown.view.framePending());

    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(&shown.view);
    QVERIFY(box);
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("MONITOR RX text log"));
    QVERIFY(box->state().readOnly && box->state().multiLine);
    QAccessibleTextInterface *text = box->textInterface();
    QVERIFY(text);
    // A screen reader gets byte 0 as the symbol U+2400, where the box shows <00>.
    const QString all = QString::fromUtf8("AB\r\nx\u2400y\n \ntail"); // line ends as they came
    QCOMPARE(text->characterCount(), all.size());
    QCOMPARE(text->text(0, text->characterCount()), all);

    int start = -1, end = -1;
    // Offset 5 is inside "x", U+2400, "y", "\n", which runs from 4 to 8.
    QCOMPARE(text->textAtOffset(5, QAccessible::LineBoundary, &start, &end),
             QString::fromUtf8("x\u2400y\n"));
    QCOMPARE((QList<int>{start, end}), (QList<int>{4, 8}));
    QCOMPARE(text->textAfterOffset(5, QAccessible::LineBoundary, &start, &end),
             QStringLiteral(" \n"));
    QCOMPARE(text->textBeforeOffset(5, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("AB\r\n"));
    // At the very end, the last line, which has no line end.
    QCOMPARE(text->textAtOffset(all.size(), QAccessible::LineBoundary, &start, &end),
             QStringLiteral("tail"));

    // Selecting through the interface selects in the box, and the other way round.
    text->setSelection(0, 4, 7);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("x<00>y"));
    shown.view.selectAll();
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE((QList<int>{start, end}), (QList<int>{0, int(all.size())}));

    // Offsets count from the oldest text kept.
    TextLog::Limits limits;
    limits.maxLines = 2;
    ShownLog full(limits);
    full.appendLines(0, 5);
    QTRY_VERIFY(!full.view.framePending());
    QCOMPARE(QAccessible::queryAccessibleInterface(&full.view)->textInterface()->text(0, 100),
             QStringLiteral("line 3\nline 4\n"));
}

void tst_LogView::showsTimesInAGutter()
{
    ShownLog shown;
    int second = 0;
    // One clock call per line: 14:05:00.250 for the first line, 14:05:01.250 for the second.
    shown.log.setClock([&second] { return at(14, 5, second++, 250); });
    shown.log.appendLine(QStringLiteral("COMFORM : 01 00 01 2C"));
    // 120 characters, wider than a row, so the second line wraps.
    shown.log.appendText(QString(120, u'x')); // takes more than one row
    QTRY_VERIFY(!shown.view.framePending());
    QVERIFY(!shown.view.timesShown());
    const QStringList plain = shown.view.visibleRows();
    QCOMPARE(plain.first(), QStringLiteral("COMFORM : 01 00 01 2C"));

    // The menu entry toggles times on; the same entry below toggles them off.
    chooseFromMenu(shown.view, QStringLiteral("Show Times"));
    QVERIFY(shown.view.timesShown());
    const QStringList timed = shown.view.visibleRows();
    QCOMPARE(timed.first(), QStringLiteral("14:05:00.250 COMFORM : 01 00 01 2C"));
    QVERIFY2(timed.at(1).startsWith(QStringLiteral("14:05:01.250 xxx")), qPrintable(timed.at(1)));
    // Rows that go on a line have blanks where the time would be: 13 of them, as wide as
    // "hh:mm:ss.zzz ".
    QVERIFY2(timed.at(2).startsWith(QStringLiteral("             xxx")), qPrintable(timed.at(2)));
    // The gutter takes room from the text, so the long line takes more rows.
    QVERIFY(timed.size() > plain.size());
    // With times and blanks taken out, the text is the same; only where rows break has changed.
    QCOMPARE(timed.join(QString())
                 .remove(QStringLiteral("14:05:00.250 "))
                 .remove(QStringLiteral("14:05:01.250 "))
                 .remove(u' '),
             plain.join(QString()).remove(u' '));

    chooseFromMenu(shown.view, QStringLiteral("Show Times"));
    QVERIFY(!shown.view.timesShown());
    // Times off again, the rows are as before.
    QCOMPARE(shown.view.visibleRows(), plain);
}

void tst_LogView::savesTheWholeText_data()
{
    QTest::addColumn<bool>("timesShown");
    QTest::addColumn<QByteArray>("expected");

    // The log gets é as one Latin-1 character and it is saved as UTF-8 (C3 A9); a real escape byte
    // stays raw, while the text "<1B>" stays text.
    const QByteArray text = QByteArrayLiteral("CH Select    : 01 00 01 20 04 04\n\n"
                                              "A\x00\xC3\xA9<1B>\x1B\r\n"
                                              " 01 02  03 ");
    QTest::newRow("without times") << false << text;
    // The clock's first call, 08:30:00, went to "dropped", which the limit removed, so kept times
    // begin at 08:30:01; the separator line saves as an empty line, with its time when times are
    // shown.
    QTest::newRow("with times") << true
                                << QByteArrayLiteral(
                                       "08:30:01.001 CH Select    : 01 00 01 20 04 04\n"
                                       "08:30:02.001 \n"
                                       "08:30:03.001 A\x00\xC3\xA9<1B>\x1B\r\n"
                                       "08:30:04.001  01 02  03 ");
}

// The file holds the lines the box shows, each with its time when times are shown; a
// received line keeps its own end (here CR LF).
void tst_LogView::savesTheWholeText()
{
    QFETCH(bool, timesShown);
    QFETCH(QByteArray, expected);

    // Limited, so the oldest line has gone: the file holds what the log holds.
    TextLog::Limits limits;
    // Five lines appended with four kept: "dropped" goes.
    limits.maxLines = 4;
    ShownLog shown(limits);
    // Wide enough that every line takes one row, so the file and the screen can be compared line
    // for line.
    shown.view.resize(600, 300); // every line on one row
    int second = 0;
    shown.log.setClock([&second] { return at(8, 30, second++, 1); });
    shown.log.appendLine(QStringLiteral("dropped"));
    shown.log.appendLine(QStringLiteral("CH Select    : 01 00 01 20 04 04"));
    shown.log.appendLine(QStringLiteral("\n")); // the TX log's separator line
    // Ten characters: A, byte 0, é, the text "<1B>", escape, CR and LF.
    shown.log.appendText(QString::fromLatin1("A\0\xE9<1B>\x1B\r\n", 10));
    // The two appendText calls make one unfinished last line, " 01 02  03 ", saved with no line
    // end.
    shown.log.appendText(QStringLiteral(" 01 02 "));
    shown.log.appendText(QStringLiteral(" 03 "));
    shown.view.setTimesShown(timesShown);

    RecordingMessages messages;
    shown.view.setMessageSink(messages);
    QTemporaryDir dir;
    // A name with a blank in it.
    const QString fileName = dir.filePath(QStringLiteral("monitor log.txt"));
    QFile old(fileName);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // 100000 bytes, far longer than what is saved: the save must leave none of them behind.
    old.write(QByteArray(100000, 'z')); // longer than the log: nothing of it may remain
    old.close();

    chooseFromMenu(shown.view, QStringLiteral("Save As..."), fileName);
    QCOMPARE(messages.errors, QStringList());
    const QByteArray saved = contentsOf(fileName);
    QCOMPARE(saved, expected);
    // No other file is left in the folder beside the saved one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"monitor log.txt"});

    // Line by line, the file against the screen.
    QTRY_VERIFY(!shown.view.framePending());
    QStringList savedLines;
    // Split at any line end, then shown as the box shows each line: each must match its row.
    for (const QString &line :
         QString::fromUtf8(saved).split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        savedLines.append(LogView::shownText(line));
    QCOMPARE(savedLines, allRows(shown.view));
}

void tst_LogView::refusesAnUnwritableFolder()
{
    ShownLog shown;
    shown.log.appendLine(QStringLiteral("CH Select    : 01 00 01 20 04 04"));
    RecordingMessages messages;
    shown.view.setMessageSink(messages);

    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("kept.txt"));
    QFile kept(fileName);
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.write("what the user had\n");
    kept.close();
    // The folder loses its write bit; kept.txt keeps its own, so the refusal comes from writing in
    // the folder.
    QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Declared after dir, so it runs before the folder is removed and gives the write bit back
    // first.
    const auto restore = qScopeGuard([&dir] {
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    });

    {
        const PermissionChecksEnforced enforced;
        // The save runs only while this is active, and the check makes sure it is.
        QVERIFY(enforced.active());
        chooseFromMenu(shown.view, QStringLiteral("Save As..."), fileName);
    }
    // One error, naming the file; the system's reason follows and is not compared.
    QCOMPARE(messages.errors.size(), 1);
    QVERIFY2(messages.errors[0].startsWith(QStringLiteral("Cannot write \"%1\": ").arg(fileName)),
             qPrintable(messages.errors[0]));
    // What the user had is still there, whole, and nothing new was made beside it.
    QCOMPARE(contentsOf(fileName), QByteArray("what the user had\n"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.txt"});
}

void tst_LogView::everyMenuEntryHasItsKey()
{
    ShownLog shown;
    RecordingMessages messages;
    shown.view.setMessageSink(messages);
    shown.appendLines(0, 3);
    // As menuEntries shows them: mnemonic marks, a tab and the key; Stop Logging is listed even
    // while nothing is logged.
    QCOMPARE(menuEntries(shown.view),
             (QStringList{"&Copy\tCtrl+C", "Select &All\tCtrl+A", "&Find...\tCtrl+F",
                          "Find &Next\tF3", "Find Pre&vious\tShift+F3", "Save As...\tCtrl+S",
                          "Log to File...\tCtrl+L", "Stop Logging\tCtrl+Shift+L",
                          "Show Times\tCtrl+T", "Follow New Lines\tEnd"}));
}

void tst_LogView::keysDoWhatTheMenuDoes()
{
    ShownLog shown;
    RecordingMessages messages;
    shown.view.setMessageSink(messages);
    shown.appendLines(0, 300);
    QTRY_VERIFY(!shown.view.framePending());
    // Keys go to the focused widget of the active window: the box must have the focus for its keys
    // to work.
    shown.view.activateWindow();
    shown.view.setFocus();
    QVERIFY(shown.view.hasFocus());

    QTest::keyClick(&shown.view, Qt::Key_T, Qt::ControlModifier);
    QVERIFY(shown.view.timesShown());
    QTest::keyClick(&shown.view, Qt::Key_A, Qt::ControlModifier);
    // The selection holds the lines alone, with no times, though times are now shown.
    QCOMPARE(shown.view.selectedText(), shown.log.lines().join(u'\n'));
    QTest::keyClick(&shown.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), shown.log.lines().join(u'\n'));
    QTest::keyClick(&shown.view, Qt::Key_PageUp);
    QVERIFY(!shown.view.following());
    QTest::keyClick(&shown.view, Qt::Key_End);
    QVERIFY(shown.view.following());

    QTemporaryDir dir;
    const QString saved = dir.filePath(QStringLiteral("saved.txt"));
    // No entry given: the key opens the file dialog itself, with no menu in between.
    answerDialogs([&] { QTest::keyClick(&shown.view, Qt::Key_S, Qt::ControlModifier); },
                  QString(), saved);
    // Times were turned on by Ctrl+T above, so the file has them.
    QCOMPARE(contentsOf(saved), shown.log.wholeText(TextLog::Times::With).toUtf8());

    const QString logged = dir.filePath(QStringLiteral("logged.log"));
    // After a modal dialog the box must be made active and focused again for the next key to reach
    // it.
    QApplication::setActiveWindow(&shown.view); // back from the dialog
    shown.view.setFocus();
    answerDialogs([&] { QTest::keyClick(&shown.view, Qt::Key_L, Qt::ControlModifier); },
                  QString(), logged);
    QCOMPARE(shown.view.loggingTo(), logged);
    QApplication::setActiveWindow(&shown.view);
    shown.view.setFocus();
    QTest::keyClick(&shown.view, Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(shown.view.loggingTo(), QString());

    QTest::keyClick(&shown.view, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(shown.view.findBar() && shown.view.findBar()->isVisible());
    // The focus goes to a widget inside the find bar, so typing searches at once.
    QVERIFY(shown.view.findBar()->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(messages.errors, QStringList());
}

namespace {

// Rows of the viewport's picture that hold the mark of a hit, or the selection (the hit
// shown).
int rowsWithHits(LogView &view)
{
    // The colour of the selection, which marks the current hit.
    const QColor selection = view.palette().color(QPalette::Highlight);
    const QImage image = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int rowHeight = view.fontMetrics().lineSpacing();
    int rows = 0;
    // Rows from the top margin of 4, each counted only if all of it fits in the picture.
    for (int top = 4; top + rowHeight <= image.height(); top += rowHeight) {
        bool marked = false;
        // One line of pixels just below the row's top, across the width: a pixel of the hit colour
        // or the selection colour marks the row.
        for (int x = 0; x < image.width() && !marked; ++x)
            marked = image.pixelColor(x, top + 1) == QColor(0xFF, 0xE0, 0x70) ||
                     image.pixelColor(x, top + 1) == selection;
        rows += marked ? 1 : 0;
    }
    return rows;
}

} // namespace

void tst_LogView::findBarFindsAndCounts()
{
    ShownLog shown;
    // Every third line, from 0, is an Error line: 100 of them.
    for (int i = 0; i < 300; ++i)
        shown.log.appendLine(i % 3 == 0 ? QStringLiteral("PeerIP 127.0.0.1 Error %1").arg(i)
                                        : QStringLiteral("CH Select    : %1").arg(i));
    QTRY_VERIFY(!shown.view.framePending());
    shown.view.activateWindow();
    shown.view.setFocus();
    // From the top, so the first hit selected is the first in the log.
    shown.view.verticalScrollBar()->setValue(0);
    QTest::keyClick(&shown.view, Qt::Key_F, Qt::ControlModifier);
    FindBar *bar = shown.view.findBar();
    auto *text = bar->findChild<QLineEdit *>(QStringLiteral("findText"));
    QVERIFY(text && text->hasFocus());

    // Match case off: "error" finds "Error"; the first hit from the top is selected.
    QTest::keyClicks(text, QStringLiteral("error 1"));
    QCOMPARE(shown.view.selectedText(), QStringLiteral("Error 1"));
    // 36 = 12, 15 and 18, then 102 to 198 in steps of 3, which is 33 lines.
    QTRY_COMPARE(bar->status(), QStringLiteral("1 of 36")); // 12, 15, 18, 102 ... 198
    // Every hit on screen is marked.
    QTRY_VERIFY(!shown.view.visibleHits().isEmpty());
    QCOMPARE(rowsWithHits(shown.view), shown.view.visibleHits().size());
    // Each visible hit is a row index, a start and an end within that row.
    for (const QList<int> &hit : shown.view.visibleHits()) {
        const QString row = shown.view.visibleRows().at(hit[0]);
        QCOMPARE(row.mid(hit[1], hit[2] - hit[1]).toLower(), QStringLiteral("error 1"));
    }

    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(bar->status(), QStringLiteral("2 of 36"));
    QTest::keyClick(text, Qt::Key_F3);
    QCOMPARE(bar->status(), QStringLiteral("3 of 36"));
    QCOMPARE(shown.view.selectedText(), QStringLiteral("Error 1"));
    QTest::keyClick(text, Qt::Key_F3, Qt::ShiftModifier);
    // Back two from 3 of 36: 1 of 36.
    QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
    QCOMPARE(bar->status(), QStringLiteral("1 of 36"));
    // Back once more from the first, round to the last.
    QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier); // round the top
    QCOMPARE(bar->status(), QStringLiteral("36 of 36"));
    // Showing a hit holds the box where the hit is.
    QVERIFY(!shown.view.following()); // held at the hit

    // Match case on: nothing; a clear "Not found".
    auto *matchCase = bar->findChild<QToolButton *>(QStringLiteral("matchCase"));
    QVERIFY(!matchCase->isChecked());
    // Every Error line starts with a capital, so with match case on nothing is found.
    text->setText(QStringLiteral("error"));
    QTest::mouseClick(matchCase, Qt::LeftButton);
    QCOMPARE(bar->status(), QStringLiteral("Not found"));
    QTRY_VERIFY(shown.view.visibleHits().isEmpty());
    // The field's background changes when nothing is found.
    QVERIFY(text->palette().color(QPalette::Base) != shown.view.palette().color(QPalette::Base));

    // New text is counted as it arrives.
    QTest::keyClicks(text, QStringLiteral("x"));
    // "errorx" is not in the log yet.
    QCOMPARE(bar->status(), QStringLiteral("Not found"));
    // The new line holds the only hit; the count takes it in once F3 is pressed.
    shown.log.appendLine(QStringLiteral("errorx"));
    QTest::keyClick(text, Qt::Key_F3);
    QTRY_COMPARE(bar->status(), QStringLiteral("1 of 1"));
    // A hit shown at the very end holds the box there too.
    QVERIFY(!shown.view.following());
    // Held at that hit, one more line must not move the rows.
    const QStringList atHit = shown.view.visibleRows();
    shown.log.appendLine(QStringLiteral("one more"));
    QTRY_VERIFY(!shown.view.framePending());
    QCOMPARE(shown.view.visibleRows(), atHit);

    // Escape closes it and gives the focus back to the box.
    QTest::keyClick(text, Qt::Key_Escape);
    QVERIFY(!bar->isVisible());
    // Escape gives the focus back to the box and takes away the marks of hits.
    QVERIFY(shown.view.hasFocus());
    QVERIFY(shown.view.visibleHits().isEmpty());
}

void tst_LogView::screenReadersReachEveryEntry()
{
    ShownLog shown;
    shown.view.setAccessibleName(QStringLiteral("MONITOR TX log"));
    RecordingMessages messages;
    shown.view.setMessageSink(messages);
    shown.appendLines(0, 300);
    QTRY_VERIFY(!shown.view.framePending());

    QAccessibleActionInterface *actions =
        QAccessible::queryAccessibleInterface(&shown.view)->actionInterface();
    QVERIFY(actions);
    // The menu's entries, without their "..." or mnemonic marks.
    for (const char *name : {"Copy", "Select All", "Find", "Save As", "Log to File", "Show Times",
                             "Follow New Lines"})
        QVERIFY2(actions->actionNames().contains(QLatin1String(name)), name);
    QCOMPARE(actions->keyBindingsForAction(QStringLiteral("Show Times")), QStringList{"Ctrl+T"});
    actions->doAction(QStringLiteral("Show Times"));
    QVERIFY(shown.view.timesShown());
    actions->doAction(QStringLiteral("Find"));
    FindBar *bar = shown.view.findBar();
    QVERIFY(bar && bar->isVisible());

    // The find bar's controls, by name, and what pressing them does.
    const auto accessible = [bar](const char *objectName) {
        QObject *object = bar->findChild<QObject *>(QLatin1String(objectName));
        return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
    };
    QCOMPARE(accessible("findText")->text(QAccessible::Name), QStringLiteral("Find in MONITOR TX log"));
    QCOMPARE(accessible("findPrevious")->text(QAccessible::Name), QStringLiteral("Previous hit"));
    QCOMPARE(accessible("closeFind")->text(QAccessible::Name), QStringLiteral("Close find bar"));
    // Text put in by a program through the accessible interface, not by keys.
    accessible("findText")->editableTextInterface()->insertText(0, QStringLiteral("line 29"));
    QCOMPARE(bar->status(), QString()); // typed by a program: no find yet
    auto *text = bar->findChild<QLineEdit *>(QStringLiteral("findText"));
    QTest::keyClick(text, Qt::Key_End); // then the user types on
    QTest::keyClicks(text, QStringLiteral("9"));
    QCOMPARE(shown.view.selectedText(), QStringLiteral("line 299"));
    QAccessibleInterface *matchCase = accessible("matchCase");
    QCOMPARE(matchCase->text(QAccessible::Name), QStringLiteral("Match case"));
    matchCase->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(bar->caseSensitivity() == Qt::CaseSensitive);
    QTest::keyClick(text, Qt::Key_Backspace); // the same place: the start of "line 299"
    QTRY_COMPARE(bar->status(), QStringLiteral("11 of 11")); // 29, 290 ... 299
    accessible("findNext")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(bar->status(), QStringLiteral("1 of 11"));
    // The hit is in view: at or below the first position shown.
    QCOMPARE(shown.view.firstVisiblePosition() <= shown.view.selectionStart(), true);

    // The mark of a hold follows again when pressed.
    shown.appendLines(300, 310);
    QTRY_VERIFY(!shown.view.framePending());
    QAccessibleInterface *mark =
        QAccessible::queryAccessibleInterface(shown.view.findChild<QToolButton *>(QStringLiteral("followMark")));
    QCOMPARE(mark->text(QAccessible::Name), QStringLiteral("Follow new lines"));
    QCOMPARE(mark->text(QAccessible::Description), QStringLiteral("10 new lines below"));
    mark->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(shown.view.following());
    // Times are shown, so the row ends in the line's text after its time.
    QTRY_VERIFY(lastRow(shown.view).endsWith(QStringLiteral(" line 309")));

    accessible("closeFind")->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(!bar->isVisible());
}

void tst_LogView::enterPressesTheFocusedFindButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("status"); // after Enter, from the first of three hits
    QTest::addColumn<bool>("open");
    QTest::addColumn<bool>("matchCase");

    // From "1 of 3": next gives 2, previous goes round to 3.
    QTest::newRow("Next hit") << "findNext" << "2 of 3" << true << false;
    QTest::newRow("Previous hit") << "findPrevious" << "3 of 3" << true << false;
    // Match case leaves only "alpha" itself.
    QTest::newRow("Match case") << "matchCase" << "1 of 1" << true << true;
    // Close hides the bar and leaves the status as it was.
    QTest::newRow("Close find bar") << "closeFind" << "1 of 3" << false << false;
}

// Tabbed to, a button of the find bar takes Enter as it takes Space; Enter in the text goes on
// finding.
void tst_LogView::enterPressesTheFocusedFindButton()
{
    QFETCH(QString, button);
    QFETCH(QString, status);
    QFETCH(bool, open);
    QFETCH(bool, matchCase);

    ShownLog shown;
    // Three hits with match case off: alpha, Alpha and ALPHA.
    for (const char *line : {"alpha", "beta", "Alpha", "gamma", "ALPHA"})
        shown.log.appendLine(QLatin1String(line));
    QTRY_VERIFY(!shown.view.framePending());
    QApplication::setActiveWindow(&shown.view);
    shown.view.setFocus();
    QTRY_VERIFY(shown.view.hasFocus());
    QTest::keyClick(&shown.view, Qt::Key_F, Qt::ControlModifier);
    FindBar *bar = shown.view.findBar();
    QVERIFY(bar);
    QTest::keyClicks(bar->findChild<QLineEdit *>(QStringLiteral("findText")),
                     QStringLiteral("alpha"));
    QTRY_COMPARE(bar->status(), QStringLiteral("1 of 3"));

    auto *pressed = bar->findChild<QToolButton *>(button);
    QVERIFY(pressed);
    // As if tabbed to, so the button holds the focus when Enter comes.
    pressed->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(pressed->hasFocus());
    QTest::keyClick(pressed, Qt::Key_Return);
    QTRY_COMPARE(bar->status(), status);
    QCOMPARE(bar->isVisible(), open);
    QCOMPARE(bar->caseSensitivity() == Qt::CaseSensitive, matchCase);
}

// A screen reader reads, as the box's description, whether it follows new lines or holds,
// how many lines wait below a hold (what the mark says), and whether times are shown. (The
// box tells it of each change too; that event reaches no one without a platform's
// accessibility, as here offscreen.)
void tst_LogView::screenReadersReadHowTheBoxShows()
{
    ShownLog shown;
    shown.appendLines(0, 100);
    QTRY_VERIFY(!shown.view.framePending());
    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(&shown.view);
    const auto description = [box] { return box->text(QAccessible::Description); };
    QCOMPARE(description(), QStringLiteral("Following new lines"));

    // Parts join with ", " in the description.
    box->actionInterface()->doAction(QStringLiteral("Show Times"));
    QCOMPARE(description(), QStringLiteral("Following new lines, times shown"));
    shown.view.setFocus();
    QTest::keyClick(&shown.view, Qt::Key_PageUp);
    QCOMPARE(description(), QStringLiteral("Holding, times shown"));
    shown.appendLines(100, 103);
    // QTRY: the count in the description follows only once the frame has taken in the new lines.
    QTRY_COMPARE(description(), QStringLiteral("Holding, 3 new lines below, times shown"));
    shown.appendLines(103, 104);
    QTRY_COMPARE(description(), QStringLiteral("Holding, 4 new lines below, times shown"));
    box->actionInterface()->doAction(QStringLiteral("Follow New Lines"));
    QCOMPARE(description(), QStringLiteral("Following new lines, times shown"));
    box->actionInterface()->doAction(QStringLiteral("Show Times"));
    QCOMPARE(description(), QStringLiteral("Following new lines"));
}

void tst_LogView::logsToAFileFromTheMenu()
{
    ShownLog shown;
    RecordingMessages messages;
    shown.view.setMessageSink(messages);
    int second = 0;
    // 09:15:00 goes to "before"; the two lines logged get 01 and 02.
    shown.log.setClock([&second] { return at(9, 15, second++, 0); });
    shown.log.appendLine(QStringLiteral("before"));
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("tx.log"));

    chooseFromMenu(shown.view, QStringLiteral("Log to File..."), fileName);
    QCOMPARE(shown.view.loggingTo(), fileName);
    // While logging, the menu offers Stop Logging with its key.
    QVERIFY(menuEntries(shown.view).contains(QStringLiteral("Stop Logging\tCtrl+Shift+L")));
    shown.log.appendLine(QStringLiteral("CH Select    : 01 00 01 20 04 04"));
    shown.log.appendLine(QStringLiteral("\n"));
    // Only lines after logging began: "before" is not in the file; each line has its time.
    const QByteArray expected = "09:15:01.000 CH Select    : 01 00 01 20 04 04\n09:15:02.000 \n";
    // QTRY: the writer writes the lines later, not as they are appended.
    QTRY_COMPARE(contentsOf(fileName), expected);

    chooseFromMenu(shown.view, QStringLiteral("Stop Logging"));
    QCOMPARE(shown.view.loggingTo(), QString());
    shown.log.appendLine(QStringLiteral("after"));
    // Twice LogFileWriter::HandOverMs, so a line still on its way would have reached the file by
    // now; "after" must not.
    QTest::qWait(2 * LogFileWriter::HandOverMs);
    QCOMPARE(contentsOf(fileName), expected);
    QCOMPARE(messages.errors, QStringList());
}

// Runs each private slot of tst_LogView in turn, each _data slot's rows one by one.
QTEST_MAIN(tst_LogView)
#include "tst_logview.moc"
