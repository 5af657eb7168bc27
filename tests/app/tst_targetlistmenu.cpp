#include "conversion.h"
#include "mainwindowbench.h"
#include "targetlist.h"
#include "targetlistmenu.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// "Save Targets..." and "Load Targets..." of the main window's target list: the --targets
// format of kseries-cli, a bad file refused whole, no address twice, the last file remembered,
// and both reached from the list's menu (also while "IP ALL" disables it), from the keys and
// as actions of the list.
class tst_TargetListMenu : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void savedListLoadsBack();
    void badFileAddsNothing_data();
    void badFileAddsNothing();
    void listThatWouldNotLoadIsNotSaved();
    void largeFileLoadsAtOnce();
    void reachedFromTheMenuAndTheKeys_data();
    void reachedFromTheMenuAndTheKeys();

private:
    TargetListMenu &menu() { return *bench->form().findChild<TargetListMenu *>(); }
    QStringList listed() const;
    QString write(const char *name, const QByteArray &text);

    QTemporaryDir m_dir;
    std::unique_ptr<MainWindowBench> bench;
};

void tst_TargetListMenu::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

void tst_TargetListMenu::init()
{
    QSettings().clear();
    bench = std::make_unique<MainWindowBench>();
}

void tst_TargetListMenu::cleanup()
{
    bench.reset();
}

QStringList tst_TargetListMenu::listed() const
{
    QStringList texts;
    const TargetList &list = bench->session().targets();
    for (int row = 0; row < list.count(); ++row)
        texts << list.text(row);
    return texts;
}

QString tst_TargetListMenu::write(const char *name, const QByteArray &text)
{
    const QString fileName = m_dir.filePath(QString::fromLatin1(name));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(text);
    return fileName;
}

void tst_TargetListMenu::savedListLoadsBack()
{
    bench->addTarget(QStringLiteral("127.0.0.2"));
    bench->addTarget(QStringLiteral("127.0.0.10"));
    const QString fileName = m_dir.filePath(QStringLiteral("bench.txt"));
    menu().saveTo(fileName);
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("# K-Series targets: one address a line (kseries-cli "
                                        "--targets FILE)\n127.0.0.2\n127.0.0.10\n"));

    // Into a list that has one of them already: the other is added, nothing twice.
    bench->session().targets().clear();
    bench->addTarget(QStringLiteral("127.0.0.10"));
    menu().loadFrom(fileName);
    QCOMPARE(listed(), (QStringList{QStringLiteral("127.0.0.10"), QStringLiteral("127.0.0.2")}));
    QCOMPARE(QSettings().value(QLatin1String(TargetListMenu::LastFileKey)).toString(), fileName);
}

void tst_TargetListMenu::badFileAddsNothing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("a bad line after good ones")
        << QByteArray("# fleet\n127.0.0.2\n\n127.0.0.3 # bay 2\n127.1\n127.0.0.4\n")
        << QStringLiteral("fleet.txt:5: '127.1' is not a dotted IPv4 address");
}

void tst_TargetListMenu::badFileAddsNothing()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, message);
    const QString fileName = write("fleet.txt", text);
    try {
        menu().loadFrom(fileName);
        QFAIL("a bad file was taken");
    } catch (const AppError &error) {
        QVERIFY2(error.message().endsWith(message), qPrintable(error.message()));
    }
    QCOMPARE(listed(), QStringList());
}

// "IP_ADD" takes any text; a list holding one that is not an address is not saved, since
// neither "Load Targets..." nor kseries-cli would take the file: the file there stays as it was.
void tst_TargetListMenu::listThatWouldNotLoadIsNotSaved()
{
    const QByteArray before = "127.0.0.9\n";
    const QString fileName = write("bench.txt", before);
    bench->addTarget(QStringLiteral("127.0.0.2"));
    bench->addTarget(QStringLiteral("bay 2"));
    try {
        menu().saveTo(fileName);
        QFAIL("a list that would not load back was saved");
    } catch (const AppError &error) {
        QVERIFY2(error.message().contains(fileName) && error.message().contains("'bay 2'"),
                 qPrintable(error.message()));
    }
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QVERIFY(QSettings().value(QLatin1String(TargetListMenu::LastFileKey)).isNull());
}

