// Group radio buttons, "ALL_CH", the master slider and the
// multi-channel "SEND", on the real tabs of a real TForm1.

#include "brightnesspanels.h"
#include "brightnesstab.h"
#include "formrig.h"
#include "targetlist.h"
#include "tform2.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <limits>

using protocol::LevelWidth;

// Each test builds its own FormRig. Links come up only where a test calls openSerial or
// activateUdp, so moves made before that send nothing.
class tst_BrightnessTab : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Master slider
    void masterSendsOnePairForCheckedRows_data();
    void masterSendsOnePairForCheckedRows();
    void masterOnBothLinksSendsAndLogsTwice_data();
    void masterOnBothLinksSendsAndLogsTwice();
    void masterPausesAfterEveryDatagram();
    void masterWithNoLinkIsSilent();
    void clickOnMasterThenOnRow_data();
    void clickOnMasterThenOnRow();
    void masterKeepsRowsSilentWithoutFocus_data();
    void masterKeepsRowsSilentWithoutFocus();
    void kbPageMasterOnlyEdits();
    void screenReaderHearsTheMasterLevel_data();
    void screenReaderHearsTheMasterLevel();
    void screenReaderSetsALevelOutOfRange_data();
    void screenReaderSetsALevelOutOfRange();

    // Groups and ALL_CH
    void ch2ThenAllChTwice_data();
    void ch2ThenAllChTwice();
    void allChUnderCh8ThenCh4ThenAllCh_data();
    void allChUnderCh8ThenCh4ThenAllCh();
    void ch8AfterCh2EnablesRowsUnchecked_data();
    void ch8AfterCh2EnablesRowsUnchecked();
    void groupsAndAllChSendNothingAndKeepLevels_data();
    void groupsAndAllChSendNothingAndKeepLevels();
    void allChTogglesPerTab();

    // Multi-channel SEND
    void sendTypedLevels_data();
    void sendTypedLevels();
    void sendOnSerialInRowOrder();
    void sendTakesTheTypedValueNotTheSlider();
    void sendStopsAtABoxThatIsNotANumber_data();
    void sendStopsAtABoxThatIsNotANumber();
    void sendOnBothLinksLogsEachRowTwice_data();
    void sendOnBothLinksLogsEachRowTwice();
    void sendWithNothingCheckedOrNoLinkDoesNothing_data();
    void sendWithNothingCheckedOrNoLinkDoesNothing();
    void sendPacing();
};

namespace {

// 0..255 on KA and 0..999 elsewhere. A master position p stands for the level maximum - p.
int maximumOf(const QString &tab)
{
    return tab == QLatin1String("KA") ? 255 : 999;
}

LevelWidth widthOf(const QString &tab)
{
    // The level width passed to protocol::commandPair: one byte on KA, two on the other tabs.
    return tab == QLatin1String("KA") ? LevelWidth::OneByte : LevelWidth::TwoBytes;
}

QCheckBox *rowCheck(FormRig &rig, const QString &tab, int row)
{
    // Rows are 1-based here and the name lists 0-based, so row 1 is checkBoxes.at(0).
    return rig.find<QCheckBox>(tabNames(tab).checkBoxes.at(row - 1));
}

QLineEdit *rowBox(FormRig &rig, const QString &tab, int row)
{
    return rig.find<QLineEdit>(tabNames(tab).levelBoxes.at(row - 1));
}

QScrollBar *rowSlider(FormRig &rig, const QString &tab, int row)
{
    return rig.find<QScrollBar>(tabNames(tab).sliders.at(row - 1));
}

void clickGroup(FormRig &rig, const QString &tab, int group) // 0: CH2, 1: CH4, 2: CH8
{
    clickControl(rig.find<QRadioButton>(tabNames(tab).groupButtons.at(group)));
}

void clickAllCh(FormRig &rig, const QString &tab)
{
    clickControl(rig.find<QPushButton>(tabNames(tab).allCh));
}

// Ticks the rows' check boxes as the user does.
void tick(FormRig &rig, const QString &tab, const QList<int> &rows)
{
    // Clicking toggles, so ticking the same row again unticks it;
    // sendWithNothingCheckedOrNoLinkDoesNothing relies on that.
    for (int row : rows)
        clickControl(rowCheck(rig, tab, row));
}

QList<int> checkedRows(FormRig &rig, const QString &tab)
{
    QList<int> rows;
    // The rows come back in ascending order, whatever order they were ticked in.
    for (int row = 1; row <= 8; ++row) {
        if (rowCheck(rig, tab, row)->isChecked())
            rows << row;
    }
    return rows;
}

QList<int> enabledRows(FormRig &rig, const QString &tab)
{
    QList<int> rows;
    for (int row = 1; row <= 8; ++row) {
        const bool check = rowCheck(rig, tab, row)->isEnabled();
        const bool box = rowBox(rig, tab, row)->isEnabled();
        const bool slider = rowSlider(rig, tab, row)->isEnabled();
        // A row's three controls must be enabled or disabled together; a mixed row ends the run
        // with qFatal rather than returning a partial list.
        if (check != box || box != slider)
            qFatal("row %d of %s half enabled", row, qPrintable(tab));
        if (check)
            rows << row;
    }
    return rows;
}

// Gives the master slider the keyboard focus as a user's click or Tab does.
bool focusMaster(FormRig &rig, const QString &tab)
{
    if (!rig.showActive())
        return false;
    rig.selectTab(tab);
    auto *master = rig.find<QScrollBar>(tabNames(tab).master);
    // Focus is set directly with a mouse reason and then waited for; it arrives only once the
    // window is active.
    master->setFocus(Qt::MouseFocusReason);
    // False if the focus has not arrived within qWaitFor's default timeout.
    return QTest::qWaitFor([&] { return master->hasFocus(); });
}

quint8 maskOf(const QList<int> &rows)
{
    quint8 mask = 0;
    // ORs each row's channel bit into the mask: an empty list gives 0, and a repeated row changes
    // nothing.
    for (int row : rows)
        mask |= protocol::channelBit(row);
    return mask;
}

QStringList pairLogFor(quint8 mask, int level, LevelWidth width)
{
    // The expected log lines are built from the same commandPair as the frame, in the shape
    // pairLog gives.
    const auto pair = protocol::commandPair(mask, level, width);
    return pairLog(hexOf(pair.channelSelect), hexOf(pair.brightValue));
}

const QList<int> allRows = {1, 2, 3, 4, 5, 6, 7, 8};

// Rows for KA, KB and KC; KB-PAGE is added only when asked, because its master only edits and it
// has no SEND.
void addTabColumn(bool withPage)
{
    QTest::addColumn<QString>("tab");
    QTest::newRow("KA") << "KA";
    QTest::newRow("KB") << "KB";
    QTest::newRow("KC") << "KC";
    if (withPage)
        QTest::newRow("KB-PAGE") << "KB-PAGE";
}

} // namespace

