// The engineering test sequences, driven through their real controls on a real main window,
// with the bytes checked at a pty and at loopback UDP receivers.

#include "blinktest.h"
#include "chaserunner.h"
#include "intervaltimer.h"
#include "seqrig.h"
#include "targetlist.h"
#include "textlog.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QCheckBox>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTextLayout>
#include <algorithm>
#include <limits>

namespace {

// The sixteen test controls in the order Tab must reach them; the tab test compares the names it
// meets against this list exactly, so a control added to or moved in the chain has to be placed
// here at the same position.
const QStringList FocusOrder = {
    "Button23", "Memo38", "Memo41",      "Button26", "Memo40", "Button25", "Memo39",   "Button24",
    "Button27", "Memo44", "ScrollBar37", "Memo42",   "Memo43", "Button29", "Button28", "Button30"};

// Labels with Korean captions; the glyph test lays each one out and fails on any glyph index 0,
// the index a font gives a character it cannot draw.
const QStringList KoreanLabels = {"Label41", "Label42", "Label45", "Label43", "Label44", "Label38"};

// The text each send shows as a message, not an error, when no link is open; the blink and text
// level tests compare the collected messages against it.
const QString NotConnected = QStringLiteral("Not Connected!!");

// Builds the exact error text the boxes give for a non-integer, doubled single quotes included:
// "1x" gives "''1x'' is not a valid integer value".
QString notAnInteger(const QString &text)
{
    return QStringLiteral("''%1'' is not a valid integer value").arg(text);
}

// The first `steps` steps of the chase: channels 1..8 on, then 1..8 off, and so on.
QByteArray chaseSteps(int steps)
{
    QByteArray bytes;
    for (int step = 0; step < steps; ++step) {
        // Steps 0 to 7 are on, 8 to 15 off, 16 to 23 on again, so a pass is eight steps and passes
        // alternate.
        const bool on = (step / 8) % 2 == 0;
        // The step's position in its pass picks one mask bit: step 0 sends mask 0x01 at 0xFF, step
        // 7 mask 0x80 at 0xFF, step 8 mask 0x01 at 0x00. Each step is one pair, twelve bytes.
        bytes += pairBytes(quint8(1u << (step % 8)), on ? 0xFF : 0x00);
    }
    return bytes;
}

} // namespace

// Slots fall into groups: where the controls sit and how Tab reaches them, the TEST sweep, the
// blink test, the chase, the text level slider, and boxes holding non-numbers.
class tst_TestSequences : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsBeyondTheClientArea_data();
    void controlsBeyondTheClientArea();
    void timersAtStart();
    void tabReachesThemAfterTheVisibleControls();
    void koreanLabelsHaveGlyphs();

    void sweep_data();
    void sweep();
    void sweepEndsAtTheFirstFailedSend();
    void sweepBeforeKaWasShown();

    void blinkTimeline_data();
    void blinkTimeline();
    void blinkHoldTimeZeroWaitsForStop_data();
    void blinkHoldTimeZeroWaitsForStop();
    void blinkStopWithThePortClosed();
    void blinkWithNoLinkRunsOn();

    void chaseOverSerial();
    void chaseToTheTickedTargets();
    void chaseWithNoLinkIsSilent();

    void textLevel_data();
    void textLevel();
    void textLevelHeldWhileSuppressed();
    void textLevelSetByAScreenReader_data();
    void textLevelSetByAScreenReader();

    void nonNumberInABox_data();
    void nonNumberInABox();
};

