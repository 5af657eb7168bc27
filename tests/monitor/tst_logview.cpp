#include "logview.h"
#include "textlog.h"

#include <QScrollBar>
#include <QTest>

namespace {

// A log shown in a box of the MONITOR's size, on screen (offscreen platform).
struct ShownLog
{
    explicit ShownLog(const TextLog::Limits &limits = {}) : log(limits)
    {
        view.showLog(log);
        view.resize(310, 186);
        view.show();
        if (!QTest::qWaitForWindowExposed(&view))
            qFatal("log view not exposed");
    }
    void appendLines(int from, int to)
    {
        for (int i = from; i < to; ++i)
            log.appendLine(QStringLiteral("line %1").arg(i));
    }

    TextLog log;
    LogView view;
};

} // namespace

class tst_LogView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void showsTheEndAfterEveryAppend();
    void showsControlCharacters();
    void selectionStaysWhereTheUserPutIt();
    void copiesLinesWhole();
};

void tst_LogView::showsTheEndAfterEveryAppend()
{
    ShownLog shown;
    shown.appendLines(0, 500);
    QCOMPARE(shown.view.visiblePieces().last(), QStringLiteral("line 499"));

    // Scrolled back by the user, the next append brings the end into view again.
    shown.view.verticalScrollBar()->setValue(0);
    QCOMPARE(shown.view.visiblePieces().first(), QStringLiteral("line 0"));
    shown.log.appendText(QStringLiteral(" 01 02 "));
    shown.log.appendText(QStringLiteral(" 03 "));
    QCOMPARE(shown.view.visiblePieces().last(), QStringLiteral(" 01 02  03 "));
    QCOMPARE(shown.view.verticalScrollBar()->value(), shown.view.verticalScrollBar()->maximum());

    shown.log.clear();
    QVERIFY(shown.view.visiblePieces().isEmpty());
}

void tst_LogView::showsControlCharacters()
{
    ShownLog shown;
    shown.log.appendText(QString::fromLatin1("A\0B\x1B\x7F\tC\r\n", 9));
    shown.log.appendLine(QStringLiteral("\n"));
    QCOMPARE(shown.view.visiblePieces(),
             (QStringList{QString::fromUtf8("A\u2400B\u241B\u2421\u2409C"), QString()}));
}

void tst_LogView::selectionStaysWhereTheUserPutIt()
{
    TextLog::Limits limits;
    limits.maxLines = 100;
    ShownLog shown(limits);
    shown.appendLines(0, 10);

    // Drag across the first two rows.
    QWidget *viewport = shown.view.viewport();
    const int row = shown.view.fontMetrics().lineSpacing();
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4 + row / 2));
    QTest::mouseMove(viewport,
                     QPoint(4 + shown.view.fontMetrics().horizontalAdvance(QStringLiteral("line")),
                            4 + row + row / 2));
    QTest::mouseRelease(
        viewport, Qt::LeftButton, Qt::NoModifier,
        QPoint(4 + shown.view.fontMetrics().horizontalAdvance(QStringLiteral("line")),
               4 + row + row / 2));
    QCOMPARE(shown.view.selectedText(), QStringLiteral("line 0\nline"));

    shown.appendLines(10, 60);
    QCOMPARE(shown.view.selectedText(), QStringLiteral("line 0\nline"));

    // Once the selected lines are dropped, what is left of the selection goes with them.
    shown.appendLines(60, 101);
    QCOMPARE(shown.log.lines().first(), QStringLiteral("line 1"));
    QCOMPARE(shown.view.selectedText(), QStringLiteral("line"));
    shown.appendLines(101, 103);
    QCOMPARE(shown.view.selectedText(), QString());
}

void tst_LogView::copiesLinesWhole()
{
    ShownLog shown;
    QString runOn;
    for (int i = 0; i < 300; ++i) {
        const QString chunk =
            QStringLiteral(" %1 ").arg(i % 256, 2, 16, QLatin1Char('0')).toUpper();
        runOn += chunk;
        shown.log.appendText(chunk);
    }
    shown.log.appendLine(
        QStringLiteral("PeerIP 127.0.0.1, PeerPort 50000 recv Message : \"010001200104\""));
    QVERIFY(shown.log.pieceCount() > 2); // the run-on line is held, and shown, in pieces

    shown.view.selectAll();
    QCOMPARE(shown.view.selectedText(),
             runOn + QStringLiteral(
                         "\nPeerIP 127.0.0.1, PeerPort 50000 recv Message : \"010001200104\""));
}

QTEST_MAIN(tst_LogView)
#include "tst_logview.moc"