// ---------------------------------------------------------------- master slider

void tst_BrightnessTab::masterSendsOnePairForCheckedRows_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("datagram");

    // position is the master's scroll value, and the level sent is maximum - position. E.g. KA
    // position 55 gives 255 - 55 = 200, and KB position 743 gives 999 - 743 = 256.
    QTest::newRow("KA no row, top: mask 00, 255")
        << "KA" << QList<int>{} << 0 << "01 00 01 20 00 04 01 00 01 28 FF 04";
    QTest::newRow("KA rows 1 3, 200")
        << "KA" << QList<int>{1, 3} << 55 << "01 00 01 20 05 04 01 00 01 28 C8 04";
    QTest::newRow("KA all rows, bottom: 0")
        << "KA" << allRows << 255 << "01 00 01 20 FF 04 01 00 01 28 00 04";
    QTest::newRow("KB no row, 1") << "KB" << QList<int>{} << 998
                                  << "01 00 01 20 00 04 01 00 02 28 01 00 04";
    QTest::newRow("KB rows 2 4 6, 256")
        << "KB" << QList<int>{2, 4, 6} << 743 << "01 00 01 20 2A 04 01 00 02 28 00 01 04";
    QTest::newRow("KB all rows, top: 999")
        << "KB" << allRows << 0 << "01 00 01 20 FF 04 01 00 02 28 E7 03 04";
    QTest::newRow("KC rows 1 2 5, 500")
        << "KC" << QList<int>{1, 2, 5} << 499 << "01 00 01 20 13 04 01 00 02 28 F4 01 04";
    QTest::newRow("KC all rows, bottom: 0")
        << "KC" << allRows << 999 << "01 00 01 20 FF 04 01 00 02 28 00 00 04";
    QTest::newRow("KC row 8, 255")
        << "KC" << QList<int>{8} << 744 << "01 00 01 20 80 04 01 00 02 28 FF 00 04";
}

void tst_BrightnessTab::masterSendsOnePairForCheckedRows()
{
    QFETCH(QString, tab);
    QFETCH(QList<int>, rows);
    QFETCH(int, position);
    QFETCH(QString, datagram);

    FormRig rig;
    const TabNames &names = tabNames(tab);
    auto *master = rig.find<QScrollBar>(names.master);
    QCOMPARE(master->value(), maximumOf(tab)); // starts at the bottom
    // If the slider already sits at the target position, the later setValue would change nothing
    // and emit nothing. Moving it one step first makes that setValue a real change.
    if (master->value() == position)
        master->setValue(position - 1); // no link yet: silent, and overwritten below
    tick(rig, tab, rows);
    // The link comes up only after the ticks and the pre-move, so only the move below reaches the
    // receiver.
    QVERIFY(rig.activateUdp());

    master->setValue(position);
    QVERIFY(!rig.session().channelSendSuppressed()); // held only while the rows move

    // E.g. KC position 499 gives 999 - 499 = 500.
    const int level = maximumOf(tab) - position;
    const auto received = rig.datagrams(1);
    QCOMPARE(received.size(), 1);
    QCOMPARE(hexOf(received.at(0).data), datagram);
    QVERIFY(rig.datagramRest().isEmpty()); // the rows it moved sent nothing of their own
    for (int row = 1; row <= 8; ++row) {
        const bool moved = rows.contains(row);
        // Moved rows show the level as a plain number without leading zeros; the rest keep the 000
        // from FormCreate.
        QCOMPARE(rowBox(rig, tab, row)->text(),
                 moved ? QString::number(level) : QStringLiteral("000"));
        QCOMPARE(rowSlider(rig, tab, row)->value(), moved ? level : 0);
    }
    QCOMPARE(rig.find<QLineEdit>(names.masterBox)->text(), QString::number(level));
    // One pair is logged, built from the ticked rows' mask and the level in the tab's width.
    QCOMPARE(rig.txLines(), pairLogFor(maskOf(rows), level, widthOf(tab)));
    // One pause after the single datagram to the single target.
    QCOMPARE(rig.pauses.pauses, QVector<int>{1});
    QVERIFY(rig.messages.messages.isEmpty());
}

void tst_BrightnessTab::masterOnBothLinksSendsAndLogsTwice_data()
{
    addTabColumn(false);
}