void tst_TestSequences::controlsBeyondTheClientArea_data()
{
    // Each row gives a control's name, its position on the form, its caption or start text, and
    // the name a screen reader hears.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QString>("text"); // caption or start text; none for the slider
    QTest::addColumn<QString>("accessibleName");

    // The accessible name goes through fromUtf8 because the Korean labels' accessible names are
    // their Korean captions; the object name is plain ASCII, so Latin-1 is enough for it.
    auto row = [](const char *name, QPoint position, const QString &text, const char *access) {
        QTest::newRow(name) << QString::fromLatin1(name) << position << text
                            << QString::fromUtf8(access);
    };
    row("Button23", {855, 373}, "TEST", "TEST");
    row("Memo38", {780, 390}, "001", "TEST passes");
    row("Label41", {111, 452}, "1CH(유지시간)", "1CH(유지시간)");
    row("Memo41", {217, 449}, "1000", "group 1 hold time");
    row("Label39", {282, 452}, "ms", "ms");
    row("Button26", {325, 447}, "SET", "group 1 SET");
    row("Label42", {111, 483}, "2CH(유지시간)", "2CH(유지시간)");
    row("Memo40", {217, 481}, "1000", "group 2 hold time");
    row("Label40", {282, 483}, "ms", "ms");
    row("Button25", {325, 478}, "SET", "group 2 SET");
    row("Label45", {111, 509}, "*최소시간은 200mS*", "*최소시간은 200mS*");
    row("Label43", {465, 451}, "반복횟수", "반복횟수");
    row("Memo39", {519, 448}, "100", "repeat count");
    row("Label44", {577, 451}, "회", "회");
    row("Button24", {623, 447}, "Start", "Start");
    row("Button27", {623, 478}, "Stop", "Stop");
    row("Label38", {569, 525}, "남은횟수", "남은횟수");
    // Memo44, Memo42 and Memo43 start out showing their own names as text; the sequences overwrite
    // that only once they run.
    row("Memo44", {623, 521}, "Memo44", "remaining count");
    // Null text: the slider has no text property, so the text check is skipped for this row.
    row("ScrollBar37", {797, 518}, QString(), "text level slider");
    row("Memo42", {737, 517}, "Memo42", "text level");
    row("Memo43", {816, 568}, "Memo43", "chase interval");
    row("Button29", {881, 566}, "time set", "time set");
    row("Button28", {1004, 566}, "start", "start");
    row("Button30", {1004, 606}, "stop", "stop");
}

void tst_TestSequences::controlsBeyondTheClientArea()
{
    QFETCH(QString, name);
    QFETCH(QPoint, position);
    QFETCH(QString, text);
    QFETCH(QString, accessibleName);

    SeqRig rig;
    QWidget *control = rig.find<QWidget>(name);
    QCOMPARE(control->parentWidget(), &rig.form());
    QCOMPARE(control->pos(), position);
    // The control lies right of or below the 718 by 434 client area, the same rectangle the tab
    // test treats as visible.
    QVERIFY(position.x() >= 718 || position.y() >= 434);
    QVERIFY(control->isEnabled());
    QCOMPARE(control->accessibleName(), accessibleName);
    if (!text.isNull())
        QCOMPARE(control->property("text").toString(), text);
    // Only the text level slider gets these checks: horizontal, 0 to 4095, starting at 0.
    if (auto *slider = qobject_cast<QScrollBar *>(control)) {
        QCOMPARE(slider->orientation(), Qt::Horizontal);
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), 4095);
        QCOMPARE(slider->value(), 0);
    }
}

void tst_TestSequences::timersAtStart()
{
    SeqRig rig;
    // The blink timers start at 1000 ms and the chase timers at 30 ms; none may run before a
    // button starts it.
    const QVector<std::pair<QString, int>> timers = {
        {"Timer2", 1000}, {"Timer3", 1000}, {"Timer4", 30}, {"Timer5", 30}};
    for (const auto &[name, interval] : timers) {
        QCOMPARE(rig.timer(name)->interval(), interval);
        QVERIFY(!rig.timer(name)->isEnabled());
    }
    QCOMPARE(rig.blinkTest().remainCount(), 0);
    // Three characters is the most the pass count box takes, as in its start text "001".
    QCOMPARE(rig.find<QLineEdit>("Memo38")->maxLength(), 3);
}

void tst_TestSequences::tabReachesThemAfterTheVisibleControls()
{
    SeqRig rig;
    QVERIFY(rig.showActive());
    // One full round of the focus chain, pressing Tab in the window.
    QVector<QWidget *> round;
    // The 300 press cap ends the loop on a broken chain instead of hanging; the round closes at
    // the first widget met a second time.
    for (int presses = 0; presses < 300; ++presses) {
        rig.keyThroughWindow(Qt::Key_Tab);
        QWidget *focus = rig.form().focusWidget();
        QVERIFY(focus);
        if (round.contains(focus))
            break;
        round << focus;
    }
    // Start the round right after the last test control, where Tab leaves them.
    const auto last = std::find_if(round.begin(), round.end(), [](QWidget *w) {
        return w->objectName() == QLatin1String("Button30");
    });
    QVERIFY(last != round.end());
    // Rotating so the round starts just after Button30 puts the controls Tab reaches after the
    // test controls first and the test controls last.
    std::rotate(round.begin(), last + 1, round.end());

    QStringList testControls;
    int lastVisible = -1;
    int firstTest = -1;
    // The client area as the form's own coordinates; controls beyond it are the hidden test
    // controls.
    const QRect clientArea(0, 0, 718, 434);
    for (int i = 0; i < round.size(); ++i) {
        QWidget *w = round[i];
        if (FocusOrder.contains(w->objectName())) {
            testControls << w->objectName();
            if (firstTest < 0)
                firstTest = i;
        } else if (clientArea.contains(QRect(w->mapTo(&rig.form(), QPoint()), w->size()))) {
            lastVisible = i;
        }
    }
    QCOMPARE(testControls, FocusOrder);
    QVERIFY(lastVisible >= 0);
    // Every visible control must come before the first test control in the rotated round; on
    // failure the message names the visible control that came too late.
    QVERIFY2(lastVisible < firstTest, qPrintable(round[lastVisible]->objectName()));
}