// A fleet of 100,000 addresses (a tenth of what a file may hold) loads in a moment, into a
// list shown on screen, each address once; the window was held up for about a minute.
void tst_TargetListMenu::largeFileLoadsAtOnce()
{
    QByteArray text;
    constexpr int Count = 100000;
    for (int i = 0; i < Count; ++i)
        text += QStringLiteral("10.%1.%2.%3\n")
                    .arg(i >> 16)
                    .arg((i >> 8) & 255)
                    .arg(i & 255)
                    .toLatin1();
    text += "10.0.0.7\n"; // once more
    const QString fileName = write("fleet.txt", text);
    bench->addTarget(QStringLiteral("10.0.0.5"));
    bench->form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&bench->form()));

    // One change of the rows for the whole file: a row at a time, each laid out by the list
    // and each looked up among all before it, took half a minute for this file.
    QSignalSpy inserted(&bench->session().targets(), &QAbstractItemModel::rowsInserted);
    menu().loadFrom(fileName);
    QCoreApplication::processEvents(); // the list lays out what it shows
    QCOMPARE(inserted.count(), 1);
    const QStringList texts = listed();
    QCOMPARE(texts.size(), Count);
    QCOMPARE(texts.first(), QStringLiteral("10.0.0.5"));
    QCOMPARE(texts.at(1), QStringLiteral("10.0.0.0"));
    QCOMPARE(texts.last(), QStringLiteral("10.1.134.159"));
}

void tst_TargetListMenu::reachedFromTheMenuAndTheKeys_data()
{
    QTest::addColumn<bool>("ipAll");
    QTest::addColumn<QString>("way"); // "menu", "key" or a screen reader's "action"
    QTest::newRow("menu of the disabled list (IP ALL)") << true << "menu";
    QTest::newRow("menu of the list") << false << "menu";
    QTest::newRow("Ctrl+O") << true << "key";
    QTest::newRow("action of the disabled list (IP ALL)") << true << "action";
    QTest::newRow("action of the list") << false << "action";
}

void tst_TargetListMenu::reachedFromTheMenuAndTheKeys()
{
    QFETCH(bool, ipAll);
    QFETCH(QString, way);
    const QString fileName = write("two.txt", "127.0.0.2\n127.0.0.3\n");
    bench->form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&bench->form()));
    bench->form().activateWindow();
    if (!ipAll)
        bench->click(QStringLiteral("CheckBox17"));
    auto *list = bench->find<QListView>(QStringLiteral("CheckListBox1"));
    QCOMPARE(list->isEnabled(), !ipAll);

    QStringList menuEntries;
    QString dialogTitle;
    QTimer answer;
    connect(&answer, &QTimer::timeout, this, [&] {
        if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            if (!menuEntries.isEmpty())
                return;
            for (QAction *action : popup->actions())
                menuEntries << action->text() + u'\t' + action->shortcut().toString();
            popup->setActiveAction(popup->actions().at(1)); // Load Targets...
            QTimer::singleShot(0, popup, [popup] { QTest::keyClick(popup, Qt::Key_Return); });
            return;
        }
        if (auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget())) {
            dialogTitle = dialog->windowTitle();
            // Typed into the name box, as a user does; the dialog reads its folder in a thread
            // of its own and may clear the name meanwhile, so type until it holds, then Enter.
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!name)
                return;
            if (dialog->selectedFiles() != QStringList{fileName}) {
                name->setText(fileName);
                return;
            }
            QTest::keyClick(name, Qt::Key_Return);
        }
    });
    answer.start(20);
    if (way == QLatin1String("key")) {
        QTest::keyClick(&bench->form(), Qt::Key_O, Qt::ControlModifier);
    } else if (way == QLatin1String("action")) {
        // As the list's own actions, named as in the menu, with the keys the menu shows.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(list);
        QAccessibleActionInterface *actions = accessible ? accessible->actionInterface() : nullptr;
        QVERIFY(actions);
        QVERIFY(actions->actionNames().contains(QStringLiteral("Save Targets")));
        QVERIFY(actions->actionNames().contains(QStringLiteral("Load Targets")));
        QCOMPARE(actions->keyBindingsForAction(QStringLiteral("Save Targets")).value(0),
                 QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText));
        QCOMPARE(actions->keyBindingsForAction(QStringLiteral("Load Targets")).value(0),
                 QKeySequence(QKeySequence::Open).toString(QKeySequence::NativeText));
        actions->doAction(QStringLiteral("Load Targets"));
    } else {
        const QPoint pos = list->viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, list->viewport()->mapToGlobal(pos));
        QApplication::sendEvent(list->viewport(), &event);
    }
    QTRY_COMPARE(listed(), (QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")}));
    QCOMPARE(dialogTitle, QStringLiteral("Load Targets"));
    if (way == QLatin1String("menu"))
        QCOMPARE(menuEntries, (QStringList{QStringLiteral("Save Targets...\tCtrl+S"),
                                           QStringLiteral("Load Targets...\tCtrl+O")}));
}

QTEST_MAIN(tst_TargetListMenu)
#include "tst_targetlistmenu.moc"