void tst_BrightnessTab::masterOnBothLinksSendsAndLogsTwice()
{
    QFETCH(QString, tab);
    FormRig rig;
    tick(rig, tab, {1, 8});
    // Both links up: the serial port in RS232 mode, and the UDP link activated directly
    // (the mode switch would keep only one).
    QVERIFY(rig.openSerial());
    QVERIFY(rig.activateUdp());
    QVERIFY(focusMaster(rig, tab));

    // Position 0 is the top, so the level equals the tab's maximum.
    rig.find<QScrollBar>(tabNames(tab).master)->setValue(0);

    // 0x81 is the mask this test expects for rows 1 and 8.
    const auto pair = protocol::commandPair(0x81, maximumOf(tab), widthOf(tab));
    // Reads exactly the pair's length from the pty master and compares it as hex, so a failure
    // shows readable bytes.
    QCOMPARE(hexOf(rig.serialBytes(int(pair.joined().size()))), hexOf(pair.joined()));
    const auto received = rig.datagrams(1);
    QCOMPARE(received.size(), 1);
    QCOMPARE(hexOf(received.at(0).data), hexOf(pair.joined()));
    const QStringList once = pairLogFor(0x81, maximumOf(tab), widthOf(tab));
    // One log entry per link, so the same pair appears twice.
    QCOMPARE(rig.txLines(), once + once);
    QVERIFY(rig.serialRest().isEmpty());
    QVERIFY(rig.datagramRest().isEmpty());
}

void tst_BrightnessTab::masterPausesAfterEveryDatagram()
{
    // "IP ALL" off, two of three targets ticked: the master still pauses after each one.
    FormRig rig(
        {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")});
    QVERIFY(rig.activateUdp());
    // Clicking CheckBox17 turns sending to all targets off, as the next check confirms; targets 0
    // and 2 are then picked by index.
    clickControl(rig.find<QCheckBox>(QStringLiteral("CheckBox17")));
    QVERIFY(!rig.session().targets().sendToAll());
    rig.session().targets().setChecked(0, true);
    rig.session().targets().setChecked(2, true);

    rig.find<QScrollBar>(QStringLiteral("ScrollBar9"))->setValue(0);

    const auto received = rig.datagrams(2);
    QCOMPARE(received.size(), 2);
    // The order of arrival is not fixed, so the addresses are sorted before comparing.
    QStringList to = {received.at(0).to, received.at(1).to};
    to.sort();
    QCOMPARE(to, QStringList({"127.0.0.1", "127.0.0.3"}));
    // The master pauses once per datagram even with IP ALL off, unlike SEND in sendPacing.
    QCOMPARE(rig.pauses.pauses, QVector<int>({1, 1}));
}

void tst_BrightnessTab::masterWithNoLinkIsSilent()
{
    FormRig rig;
    tick(rig, QStringLiteral("KC"), {3});
    QVERIFY(focusMaster(rig, QStringLiteral("KC")));

    // Position 900 on KC gives level 999 - 900 = 99. Both row 3's box (Memo11) and the master box
    // (Memo17) show it, though no link is up.
    rig.find<QScrollBar>(QStringLiteral("ScrollBar9"))->setValue(900);

    // With no link there is no message box and no log line, but the boxes still follow the master.
    QVERIFY(rig.messages.messages.isEmpty());
    QVERIFY(rig.txLines().isEmpty());
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("Memo11"))->text(), QStringLiteral("99"));
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("Memo17"))->text(), QStringLiteral("99"));
}

void tst_BrightnessTab::clickOnMasterThenOnRow_data()
{
    addTabColumn(false);
}

void tst_BrightnessTab::clickOnMasterThenOnRow()
{
    // The user clicks the master's track (one step up), then a row slider's track: the
    // master's rows stay silent, the row clicked afterwards sends its own pair.
    QFETCH(QString, tab);
    FormRig rig;
    QVERIFY(rig.showActive());
    rig.selectTab(tab);
    clickAllCh(rig, tab); // all eight rows checked; the button has the focus
    QVERIFY(rig.activateUdp());
    const TabNames &names = tabNames(tab);
    auto *master = rig.find<QScrollBar>(names.master);

    // A click in the middle of the track, above the handle at the bottom. The test expects one
    // step of 1 up, the page step the master has, so the position becomes max - 1, i.e. level 1.
    QTest::mouseClick(master, Qt::LeftButton, Qt::NoModifier,
                      QPoint(master->width() / 2, master->height() / 2));

    QCOMPARE(master->value(), maximumOf(tab) - 1);
    auto received = rig.datagrams(1);
    QCOMPARE(received.size(), 1);
    // All eight rows are checked, so the mask is 0xFF: one datagram for the master and none from
    // the rows it moved.
    QCOMPARE(received.at(0).data, protocol::commandPair(0xFF, 1, widthOf(tab)).joined());
    QVERIFY(rig.datagramRest().isEmpty());
    for (int row = 1; row <= 8; ++row)
        QCOMPARE(rowSlider(rig, tab, row)->value(), 1);

    auto *row3 = rowSlider(rig, tab, 3);
    // A click near the right end of row 3's track, to the right of its handle at 1, which the test
    // expects to page it up to 2.
    QTest::mouseClick(row3, Qt::LeftButton, Qt::NoModifier,
                      QPoint(row3->width() - 30, row3->height() / 2));

    // The suppression held during the master move must be cleared by now, or this row would stay
    // silent.
    QVERIFY(!rig.session().channelSendSuppressed());
    QCOMPARE(row3->value(), 2);
    received = rig.datagrams(1);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).data, protocol::commandPair(0x04, 2, widthOf(tab)).joined());
    QCOMPARE(rowBox(rig, tab, 3)->text(), QStringLiteral("2"));
}