void tst_TestSequences::koreanLabelsHaveGlyphs()
{
    SeqRig rig;
    for (const QString &name : KoreanLabels) {
        auto *label = rig.find<QLabel>(name);
        // One line in the label's own font, so that font fallback picks what actually draws the
        // text; the glyph runs carry the fonts chosen.
        QTextLayout layout(label->text(), label->font());
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        const QList<QGlyphRun> runs = layout.glyphRuns();
        QVERIFY(!runs.isEmpty());
        for (const QGlyphRun &run : runs) {
            for (quint32 glyph : run.glyphIndexes())
                QVERIFY2(glyph != 0, qPrintable(name + QStringLiteral(": no glyph in ") +
                                                run.rawFont().familyName()));
        }
    }
}

// Each row gives the pass count typed into Memo38 and the level of every pair expected, in order.
void tst_TestSequences::sweep_data()
{
    QTest::addColumn<QString>("passes");
    QTest::addColumn<QVector<int>>("levels");

    QVector<int> twoPasses;
    for (int level = 1; level <= 255; ++level) // the master starts at 255: level 0 is no change
        twoPasses << level;
    // The second pass starts from 0, so it has one pair more than the first: "002" sends 255 plus
    // 256, 511 pairs.
    for (int level = 0; level <= 255; ++level)
        twoPasses << level;
    QTest::newRow("000: nothing") << "000" << QVector<int>{};
    QTest::newRow("-1: nothing") << "-1" << QVector<int>{};
    QTest::newRow("002: 255 then 256 pairs") << "002" << twoPasses;
}

