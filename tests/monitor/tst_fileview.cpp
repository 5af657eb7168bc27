#include "fileview.h"
#include "logview.h"
#include "textlog.h"

#include <QAccessible>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <limits>

namespace {

// The DATA box's look: Arial 8 in 119 x 415.
template <typename Box> void lookLikeTheDataBox(Box &box)
{
    box.setFont(QFont(QStringLiteral("Arial"), 8));
    box.resize(119, 415);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

} // namespace

class tst_FileView : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void wrapsAsALogBoxDoes_data();
    void wrapsAsALogBoxDoes();
    void scrollsRowByRowThroughLongLines();
    void selectsCopiesAndFinds();
    void findBarKeysGoRoundTheEnds();
    void dragSelects();
    void keepsTheVersionItOpened();
    void readByAScreenReader();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("default.ini")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_FileView::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_FileView::wrapsAsALogBoxDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("keys") << "[PAGE1]\nCH1=1\nCH2=200\n";
    QTest::newRow("words") << "; a page store kept by hand, with notes that run on for a while\n";
    QTest::newRow("a word wider than the row")
        << "; " + QString(60, u'w') + " and then some more words\n";
    QTest::newRow("blanks hanging at a row's end") << "; words" + QString(40, u' ') + "after\n";
    QTest::newRow("quoted hex digits") << "note=\"0102030405060708090A0B0C0D0E0F1011121314\"\n";
    QTest::newRow("control characters and wide ones")
        << QStringLiteral("; tab\there, escape \x1B, Gr\u00FC\u00DFe \u20AC\u20AC\u20AC "
                          "\u4E2D\u6587\u4E2D\u6587\u4E2D\u6587\u4E2D\u6587\n");
    QTest::newRow("empty lines and no last line end") << "\n\n[PAGE2]\n\nCH1=21";
}

// The rows a log box makes of the same text, at the same width, in the same font.
void tst_FileView::wrapsAsALogBoxDoes()
{
    QFETCH(QString, text);
    writeFile(path(), text.toUtf8());

    FileView view;
    lookLikeTheDataBox(view);
    view.showFile(path());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    TextLog log(TextLog::Limits{std::numeric_limits<qsizetype>::max(),
                                std::numeric_limits<qsizetype>::max()});
    LogView logBox;
    lookLikeTheDataBox(logBox);
    logBox.setFollowsEnd(false);
    logBox.showLog(log);
    log.appendText(text);
    logBox.show();
    QVERIFY(QTest::qWaitForWindowExposed(&logBox));
    QTRY_VERIFY(!logBox.framePending());

    QCOMPARE(view.text(), text);
    QVERIFY(view.visibleRows().size() > 1);
    QCOMPARE(view.visibleRows(), logBox.visibleRows());
}

// A line of 150 KB breaks into rows worked out a piece of it at a time. Row by row down and
// back up, the rows are the same, and the rows of each line put together are the line.
void tst_FileView::scrollsRowByRowThroughLongLines()
{
    QByteArray longLine = "; ";
    for (int i = 0; longLine.size() < 150 * 1000; ++i)
        longLine += "word" + QByteArray::number(i % 97) + (i % 13 ? " " : "\"0A0B0C0D0E0F\" ");
    const QByteArray file = "[PAGE1]\r\nCH1=1\r\n" + longLine + "\r\n\r\nCH2=2\r\n";
    writeFile(path(), file);

    FileView view;
    lookLikeTheDataBox(view);
    view.resize(800, 200); // rows of about 150 characters: fewer to go through
    view.showFile(path());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QStringList down;
    qint64 top = -1;
    while (view.firstVisiblePosition() != top) {
        top = view.firstVisiblePosition();
        down.append(view.visibleRows().constFirst());
        view.scrollRows(1);
    }
    // The last page is full: its rows follow the top row.
    down.append(view.visibleRows().mid(1));
    QStringList up = view.visibleRows();
    for (int i = 0; i < 4 + down.size(); ++i) {
        view.scrollRows(-1);
        up.prepend(view.visibleRows().constFirst());
    }
    up = up.mid(up.lastIndexOf(QStringLiteral("[PAGE1]")));
    QCOMPARE(up.size(), down.size());
    QVERIFY(up == down);

    const qsizetype first = down.indexOf(QStringLiteral("CH1=1")) + 1;
    const qsizetype after = down.lastIndexOf(QString());
    QVERIFY(after - first > 500);
    QVERIFY(down.mid(first, after - first).join(QString()) == QString::fromLatin1(longLine));
    QCOMPARE(down.mid(after), (QStringList{QString(), QStringLiteral("CH2=2")}));

    // The scroll bar stands for the place in the file: half way is half way down the long
    // line, the end is the last page.
    QScrollBar *bar = view.verticalScrollBar();
    bar->setValue(bar->maximum() / 2);
    const qint64 middle = view.firstVisiblePosition();
    QVERIFY(qAbs(middle - file.size() / 2) < 1000);
    QVERIFY(QString::fromLatin1(longLine).contains(view.visibleRows().constFirst()));
    bar->setValue(bar->maximum());
    QCOMPARE(view.visibleRows(), down.mid(down.size() - view.visibleRows().size()));
    bar->setValue(0);
    QCOMPARE(view.visibleRows().constFirst(), QStringLiteral("[PAGE1]"));
}