void tst_BrightnessTab::masterKeepsRowsSilentWithoutFocus_data()
{
    QTest::addColumn<bool>("linkUp");
    QTest::newRow("UDP up") << true;
    QTest::newRow("no link") << false;
}

void tst_BrightnessTab::masterKeepsRowsSilentWithoutFocus()
{
    // A wheel notch over the "KA" master while MONITOR is the active window: the rows it
    // moves send nothing of their own and open no box; only the master's pair goes out.
    QFETCH(bool, linkUp);
    FormRig rig;
    QVERIFY(rig.showActive());
    rig.selectTab(QStringLiteral("KA"));
    tick(rig, QStringLiteral("KA"), {1, 2});
    if (linkUp)
        QVERIFY(rig.activateUdp());
    clickControl(rig.find<QPushButton>(QStringLiteral("Button5"))); // MONITOR
    TForm2 *monitor = rig.form().monitorWindow();
    monitor->activateWindow();
    // QTRY_VERIFY waits until the monitor window has really become the active one.
    QTRY_VERIFY(QApplication::activeWindow() == monitor);
    auto *master = rig.find<QScrollBar>(QStringLiteral("ScrollBar18"));
    QVERIFY(!master->hasFocus());

    const QPoint at(master->width() / 2, master->height() / 2);
    // One notch is 120 eighths of a degree, positive, so scrolling up. It is sent straight to the
    // master, which never had the focus.
    QWheelEvent notch(at, master->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(master, &notch);

    // The step size is left to the scroll bar, and the level is read back from the position it
    // reached.
    QVERIFY(master->value() < 255);
    const int level = 255 - master->value();
    QCOMPARE(rowSlider(rig, QStringLiteral("KA"), 1)->value(), level);
    QCOMPARE(rowSlider(rig, QStringLiteral("KA"), 2)->value(), level);
    QVERIFY(rig.messages.messages.isEmpty());
    QVERIFY(rig.messages.errors.isEmpty());
    if (linkUp) {
        const auto received = rig.datagrams(1);
        QCOMPARE(received.size(), 1);
        // The test expects mask 0x03 for rows 1 and 2, in KA's one-byte width.
        QCOMPARE(received.at(0).data,
                 protocol::commandPair(0x03, level, protocol::LevelWidth::OneByte).joined());
        QVERIFY(rig.datagramRest().isEmpty());
        QCOMPARE(rig.txLines(), pairLogFor(0x03, level, protocol::LevelWidth::OneByte));
    } else {
        QVERIFY(rig.txLines().isEmpty());
    }
    QVERIFY(!rig.session().channelSendSuppressed());
}

void tst_BrightnessTab::kbPageMasterOnlyEdits()
{
    FormRig rig;
    const QString tab = QStringLiteral("KB-PAGE");
    tick(rig, tab, {1, 2});
    QVERIFY(rig.openSerial());
    QVERIFY(rig.activateUdp());

    // Position 0 is the top, level 999. On KB-PAGE only the ticked rows' boxes and sliders change.
    rig.find<QScrollBar>(QStringLiteral("ScrollBar28"))->setValue(0);

    for (int row = 1; row <= 8; ++row) {
        QCOMPARE(rowBox(rig, tab, row)->text(),
                 row <= 2 ? QStringLiteral("999") : QStringLiteral("000"));
        QCOMPARE(rowSlider(rig, tab, row)->value(), row <= 2 ? 999 : 0);
    }
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("Memo37"))->text(), QStringLiteral("999"));
    // Both links are up, yet nothing is sent or logged: this master only edits.
    QVERIFY(rig.serialRest().isEmpty());
    QVERIFY(rig.datagramRest().isEmpty());
    QVERIFY(rig.txLines().isEmpty());
    QVERIFY(rig.messages.messages.isEmpty());
}

void tst_BrightnessTab::screenReaderHearsTheMasterLevel_data()
{
    addTabColumn(true);
}

// A screen reader reads and sets the master's level, as its box shows it, not the position
// of the scroll bar (the top is the highest level).
void tst_BrightnessTab::screenReaderHearsTheMasterLevel()
{
    QFETCH(QString, tab);
    FormRig rig;
    auto *master = rig.find<QScrollBar>(tabNames(tab).master);
    auto *box = rig.find<QLineEdit>(tabNames(tab).masterBox);
    // The scroll bar's accessible value interface, as a screen reader would query it.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(master);
    QAccessibleValueInterface *value = accessible ? accessible->valueInterface() : nullptr;
    QVERIFY(value);
    QCOMPARE(value->currentValue().toInt(), 0); // at the bottom
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), maximumOf(tab));

    // Position max - 200 is level 200, read back both as a value and as text.
    master->setValue(maximumOf(tab) - 200);
    QCOMPARE(box->text(), QStringLiteral("200"));
    QCOMPARE(value->currentValue().toInt(), 200);
    QCOMPARE(accessible->text(QAccessible::Value), QStringLiteral("200"));

    // Setting 7 through the interface moves the bar to max - 7.
    value->setCurrentValue(7);
    QCOMPARE(box->text(), QStringLiteral("7"));
    QCOMPARE(master->value(), maximumOf(tab) - 7);
    QVERIFY(rig.messages.messages.isEmpty());
}