// Rows 1 and 3 are ticked on the KA tab, so every pair carries mask 0x05, bits 0 and 2, and the
// sweep runs inside the click.
void tst_TestSequences::sweep()
{
    QFETCH(QString, passes);
    QFETCH(QVector<int>, levels);

    SeqRig rig;
    QVERIFY(rig.openSerial());
    rig.selectTab(QStringLiteral("KA"));
    clickControl(rig.find<QCheckBox>("CheckBox1"));
    clickControl(rig.find<QCheckBox>("CheckBox3"));
    rig.type("Memo38", passes);
    rig.click("Button23");

    QByteArray expected;
    for (int level : levels)
        expected += pairBytes(0x05, level);
    // serialBytes reads exactly the expected count; serialRest then shows nothing else came.
    QCOMPARE(hexOf(rig.serialBytes(expected.size())), hexOf(expected));
    QCOMPARE(rig.serialRest(), QByteArray()); // the rows the master moved sent nothing
    const QStringList log = rig.txLines();
    // Each pair writes three log lines; the first pair logs level 01 and the last level FF.
    QCOMPARE(log.size(), 3 * levels.size());
    if (!levels.isEmpty()) {
        QCOMPARE(log.mid(0, 3), pairLog("01 00 01 20 05 04", "01 00 01 28 01 04"));
        QCOMPARE(log.mid(log.size() - 3), pairLog("01 00 01 20 05 04", "01 00 01 28 FF 04"));
    }
    // After a sweep the ticked rows and the master show 255; with no pass they keep "000". Row 2,
    // unticked, stays at "000" either way.
    const QString shown = levels.isEmpty() ? QStringLiteral("000") : QStringLiteral("255");
    QCOMPARE(rig.text("Memo1"), shown);
    QCOMPARE(rig.text("Memo3"), shown);
    QCOMPARE(rig.text("Memo20"), shown);
    QCOMPARE(rig.text("Memo2"), QStringLiteral("000"));
    QCOMPARE(rig.find<QScrollBar>("ScrollBar3")->value(), levels.isEmpty() ? 0 : 255);
    // The sweep must leave channel sends unsuppressed once it ends.
    QVERIFY(!rig.session().channelSendSuppressed());
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_TestSequences::sweepBeforeKaWasShown()
{
    SeqRig rig;
    QVERIFY(rig.openSerial());
    // The test sequences are built here without the KA tab having been shown, so its panel is not
    // built yet.
    rig.form().testSequences(); // as the first Tab makes them
    QVERIFY(!rig.form().panels().isBuilt(TabId::KA));
    rig.type("Memo38", QStringLiteral("001"));
    rig.click("Button23");

    // "KA" is made for the sweep, as it starts: no row checked, the master alone.
    QVERIFY(rig.form().panels().isBuilt(TabId::KA));
    QByteArray expected;
    // With no row ticked every pair carries mask 0x00, levels 1 to 255 for the one pass.
    for (int level = 1; level <= 255; ++level)
        expected += pairBytes(0x00, level);
    QCOMPARE(hexOf(rig.serialBytes(expected.size())), hexOf(expected));
    QCOMPARE(rig.serialRest(), QByteArray());
    QCOMPARE(rig.text("Memo1"), QStringLiteral("000"));
    // The master slider runs inverted, value 255 minus the level: after level 255 it stands at 0.
    QCOMPARE(rig.find<QScrollBar>("ScrollBar18")->value(), 0);
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_TestSequences::sweepEndsAtTheFirstFailedSend()
{
    SeqRig rig;
    QVERIFY(rig.activateUdp());
    rig.addTarget(QStringLiteral("not-an-address"));
    rig.type("Memo38", "002");
    rig.click("Button23");

    // The first step reaches the good target, then fails at the bad one: one box, no more steps.
    QCOMPARE(rig.messages.errors.size(), 1);
    const auto datagrams = rig.datagramRest();
    QCOMPARE(datagrams.size(), 1);
    QCOMPARE(datagrams[0].to, QStringLiteral("127.0.0.1"));
    QCOMPARE(hexOf(datagrams[0].data), hexOf(pairBytes(0x00, 1)));
    // Level 1 was the last shown, so the inverted master stands at 255 minus 1.
    QCOMPARE(rig.find<QScrollBar>("ScrollBar18")->value(), 254);
    QVERIFY(!rig.session().channelSendSuppressed());
}

void tst_TestSequences::blinkTimeline_data()
{
    // Rows cover serial and UDP, and a repeat count of 0, which still sends the end set.
    QTest::addColumn<bool>("udp");
    QTest::addColumn<int>("repeat");

    QTest::newRow("serial, 1") << false << 1;
    QTest::newRow("serial, 0") << false << 0;
    QTest::newRow("UDP, 2") << true << 2;
    QTest::newRow("UDP, 0") << true << 0;
}

void tst_TestSequences::blinkTimeline()
{
    QFETCH(bool, udp);
    QFETCH(int, repeat);

    // Two targets, so each step arrives as two datagrams.
    const QStringList targets = {"127.0.0.2", "127.0.0.3"};
    SeqRig rig(targets);
    QVERIFY(udp ? rig.activateUdp() : rig.openSerial());
    // Holds long enough that each step is read before the next one is due.
    rig.type("Memo41", "100");
    rig.click("Button26");
    rig.type("Memo40", "120");
    rig.click("Button25");
    // SET for group 1 (Memo41) writes Timer3's interval and SET for group 2 (Memo40) writes
    // Timer2's.
    QCOMPARE(rig.timer("Timer3")->interval(), 100);
    QCOMPARE(rig.timer("Timer2")->interval(), 120);

    rig.type("Memo39", QString::number(repeat));
    rig.click("Button24");
    // Start copies Memo39 into the remain count and enables Timer2 first.
    QCOMPARE(rig.blinkTest().remainCount(), repeat);
    QVERIFY(rig.timer("Timer2")->isEnabled());
    QCOMPARE(rig.text("Memo44"), QStringLiteral("Memo44")); // nothing until the first tick

    // Each step as it arrives, and what Memo44 shows once it is out.
    struct Step
    {
        QByteArray bytes;
        QString remaining;
    };
    QVector<Step> steps;
    // Memo44 keeps showing the same count through step A and step B of one repeat; it drops only
    // with the next repeat.
    for (int left = repeat; left >= 1; --left) {
        steps.append({blinkStepA(), QString::number(left)});
        steps.append({blinkStepB(), QString::number(left)});
    }
    // With repeat 2 this makes five steps: A and B showing "2", A and B showing "1", then the end
    // showing "0"; over UDP that is ten datagrams and ten 1 ms pauses.
    steps.append({blinkEnd(), QStringLiteral("0")});

    for (const Step &step : steps) {
        if (udp) {
            auto datagrams = rig.datagrams(2);
            QCOMPARE(datagrams.size(), 2);
            // The receiver reads its sockets in turn, so order by address.
            std::sort(datagrams.begin(), datagrams.end(),
                      [](const auto &a, const auto &b) { return a.to < b.to; });
            for (int i = 0; i < 2; ++i) {
                QCOMPARE(datagrams[i].to, targets[i]);
                QCOMPARE(hexOf(datagrams[i].data), hexOf(step.bytes));
            }
        } else {
            QCOMPARE(hexOf(rig.serialBytes(step.bytes.size())), hexOf(step.bytes));
        }
        QCOMPARE(rig.text("Memo44"), step.remaining);
    }
    QVERIFY(udp ? rig.datagramRest().isEmpty() : rig.serialRest().isEmpty());
    QVERIFY(!rig.anyTimerEnabled());
    QCOMPARE(rig.blinkTest().remainCount(), 0);
    // Blink frames are not written to the transmit log, unlike the sweep's pairs.
    QVERIFY(rig.txLines().isEmpty());
    // "IP ALL": 1 ms after every datagram, nothing else.
    QCOMPARE(rig.pauses.pauses, QVector<int>(udp ? 2 * steps.size() : 0, 1));
    QVERIFY(rig.messages.messages.isEmpty());
}

void tst_TestSequences::blinkHoldTimeZeroWaitsForStop_data()
{
    // Each row sets one group's hold to 0 and names the timer left waiting, what it sent before
    // stalling, and what Memo44 then shows.
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("setButton");
    QTest::addColumn<QString>("waitingTimer");
    QTest::addColumn<QByteArray>("sent");
    QTest::addColumn<QString>("remaining");

    // Group 2's hold is Timer2's interval: step A never comes.
    QTest::newRow("group 2 hold 0") << "Memo40"
                                    << "Button25"
                                    << "Timer2" << QByteArray() << "Memo44";
    // Group 1's hold is Timer3's interval: step A, then no step B.
    QTest::newRow("group 1 hold 0") << "Memo41"
                                    << "Button26"
                                    << "Timer3" << blinkStepA() << "3";
}

void tst_TestSequences::blinkHoldTimeZeroWaitsForStop()
{
    QFETCH(QString, box);
    QFETCH(QString, setButton);
    QFETCH(QString, waitingTimer);
    QFETCH(QByteArray, sent);
    QFETCH(QString, remaining);

    SeqRig rig;
    QVERIFY(rig.openSerial());
    // Both holds go to 20 ms first, so the group not under test moves on quickly and only the zero
    // hold stalls the sequence.
    rig.type("Memo40", "20");
    rig.click("Button25");
    rig.type("Memo41", "20");
    rig.click("Button26");
    rig.type(box, "0");
    rig.click(setButton);
    rig.type("Memo39", "3");
    rig.click("Button24");

    // Whatever reaches the pty master within the drain's wait, compared against the row's bytes:
    // nothing for group 2, step A for group 1.
    QCOMPARE(hexOf(rig.pty.drainMaster(300)), hexOf(sent));
    QVERIFY(rig.timer(waitingTimer)->isEnabled());
    QCOMPARE(rig.text("Memo44"), remaining);

    // "Stop": exactly the two frames of the stop set, on the serial port.
    rig.click("Button27");
    // The stop set is one pair: mask 0x03, then level 0x00.
    QCOMPARE(hexOf(rig.serialBytes(12)), QStringLiteral("01 00 01 20 03 04 01 00 01 28 00 04"));
    QCOMPARE(rig.serialRest(), QByteArray());
    QVERIFY(!rig.anyTimerEnabled());
    QCOMPARE(rig.text("Memo44"), remaining); // kept, as is the count
    // Stop leaves the count where it was, three, not reset to zero.
    QCOMPARE(rig.blinkTest().remainCount(), 3);
    QVERIFY(rig.txLines().isEmpty());
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_TestSequences::blinkStopWithThePortClosed()
{
    SeqRig rig;
    // UDP is connected but the serial port never opened; Stop writes to the serial port, which
    // gives the one error.
    rig.connectUdp({QStringLiteral("127.0.0.1")});
    rig.type("Memo40", "50");
    rig.click("Button25");
    rig.click("Button24");
    QVERIFY(rig.timer("Timer2")->isEnabled());

    rig.click("Button27");
    QVERIFY(!rig.anyTimerEnabled()); // stopped before the write failed
    QCOMPARE(rig.messages.errors.size(), 1);
    QVERIFY2(rig.messages.errors[0].contains(QStringLiteral("not open")),
             qPrintable(rig.messages.errors[0]));
    QVERIFY(rig.receiver().drain(200).isEmpty()); // nothing over UDP, and no tick came
    // The remain count comes from Memo39's start text "100", and Stop leaves it unchanged.
    QCOMPARE(rig.blinkTest().remainCount(), 100);
}

void tst_TestSequences::blinkWithNoLinkRunsOn()
{
    SeqRig rig;
    rig.type("Memo40", "20");
    rig.click("Button25");
    rig.type("Memo41", "20");
    rig.click("Button26");
    rig.type("Memo39", "1");
    // With no link each send shows a message and the sequence goes on, reaching the end as it
    // would with one.
    rig.click("Button24");

    QTRY_COMPARE(rig.text("Memo44"), QStringLiteral("0"));
    QVERIFY(!rig.anyTimerEnabled());
    // Step A, step B and the end: each says so and hands over all the same.
    QCOMPARE(rig.messages.messages, QStringList(3, NotConnected));
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_TestSequences::chaseOverSerial()
{
    SeqRig rig;
    QVERIFY(rig.openSerial());
    rig.type("Memo43", "100");
    rig.click("Button29");
    // "time set" writes Memo43's value into both chase timers.
    QCOMPARE(rig.timer("Timer4")->interval(), 100);
    QCOMPARE(rig.timer("Timer5")->interval(), 100);
    rig.click("Button28");
    QVERIFY(rig.timer("Timer4")->isEnabled());

    // A pass on, a pass off and a step of the next; "stop" is taken while that pass runs,
    // which goes on to its end and then hands over to nothing.
    QByteArray sent = rig.serialBytes((2 * 8 + 1) * 12);
    rig.click("Button30");
    QVERIFY(!rig.anyTimerEnabled());
    QTRY_VERIFY(!rig.chaseRunner().isRunning());
    sent += rig.serialRest();
    // The pass still running when stop is clicked finishes, so the total is a whole number of
    // passes, at least three.
    const int steps = sent.size() / 12;
    QVERIFY(steps > 16);
    QCOMPARE(steps % 8, 0);
    QCOMPARE(hexOf(sent), hexOf(chaseSteps(steps)));
    QVERIFY(rig.pauses.pauses.isEmpty()); // paced by timers, the window never blocked
    QVERIFY(rig.txLines().isEmpty());
}

void tst_TestSequences::chaseToTheTickedTargets()
{
    const QStringList targets = {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"};
    SeqRig rig(targets);
    QVERIFY(rig.activateUdp());
    // With "IP ALL" off, datagrams go only to ticked targets, with no 1 ms pause after each.
    clickControl(rig.find<QCheckBox>("CheckBox17")); // "IP ALL" off
    rig.session().targets().setChecked(1, true);
    rig.session().targets().setChecked(3, true);
    rig.type("Memo43", "100");
    rig.click("Button29");
    rig.click("Button28");

    // Two passes of eight steps, each step to two targets.
    auto datagrams = rig.datagrams(2 * 2 * 8);
    rig.click("Button30");
    QTRY_VERIFY(!rig.chaseRunner().isRunning());
    datagrams += rig.datagramRest();
    QVERIFY(rig.pauses.pauses.isEmpty()); // no 1 ms pauses

    // Each step once to each ticked target, and to no other; whole passes only.
    QCOMPARE(datagrams.size() % 2, 0);
    const int steps = datagrams.size() / 2;
    QVERIFY(steps >= 16);
    QCOMPARE(steps % 8, 0);
    // Per target, the datagrams in arrival order must join up into the chase from its first step,
    // each datagram one twelve-byte step.
    for (const char *to : {"127.0.0.3", "127.0.0.5"}) {
        QByteArray received;
        for (const UdpReceiver::Datagram &datagram : datagrams) {
            if (datagram.to == QLatin1String(to)) {
                QCOMPARE(datagram.data.size(), 12);
                received += datagram.data;
            }
        }
        QCOMPARE(hexOf(received), hexOf(chaseSteps(steps)));
    }
    QVERIFY(rig.txLines().isEmpty());
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_TestSequences::chaseWithNoLinkIsSilent()
{
    SeqRig rig;
    // passStarted shows the chase runs even with no link, though it sends and says nothing.
    QSignalSpy passes(&rig.chaseRunner(), &ChaseRunner::passStarted);
    rig.click("Button28"); // the start intervals, 30 ms
    QTRY_VERIFY(passes.size() >= 2);
    rig.click("Button30");
    QVERIFY(!rig.anyTimerEnabled());
    QTRY_VERIFY(!rig.chaseRunner().isRunning());
    QVERIFY(rig.messages.messages.isEmpty());
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_TestSequences::textLevel_data()
{
    QTest::addColumn<bool>("udp");
    QTest::addColumn<QVector<int>>("keys");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("sent");

    // End moves the slider to 4095 and Home back to 0; the frame is "@B" and the level in four
    // digits, "@B4095" or "@B0000".
    const QVector<int> end = {Qt::Key_End};
    const QVector<int> endThenHome = {Qt::Key_End, Qt::Key_Home};
    QTest::newRow("serial, 4095") << false << end << "4095"
                                  << "40 42 34 30 39 35";
    QTest::newRow("serial, back to 0") << false << endThenHome << "0"
                                       << "40 42 30 30 30 30";
    QTest::newRow("UDP, 4095") << true << end << "4095"
                               << "40 42 34 30 39 35";
    QTest::newRow("UDP, back to 0") << true << endThenHome << "0"
                                    << "40 42 30 30 30 30";
}

void tst_TestSequences::textLevel()
{
    QFETCH(bool, udp);
    QFETCH(QVector<int>, keys);
    QFETCH(QString, shown);
    QFETCH(QString, sent);

    const QStringList targets = {"127.0.0.2", "127.0.0.3"};
    SeqRig rig(targets);
    QVERIFY(udp ? rig.activateUdp() : rig.openSerial());
    auto *slider = rig.find<QScrollBar>("ScrollBar37");
    // Before each key the log, the pauses and any bytes still pending are cleared, so only the
    // last key's frame is checked.
    for (int key : keys) {
        rig.session().txLog().clear();
        rig.pauses.pauses.clear();
        if (udp)
            rig.datagramRest();
        else
            rig.serialRest();
        // Keys go straight to the slider, not through the window.
        QTest::keyClick(slider, Qt::Key(key));
    }

    QCOMPARE(rig.text("Memo42"), shown);
    if (udp) {
        const auto datagrams = rig.datagrams(2);
        QCOMPARE(datagrams.size(), 2);
        QStringList receivedBy;
        for (const UdpReceiver::Datagram &datagram : datagrams) {
            receivedBy << datagram.to;
            QCOMPARE(hexOf(datagram.data), sent);
        }
        receivedBy.sort();
        QCOMPARE(receivedBy, targets);
        // One 1 ms pause per datagram, two targets.
        QCOMPARE(rig.pauses.pauses, QVector<int>(2, 1));
    } else {
        QCOMPARE(hexOf(rig.serialBytes(6)), sent);
    }
    // A level change logs "Bright Value : " with the frame's hex, then a line holding only a
    // newline.
    QCOMPARE(rig.txLines(), (QStringList{QStringLiteral("Bright Value : ") + sent, "\n"}));
}

void tst_TestSequences::textLevelHeldWhileSuppressed()
{
    SeqRig rig; // no link: a change that ran would say "Not Connected!!"
    // While sends are suppressed the slider still moves, but Memo42 keeps its start text and no
    // box opens.
    rig.session().setChannelSendSuppressed(true);
    rig.find<QScrollBar>("ScrollBar37")->setValue(7);
    QCOMPARE(rig.text("Memo42"), QStringLiteral("Memo42"));
    QVERIFY(rig.messages.messages.isEmpty());

    rig.session().setChannelSendSuppressed(false);
    rig.find<QScrollBar>("ScrollBar37")->setValue(8);
    QCOMPARE(rig.text("Memo42"), QStringLiteral("8"));
    QCOMPARE(rig.messages.messages, QStringList{NotConnected});
}

void tst_TestSequences::textLevelSetByAScreenReader_data()
{
    QTest::addColumn<QVariant>("asked");
    QTest::addColumn<QString>("shown"); // null: nothing moves, nothing is sent

    // Numbers out of range clamp to the nearer end, 0 or 4095; text or an empty variant leaves
    // everything as it was.
    QTest::newRow("12") << QVariant(12) << "12";
    QTest::newRow("-2^33") << QVariant(-8589934592.0) << "0";
    QTest::newRow("int min") << QVariant(std::numeric_limits<int>::min()) << "0";
    QTest::newRow("2^33") << QVariant(8589934596.0) << "4095";
    QTest::newRow("text") << QVariant(QStringLiteral("abc")) << QString();
    QTest::newRow("nothing") << QVariant() << QString();
}

// A screen reader sets the hidden slider: the level stays in its range, at the end asked
// towards, and the frame carries the level shown; a value that is no number moves nothing.
void tst_TestSequences::textLevelSetByAScreenReader()
{
    QFETCH(QVariant, asked);
    QFETCH(QString, shown);

    SeqRig rig;
    QVERIFY(rig.openSerial());
    auto *slider = rig.find<QScrollBar>("ScrollBar37");
    // Set 100 first and read its frame, so that only the frame the screen reader's value causes is
    // left to check.
    slider->setValue(100);
    QCOMPARE(hexOf(rig.serialBytes(6)), hexOf(QByteArray("@B0100")));

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(slider);
    QVERIFY(accessible && accessible->valueInterface());
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("text level slider"));
    accessible->valueInterface()->setCurrentValue(asked);

    if (shown.isNull()) {
        QCOMPARE(rig.text("Memo42"), QStringLiteral("100"));
        QCOMPARE(slider->value(), 100);
        QCOMPARE(rig.serialRest(), QByteArray());
    } else {
        QCOMPARE(rig.text("Memo42"), shown);
        QCOMPARE(slider->value(), shown.toInt());
        // The level padded to four digits: "12" gives "@B0012", "4095" gives "@B4095".
        const QByteArray frame = "@B" + shown.rightJustified(4, QLatin1Char('0')).toLatin1();
        QCOMPARE(hexOf(rig.serialBytes(6)), hexOf(frame));
        QCOMPARE(rig.serialRest(), QByteArray());
    }
    QVERIFY(rig.messages.messages.isEmpty());
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_TestSequences::nonNumberInABox_data()
{
    QTest::addColumn<QString>("box");
    // The texts below are all non-integers: a trailing letter, letters, an inner space, a hex
    // prefix.
    QTest::addColumn<QString>("text"); // null: the start text stays
    QTest::addColumn<QString>("button");

    QTest::newRow("TEST") << "Memo38"
                          << "1x"
                          << "Button23";
    QTest::newRow("Start") << "Memo39"
                           << "abc"
                           << "Button24";
    QTest::newRow("SET, group 2") << "Memo40"
                                  << "2 0"
                                  << "Button25";
    QTest::newRow("SET, group 1") << "Memo41"
                                  << "0x10"
                                  << "Button26";
    // Null keeps Memo43's start text "Memo43", which is no number either.
    QTest::newRow("time set, start text") << "Memo43" << QString() << "Button29";
}

void tst_TestSequences::nonNumberInABox()
{
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, button);

    SeqRig rig;
    QVERIFY(rig.openSerial());
    if (!text.isNull())
        rig.type(box, text);
    // Set as a master slider with the focus leaves it; the failed sweep must not clear it.
    rig.session().setChannelSendSuppressed(true);
    rig.click(button);

    // The expected error is built from the box's text read after the click, so the start-text row
    // works too.
    QCOMPARE(rig.messages.errors, QStringList{notAnInteger(rig.text(box))});
    QVERIFY(rig.session().channelSendSuppressed());
    QVERIFY(!rig.anyTimerEnabled());
    // A failed press leaves every timer at its start interval and the remain count at zero.
    QCOMPARE(rig.timer("Timer2")->interval(), 1000);
    QCOMPARE(rig.timer("Timer3")->interval(), 1000);
    QCOMPARE(rig.timer("Timer4")->interval(), 30);
    QCOMPARE(rig.timer("Timer5")->interval(), 30);
    QCOMPARE(rig.blinkTest().remainCount(), 0);
    // The master slider still stands at 255, level 0: the failed sweep moved nothing and sent
    // nothing.
    QCOMPARE(rig.find<QScrollBar>("ScrollBar18")->value(), 255);
    QCOMPARE(rig.serialRest(), QByteArray());
}

// QTEST_MAIN builds the application and runs each private slot in turn, data rows first for the
// slots that have them.
QTEST_MAIN(tst_TestSequences)
#include "tst_testsequences.moc"