void tst_FileView::selectsCopiesAndFinds()
{
    writeFile(path(), "[PAGE1]\nCH1=1\n; ch1 was 7\n[PAGE2]\nCH1=21\n");
    FileView view;
    lookLikeTheDataBox(view);
    view.showFile(path());
    view.show();
    view.activateWindow();
    view.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&view));

    QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("[PAGE1]\nCH1=1\n; ch1 was 7\n[PAGE2]\nCH1=21"));

    // From the top: the next hit each time, round the end; match case skips "ch1".
    view.setSelection(0, 0);
    QStringList found;
    for (int i = 0; i < 4; ++i) {
        QVERIFY(view.find(QStringLiteral("ch1="), Qt::CaseInsensitive, true));
        found << QString::number(view.selectionStart()) + ":" + view.selectedText();
    }
    QCOMPARE(found, (QStringList{"8:CH1=", "34:CH1=", "8:CH1=", "34:CH1="}));
    QVERIFY(view.find(QStringLiteral("ch1"), Qt::CaseSensitive, false));
    QCOMPARE(view.selectionStart(), 16);
    QVERIFY(!view.find(QStringLiteral("PAGE3"), Qt::CaseInsensitive, true));
    QCOMPARE(view.selectedText(), QStringLiteral("ch1"));

    // The find bar, on its key, takes what is selected: "ch1", the second of three hits.
    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    auto *findText = view.findChild<QLineEdit *>(QStringLiteral("findText"));
    QVERIFY(findText && findText->isVisible());
    QCOMPARE(findText->text(), QStringLiteral("ch1"));
    QTRY_COMPARE(view.findStatus(), QStringLiteral("2 of 3"));
    // Typing finds from there, Enter goes on round the end.
    findText->clear();
    QTest::keyClicks(findText, QStringLiteral("page"));
    QCOMPARE(view.selectionStart(), 27); // [PAGE2]
    QTRY_COMPARE(view.findStatus(), QStringLiteral("2 of 2"));
    QTest::keyClick(findText, Qt::Key_Return);
    QCOMPARE(view.selectedText(), QStringLiteral("PAGE"));
    QCOMPARE(view.selectionStart(), 1);
    QCOMPARE(view.findStatus(), QStringLiteral("1 of 2"));
    QTest::keyClicks(findText, QStringLiteral("9"));
    QCOMPARE(view.findStatus(), QStringLiteral("Not found"));
}

// The log boxes' find bar, on a file: its keys, its count, hits of characters of two bytes.
void tst_FileView::findBarKeysGoRoundTheEnds()
{
    writeFile(path(), QStringLiteral("[PAGE1]\nCH1=1\nCH2=2\n; Gr\u00FC\u00DFe\nch3=3\n").toUtf8());
    FileView view;
    lookLikeTheDataBox(view);
    view.showFile(path());
    view.show();
    view.activateWindow();
    view.setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&view));
    const int textTop = view.viewport()->geometry().top();

    QTest::keyClick(&view, Qt::Key_F, Qt::ControlModifier);
    QVERIFY(view.findBar() && view.findBar()->isVisible());
    auto *findText = view.findBar()->findChild<QLineEdit *>(QStringLiteral("findText"));
    QVERIFY(findText->hasFocus());
    QVERIFY(view.viewport()->geometry().top() >= textTop + view.findBar()->height());
    QCOMPARE(view.findStatus(), QString());

    QTest::keyClicks(findText, QStringLiteral("ch"));
    QCOMPARE(view.selectionStart(), 8);
    QTRY_COMPARE(view.findStatus(), QStringLiteral("1 of 3"));
    const auto step = [&](Qt::Key key, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(findText, key, modifiers);
        return QString::number(view.selectionStart()) + " " + view.findStatus();
    };
    QCOMPARE(step(Qt::Key_F3, Qt::NoModifier), QStringLiteral("14 2 of 3"));
    QCOMPARE(step(Qt::Key_F3, Qt::ShiftModifier), QStringLiteral("8 1 of 3"));
    QCOMPARE(step(Qt::Key_Return, Qt::ShiftModifier), QStringLiteral("30 3 of 3")); // round the top
    QCOMPARE(step(Qt::Key_Enter, Qt::NoModifier), QStringLiteral("8 1 of 3"));      // round the end

    findText->clear();
    QTest::keyClicks(findText, QStringLiteral("\u00DFE"));
    QCOMPARE(view.selectedText(), QStringLiteral("\u00DFe"));
    QCOMPARE(view.selectionEnd() - view.selectionStart(), 3); // two bytes and one
    QTRY_COMPARE(view.findStatus(), QStringLiteral("1 of 1"));
    const QColor found = findText->palette().color(QPalette::Base);
    QTest::keyClicks(findText, QStringLiteral("x"));
    QCOMPARE(view.findStatus(), QStringLiteral("Not found"));
    QVERIFY(findText->palette().color(QPalette::Base) != found);

    QTest::keyClick(findText, Qt::Key_Escape);
    QVERIFY(!view.findBar()->isVisible());
    QVERIFY(view.hasFocus());
    QCOMPARE(view.viewport()->geometry().top(), textTop);
}