void tst_BrightnessTab::screenReaderSetsALevelOutOfRange_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<bool>("master"); // else the slider of row 1
    QTest::addColumn<QVariant>("asked");
    QTest::addColumn<int>("level"); // -1: nothing moves, nothing is sent

    const int lowest = std::numeric_limits<int>::min();
    const int highest = std::numeric_limits<int>::max();
    for (const char *name : {"KA", "KB"}) {
        const QString tab = QString::fromLatin1(name);
        const int top = maximumOf(tab);
        for (const bool master : {true, false}) {
            const QByteArray t = QByteArray(name) + (master ? " master" : " row");
            // Expected ends: values below range clamp to 0, 7.4 ends at 7, and values above range
            // clamp to the tab's top. Text or an empty QVariant gives -1, meaning nothing moves.
            QTest::newRow(t + " -1") << tab << master << QVariant(-1) << 0;
            QTest::newRow(t + " int min") << tab << master << QVariant(lowest) << 0;
            QTest::newRow(t + " -2^33") << tab << master << QVariant(-8589934592.0) << 0;
            QTest::newRow(t + " 7.4") << tab << master << QVariant(7.4) << 7;
            QTest::newRow(t + " top + 1") << tab << master << QVariant(top + 1) << top;
            QTest::newRow(t + " int max") << tab << master << QVariant(highest) << top;
            // -2^33 and 8589934596 lie outside int, so they test the conversion as well as the
            // range.
            QTest::newRow(t + " 2^33") << tab << master << QVariant(8589934596.0) << top;
            QTest::newRow(t + " text") << tab << master << QVariant(QStringLiteral("abc")) << -1;
            QTest::newRow(t + " nothing") << tab << master << QVariant() << -1;
        }
    }
}

// Whatever a screen reader asks for, the level ends within the range, at the end it asked
// towards, and the frame sent carries the level shown; a value that is no number moves nothing.
void tst_BrightnessTab::screenReaderSetsALevelOutOfRange()
{
    QFETCH(QString, tab);
    QFETCH(bool, master);
    QFETCH(QVariant, asked);
    QFETCH(int, level);

    FormRig rig;
    const TabNames &names = tabNames(tab);
    auto *slider = master ? rig.find<QScrollBar>(names.master) : rowSlider(rig, tab, 1);
    auto *box = master ? rig.find<QLineEdit>(names.masterBox) : rowBox(rig, tab, 1);
    tick(rig, tab, {1});
    QVERIFY(rig.activateUdp());
    // Every case starts from level 100: the master at max - 100, or row 1 at 100. The one datagram
    // from this move is taken off first.
    slider->setValue(master ? maximumOf(tab) - 100 : 100);
    QCOMPARE(rig.datagrams(1).size(), 1);

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(slider);
    QVERIFY(accessible && accessible->valueInterface());
    accessible->valueInterface()->setCurrentValue(asked);

    // Level -1 means no change, so everything still shows 100.
    const int shown = level < 0 ? 100 : level;
    QCOMPARE(box->text(), QString::number(shown));
    // Row 1's slider is checked in both cases, because a master move carries its level to the
    // ticked row 1.
    QCOMPARE(rowSlider(rig, tab, 1)->value(), shown);
    QCOMPARE(accessible->valueInterface()->currentValue().toInt(), shown);
    if (level < 0) {
        QVERIFY(rig.datagramRest().isEmpty());
    } else {
        const auto received = rig.datagrams(1);
        QCOMPARE(received.size(), 1);
        QCOMPARE(hexOf(received.at(0).data),
                 hexOf(protocol::commandPair(0x01, level, widthOf(tab)).joined()));
    }
    QVERIFY(rig.messages.messages.isEmpty());
    QVERIFY(rig.messages.errors.isEmpty());
}

// ---------------------------------------------------------------- groups and ALL_CH

void tst_BrightnessTab::ch2ThenAllChTwice_data()
{
    addTabColumn(true);
}

void tst_BrightnessTab::ch2ThenAllChTwice()
{
    QFETCH(QString, tab);
    FormRig rig;
    // All eight rows start enabled, with CH8 (group 2) checked.
    QCOMPARE(enabledRows(rig, tab), allRows);
    QVERIFY(rig.find<QRadioButton>(tabNames(tab).groupButtons.at(2))->isChecked());
    tick(rig, tab, {1, 4, 7});

    // CH2 disables rows 3-8 and unchecks rows 4 and 7; row 1 keeps its tick.
    clickGroup(rig, tab, 0);
    QCOMPARE(checkedRows(rig, tab), QList<int>({1})); // rows 1 and 2 untouched
    QCOMPARE(enabledRows(rig, tab), QList<int>({1, 2}));

    // ALL_CH checks only the enabled rows. The second press unchecks them, and they stay enabled.
    clickAllCh(rig, tab);
    QCOMPARE(checkedRows(rig, tab), QList<int>({1, 2}));
    clickAllCh(rig, tab);
    QCOMPARE(checkedRows(rig, tab), QList<int>{});
    QCOMPARE(enabledRows(rig, tab), QList<int>({1, 2}));
}

void tst_BrightnessTab::allChUnderCh8ThenCh4ThenAllCh_data()
{
    addTabColumn(true);
}

void tst_BrightnessTab::allChUnderCh8ThenCh4ThenAllCh()
{
    QFETCH(QString, tab);
    FormRig rig;

    clickAllCh(rig, tab);
    QCOMPARE(checkedRows(rig, tab), allRows);

    // CH4 keeps rows 1-4 checked and enabled, and unchecks rows 5-8.
    clickGroup(rig, tab, 1);
    QCOMPARE(checkedRows(rig, tab), QList<int>({1, 2, 3, 4}));
    QCOMPARE(enabledRows(rig, tab), QList<int>({1, 2, 3, 4}));

    clickAllCh(rig, tab); // second press: unchecks the group's rows
    QCOMPARE(checkedRows(rig, tab), QList<int>{});
    clickAllCh(rig, tab); // the toggle is back at its first state
    QCOMPARE(checkedRows(rig, tab), QList<int>({1, 2, 3, 4}));
    // After three presses the tab's own count reads 1, the same as after the first.
    QCOMPARE(rig.form().panels().tab(TabId(tabNames(tab).tabIndex))->allChCount(), 1);
}

void tst_BrightnessTab::ch8AfterCh2EnablesRowsUnchecked_data()
{
    addTabColumn(true);
}

void tst_BrightnessTab::ch8AfterCh2EnablesRowsUnchecked()
{
    QFETCH(QString, tab);
    FormRig rig;
    clickAllCh(rig, tab);

    clickGroup(rig, tab, 0);
    // Back on CH8, rows 3-8 are enabled again but stay unchecked; only rows 1 and 2 keep their
    // ticks.
    clickGroup(rig, tab, 2);

    QCOMPARE(enabledRows(rig, tab), allRows);
    QCOMPARE(checkedRows(rig, tab), QList<int>({1, 2}));

    clickGroup(rig, tab, 1); // CH4 from CH8: rows 3-4 stay enabled, 5-8 go
    QCOMPARE(enabledRows(rig, tab), QList<int>({1, 2, 3, 4}));
    clickGroup(rig, tab, 0);
    clickGroup(rig, tab, 1); // CH4 from CH2 enables rows 3-4 again
    QCOMPARE(enabledRows(rig, tab), QList<int>({1, 2, 3, 4}));
}

void tst_BrightnessTab::groupsAndAllChSendNothingAndKeepLevels_data()
{
    addTabColumn(true);
}

void tst_BrightnessTab::groupsAndAllChSendNothingAndKeepLevels()
{
    QFETCH(QString, tab);
    FormRig rig;
    for (int row = 1; row <= 8; ++row)
        rowSlider(rig, tab, row)->setValue(10 * row); // no link: only boxes and messages
    // Row 6's box is typed over, so its box and its slider differ before any group click.
    typeInto(rowBox(rig, tab, 6), QStringLiteral("77"));
    // Clears what the moves without a link recorded, so the checks below see only what the clicks
    // produce.
    rig.messages.clear();
    QVERIFY(rig.openSerial());
    QVERIFY(rig.activateUdp());

    clickAllCh(rig, tab);
    clickGroup(rig, tab, 0);
    clickAllCh(rig, tab);
    clickGroup(rig, tab, 2);

    QVERIFY(rig.serialRest().isEmpty());
    QVERIFY(rig.datagramRest().isEmpty());
    QVERIFY(rig.txLines().isEmpty());
    QVERIFY(rig.messages.messages.isEmpty());
    // Levels survive the clicks: the sliders keep 10 × row, and row 6's box keeps 77 rather than
    // its slider's 60.
    for (int row = 1; row <= 8; ++row) {
        QCOMPARE(rowSlider(rig, tab, row)->value(), 10 * row);
        QCOMPARE(rowBox(rig, tab, row)->text(),
                 row == 6 ? QStringLiteral("77") : QString::number(10 * row));
    }
}

void tst_BrightnessTab::allChTogglesPerTab()
{
    FormRig rig;
    clickAllCh(rig, QStringLiteral("KA"));
    clickAllCh(rig, QStringLiteral("KB")); // its own count: checks, does not uncheck
    clickAllCh(rig, QStringLiteral("KB-PAGE"));

    QCOMPARE(checkedRows(rig, QStringLiteral("KA")), allRows);
    QCOMPARE(checkedRows(rig, QStringLiteral("KB")), allRows);
    // KC was never pressed and stays unchecked.
    QCOMPARE(checkedRows(rig, QStringLiteral("KC")), QList<int>{});
    QCOMPARE(checkedRows(rig, QStringLiteral("KB-PAGE")), allRows);

    // KA's second press unchecks its rows, while KB's separate count leaves KB checked.
    clickAllCh(rig, QStringLiteral("KA"));
    QCOMPARE(checkedRows(rig, QStringLiteral("KA")), QList<int>{});
    QCOMPARE(checkedRows(rig, QStringLiteral("KB")), allRows);
}

// ---------------------------------------------------------------- multi-channel SEND