// As in a log box: a drag with the left button selects, another button leaves the selection be,
// a click drops it.
void tst_FileView::dragSelects()
{
    writeFile(path(), "[PAGE1]\nCH1=1\nCH2=2\n");
    FileView view;
    lookLikeTheDataBox(view);
    view.showFile(path());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QWidget *viewport = view.viewport();
    const int row = view.fontMetrics().lineSpacing();
    const QPoint end(4 + view.fontMetrics().horizontalAdvance(QStringLiteral("CH")) + 1,
                     4 + row + row / 2);
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4 + row / 2));
    QTest::mouseMove(viewport, end);
    QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, end);
    QCOMPARE(view.selectedText(), QStringLiteral("[PAGE1]\nCH"));
    QCOMPARE(view.cursorPosition(), 10);

    QTest::mouseClick(viewport, Qt::MiddleButton, Qt::NoModifier, QPoint(4, 4 + 2 * row));
    QTest::mouseMove(viewport, QPoint(4, 4 + row / 2));
    QCOMPARE(view.selectedText(), QStringLiteral("[PAGE1]\nCH"));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(4, 4 + 2 * row));
    QCOMPARE(view.selectedText(), QString());
    QCOMPARE(view.selectionStart(), 14);
}

// The box reads the file it opened: one renamed over it does not change what it shows, and one
// cut short by someone else shows less.
void tst_FileView::keepsTheVersionItOpened()
{
    const QByteArray first = "[PAGE1]\nCH1=1\nCH2=2\nCH3=3\n";
    writeFile(path(), first);
    FileView view;
    lookLikeTheDataBox(view);
    view.showFile(path());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QString other = m_dir->filePath(QStringLiteral("other.ini"));
    writeFile(other, "[PAGE9]\n");
    QVERIFY(QFile::rename(path(), path() + ".old"));
    QVERIFY(QFile::rename(other, path()));
    QCOMPARE(view.text(), QString::fromLatin1(first));

    QVERIFY(QFile::resize(path() + ".old", 8));
    QCOMPARE(view.visibleRows(), (QStringList{"[PAGE1]", "", "", ""})); // lines gone read empty
    view.scrollRows(10);
    view.repaint();
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    view.repaint();

    view.showFile(path());
    QCOMPARE(view.visibleRows(), QStringList{"[PAGE9]"});
}

// A screen reader reads the text from the file, line by line, and finds the menu's entries as
// actions.
void tst_FileView::readByAScreenReader()
{
    const QByteArray file = "[PAGE1]\r\nCH1=1\r\n[PAGE2]\r\nCH1=21";
    writeFile(path(), file);
    FileView view;
    view.setAccessibleName(QStringLiteral("MONITOR DATA"));
    lookLikeTheDataBox(view);
    view.showFile(path());
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QAccessibleInterface *box = QAccessible::queryAccessibleInterface(&view);
    QVERIFY(box && box->textInterface() && box->actionInterface());
    QCOMPARE(box->text(QAccessible::Name), QStringLiteral("MONITOR DATA"));
    QAccessibleTextInterface *text = box->textInterface();
    QCOMPARE(text->characterCount(), file.size());
    QCOMPARE(text->text(0, text->characterCount()), QString::fromLatin1(file));
    int start = 0;
    int end = 0;
    QCOMPARE(text->textAtOffset(10, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("CH1=1\r\n"));
    QCOMPARE((QList<int>{start, end}), (QList<int>{9, 16}));
    QCOMPARE(text->textAfterOffset(10, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("[PAGE2]\r\n"));
    QCOMPARE(text->textBeforeOffset(10, QAccessible::LineBoundary, &start, &end),
             QStringLiteral("[PAGE1]\r\n"));
    QCOMPARE(text->textBeforeOffset(3, QAccessible::LineBoundary, &start, &end), QString());

    QAccessibleActionInterface *actions = box->actionInterface();
    QVERIFY(actions->actionNames().contains(QStringLiteral("Select All")));
    QVERIFY(actions->actionNames().contains(QStringLiteral("Find")));
    actions->doAction(QStringLiteral("Select All"));
    QCOMPARE(text->selectionCount(), 1);
    text->selection(0, &start, &end);
    QCOMPARE((QList<int>{start, end}), (QList<int>{0, int(file.size())}));
    QCOMPARE(view.selectedText(), QStringLiteral("[PAGE1]\nCH1=1\n[PAGE2]\nCH1=21"));
}

QTEST_MAIN(tst_FileView)
#include "tst_fileview.moc"