void tst_BrightnessTab::sendTypedLevels_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QList<int>>("rows");
    QTest::addColumn<QStringList>("texts"); // typed into the rows' boxes
    QTest::addColumn<QStringList>("datagrams");

    // Each data row gives the ticked rows, the texts typed into those rows' boxes in the same
    // order, and the datagrams expected, one per row in row order.
    QTest::newRow("KA rows 1 3") << "KA" << QList<int>{1, 3} << QStringList{"10", "20"}
                                 << QStringList{"01 00 01 20 01 04 01 00 01 28 0A 04",
                                                "01 00 01 20 04 04 01 00 01 28 14 04"};
    // KA sends the typed number cut to its one byte, so 300 goes out as 300 - 256 = 44.
    QTest::newRow("KA 300 sends low 8 bits") << "KA" << QList<int>{2} << QStringList{"300"}
                                             << QStringList{"01 00 01 20 02 04 01 00 01 28 2C 04"};
    // A negative number is accepted and sent in the tab's width; the test requires no error box.
    QTest::newRow("KA -1") << "KA" << QList<int>{8} << QStringList{"-1"}
                           << QStringList{"01 00 01 20 80 04 01 00 01 28 FF 04"};
    QTest::newRow("KB row 7 500") << "KB" << QList<int>{7} << QStringList{"500"}
                                  << QStringList{"01 00 01 20 40 04 01 00 02 28 F4 01 04"};
    QTest::newRow("KB -1") << "KB" << QList<int>{1} << QStringList{"-1"}
                           << QStringList{"01 00 01 20 01 04 01 00 02 28 FF FF 04"};
    // A leading plus, and the leading zeros in 007 below, are read as the number.
    QTest::newRow("KB 999 and +5") << "KB" << QList<int>{5, 6} << QStringList{"999", "+5"}
                                   << QStringList{"01 00 01 20 10 04 01 00 02 28 E7 03 04",
                                                  "01 00 01 20 20 04 01 00 02 28 05 00 04"};
    QTest::newRow("KC 256 and 7") << "KC" << QList<int>{3, 4} << QStringList{"256", "007"}
                                  << QStringList{"01 00 01 20 04 04 01 00 02 28 00 01 04",
                                                 "01 00 01 20 08 04 01 00 02 28 07 00 04"};
    // With no text typed, every box keeps 000 from FormCreate, so all eight rows send level 0. The
    // expected frames are built per row from channelBit, as two upper-case hex digits.
    QStringList zeros;
    for (int row = 1; row <= 8; ++row)
        zeros << QStringLiteral("01 00 01 20 %1 04 01 00 02 28 00 00 04")
                     .arg(int(protocol::channelBit(row)), 2, 16, QLatin1Char('0'))
                     .toUpper();
    QTest::newRow("KC all rows 000") << "KC" << allRows << QStringList() << zeros;
}

void tst_BrightnessTab::sendTypedLevels()
{
    QFETCH(QString, tab);
    QFETCH(QList<int>, rows);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, datagrams);

    FormRig rig;
    tick(rig, tab, rows);
    // Only the first texts.size() rows are typed into; any others keep 000.
    for (int i = 0; i < texts.size(); ++i)
        typeInto(rowBox(rig, tab, rows.at(i)), texts.at(i));
    QVERIFY(rig.activateUdp());

    clickControl(rig.find<QPushButton>(tabNames(tab).send));

    // Asks for as many datagrams as expected; datagramRest then proves that no extra one came.
    const auto received = rig.datagrams(int(datagrams.size()));
    QStringList got;
    for (const auto &datagram : received)
        got << hexOf(datagram.data);
    QCOMPARE(got, datagrams);
    QVERIFY(rig.datagramRest().isEmpty());
    // Three log lines per pair sent: two labelled lines and the separator, as pairLog builds them.
    QCOMPARE(rig.txLines().size(), 3 * datagrams.size());
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_BrightnessTab::sendOnSerialInRowOrder()
{
    // The bench example: "KA", rows 1 and 3 checked, boxes "10" and "20", serial open.
    FormRig rig;
    // The rows are ticked in the order 3, 1, yet row 1 goes out first, because SEND walks the rows
    // in order.
    tick(rig, QStringLiteral("KA"), {3, 1});
    typeInto(rig.find<QLineEdit>(QStringLiteral("Memo1")), QStringLiteral("10"));
    typeInto(rig.find<QLineEdit>(QStringLiteral("Memo3")), QStringLiteral("20"));
    QVERIFY(rig.openSerial());

    clickControl(rig.find<QPushButton>(QStringLiteral("Button8")));

    // 24 bytes: two six-byte commands per row, for two rows.
    QCOMPARE(
        hexOf(rig.serialBytes(24)),
        QStringLiteral("01 00 01 20 01 04 01 00 01 28 0A 04 01 00 01 20 04 04 01 00 01 28 14 04"));
    QCOMPARE(rig.txLines(), pairLog("01 00 01 20 01 04", "01 00 01 28 0A 04") +
                                pairLog("01 00 01 20 04 04", "01 00 01 28 14 04"));
}

void tst_BrightnessTab::sendTakesTheTypedValueNotTheSlider()
{
    FormRig rig;
    // KC's row 2 is moved to 100 while no link is up, so nothing is sent; then its box is given
    // 42.
    rig.find<QScrollBar>(QStringLiteral("ScrollBar11"))->setValue(100); // no link
    typeInto(rig.find<QLineEdit>(QStringLiteral("Memo10")), QStringLiteral("42"));
    tick(rig, QStringLiteral("KC"), {2});
    QVERIFY(rig.activateUdp());

    clickControl(rig.find<QPushButton>(QStringLiteral("Button9")));

    const auto received = rig.datagrams(1);
    QCOMPARE(received.size(), 1);
    // The 42 from the box is sent, and the slider stays at 100: SEND reads the box and does not
    // move the slider.
    QCOMPARE(hexOf(received.at(0).data), QStringLiteral("01 00 01 20 02 04 01 00 02 28 2A 00 04"));
    QCOMPARE(rig.find<QScrollBar>(QStringLiteral("ScrollBar11"))->value(), 100);
}

void tst_BrightnessTab::sendStopsAtABoxThatIsNotANumber_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("text");
    QTest::newRow("KA empty box") << "KA"
                                  << "";
    QTest::newRow("KB letters") << "KB"
                                << "abc";
    QTest::newRow("KC sign only") << "KC"
                                  << "-";
    QTest::newRow("KC digits and letter") << "KC"
                                          << "1a";
}

void tst_BrightnessTab::sendStopsAtABoxThatIsNotANumber()
{
    // Rows 1-5 checked, row 3 holding no integer: rows 1 and 2 go out and are logged, then
    // the error box; rows 3-5 are not sent.
    QFETCH(QString, tab);
    QFETCH(QString, text);

    FormRig rig;
    tick(rig, tab, {1, 2, 3, 4, 5});
    typeInto(rowBox(rig, tab, 1), QStringLiteral("1"));
    typeInto(rowBox(rig, tab, 2), QStringLiteral("2"));
    // Row 3 holds the text under test; rows 4 and 5 keep 000 but are never reached.
    typeInto(rowBox(rig, tab, 3), text);
    QVERIFY(rig.activateUdp());

    clickControl(rig.find<QPushButton>(tabNames(tab).send));

    const auto received = rig.datagrams(2);
    QCOMPARE(received.size(), 2);
    QCOMPARE(received.at(0).data, protocol::commandPair(0x01, 1, widthOf(tab)).joined());
    QCOMPARE(received.at(1).data, protocol::commandPair(0x02, 2, widthOf(tab)).joined());
    QVERIFY(rig.datagramRest().isEmpty());
    // One error box quoting the text in doubled single quotes; the rows before it were already
    // sent and logged.
    QCOMPARE(rig.messages.errors,
             QStringList{QStringLiteral("''%1'' is not a valid integer value").arg(text)});
    QCOMPARE(rig.txLines(), pairLogFor(0x01, 1, widthOf(tab)) + pairLogFor(0x02, 2, widthOf(tab)));

    // The program goes on: with the box fixed, the next click sends all five.
    rig.messages.clear();
    // With the box fixed, the same click sends all five ticked rows, with no error.
    typeInto(rowBox(rig, tab, 3), QStringLiteral("3"));
    clickControl(rig.find<QPushButton>(tabNames(tab).send));
    QCOMPARE(rig.datagrams(5).size(), 5);
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_BrightnessTab::sendOnBothLinksLogsEachRowTwice_data()
{
    addTabColumn(false);
}

void tst_BrightnessTab::sendOnBothLinksLogsEachRowTwice()
{
    QFETCH(QString, tab);
    FormRig rig;
    tick(rig, tab, {2, 6});
    typeInto(rowBox(rig, tab, 2), QStringLiteral("5"));
    typeInto(rowBox(rig, tab, 6), QStringLiteral("250"));
    QVERIFY(rig.openSerial());
    QVERIFY(rig.activateUdp());

    clickControl(rig.find<QPushButton>(tabNames(tab).send));

    const auto first = protocol::commandPair(0x02, 5, widthOf(tab)).joined();
    const auto second = protocol::commandPair(0x20, 250, widthOf(tab)).joined();
    // The serial side receives both pairs back to back, in row order.
    QCOMPARE(hexOf(rig.serialBytes(int(first.size() + second.size()))), hexOf(first + second));
    const auto received = rig.datagrams(2);
    QCOMPARE(received.size(), 2);
    QCOMPARE(received.at(0).data, first);
    QCOMPARE(received.at(1).data, second);
    const QStringList row2 = pairLogFor(0x02, 5, widthOf(tab));
    const QStringList row6 = pairLogFor(0x20, 250, widthOf(tab));
    // Each row is logged once per link before the next row starts: row 2 twice, then row 6 twice.
    QCOMPARE(rig.txLines(), row2 + row2 + row6 + row6);
}

void tst_BrightnessTab::sendWithNothingCheckedOrNoLinkDoesNothing_data()
{
    addTabColumn(false);
}

void tst_BrightnessTab::sendWithNothingCheckedOrNoLinkDoesNothing()
{
    QFETCH(QString, tab);
    FormRig rig;
    auto *send = rig.find<QPushButton>(tabNames(tab).send);

    clickControl(send); // rows checked, no link
    tick(rig, tab, {1, 2});
    clickControl(send);
    QVERIFY(rig.messages.messages.isEmpty());
    QVERIFY(rig.messages.errors.isEmpty());
    QVERIFY(rig.txLines().isEmpty());

    tick(rig, tab, {1, 2}); // unticked again; links up, nothing checked
    QVERIFY(rig.openSerial());
    QVERIFY(rig.activateUdp());
    clickControl(send);
    QVERIFY(rig.serialRest().isEmpty());
    QVERIFY(rig.datagramRest().isEmpty());
    QVERIFY(rig.txLines().isEmpty());
}

void tst_BrightnessTab::sendPacing()
{
    // "IP ALL" on: 1 ms after every datagram. Off: no pause between datagrams or rows.
    FormRig rig({QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2")});
    tick(rig, QStringLiteral("KB"), {1, 2});
    QVERIFY(rig.activateUdp());
    auto *send = rig.find<QPushButton>(QStringLiteral("Button14"));

    // Two targets and two rows make four datagrams; with IP ALL on, a pause of 1 follows each.
    clickControl(send);
    QCOMPARE(rig.datagrams(4).size(), 4);
    QCOMPARE(rig.pauses.pauses, QVector<int>({1, 1, 1, 1}));

    rig.pauses.pauses.clear();
    // With IP ALL off and both targets picked by hand, the same four datagrams go out with no
    // pause recorded.
    clickControl(rig.find<QCheckBox>(QStringLiteral("CheckBox17")));
    rig.session().targets().setChecked(0, true);
    rig.session().targets().setChecked(1, true);
    clickControl(send);
    QCOMPARE(rig.datagrams(4).size(), 4);
    QCOMPARE(rig.pauses.pauses, QVector<int>{});
}

QTEST_MAIN(tst_BrightnessTab)
#include "tst_brightnesstab.moc"
