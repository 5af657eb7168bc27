/*
 * Drives the real main window through an E2eRig against a simulated controller, once per entry of
 * Wires, and checks the state the controller model ends up in. Each test builds a ControllerBench
 * for a model and a wire, then picks the model's tab. It then acts on named widgets through key
 * presses, ticks, typed text or clicks. bench.received(n) must hold before the model is read, and
 * each test ends by checking that the rig's receiver drains empty. The last test instead builds
 * two local controllers behind a UDP target list and checks which one gets the frames.
 */
#include "e2erig.h"
#include "frames.h"
#include "targetlist.h"

#include <QScrollBar>
#include <QTest>

using namespace protocol;
using sim::Model;

// The real main window driving a simulated controller in this process, over loopback UDP
// and over the simulator's own pseudo-terminal: each action leaves the controller in the
// state its frames mean, and nothing reaches any other address.
class tst_EndToEnd : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void channelSlider_data();
    void channelSlider();
    void masterMove_data();
    void masterMove();
    void multiChannelSend_data();
    void multiChannelSend();
    void onOffMask_data();
    void onOffMask();
    void datagramsReachOnlyTheTickedController();
};

void tst_EndToEnd::channelSlider_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<Model>("model");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("slider");
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("level"); // after End, Left, Left

    // Slider names follow the form's numbering: on KA, ScrollBar3 is row 3, and on KC, row 8 is
    // ScrollBar17. On KC, End puts a slider at 999, as the last test shows, so the two Left
    // presses leave 997; the KA row expects 253 in the same way.
    for (Wire wire : Wires)
        wireRow("KA row 3", wire) << Model::KA << "KA"
                                  << "ScrollBar3" << 3 << 253;
    for (Wire wire : Wires)
        wireRow("KC row 8", wire) << Model::KC << "KC"
                                  << "ScrollBar17" << 8 << 997;
}

void tst_EndToEnd::channelSlider()
{
    QFETCH(Wire, wire);
    QFETCH(Model, model);
    QFETCH(QString, tab);
    QFETCH(QString, slider);
    QFETCH(int, channel);
    QFETCH(int, level);
    ControllerBench bench(model, wire);
    QVERIFY(bench.rig.showActive());
    bench.rig.selectTab(tab);

    bench.rig.pressOn(bench.rig.find<QScrollBar>(slider),
                      {Qt::Key_End, Qt::Key_Left, Qt::Key_Left});

    QVERIFY(bench.received(6)); // a pair per change
    const sim::ControllerModel &controller = bench.controller.model();
    // Only the moved slider's channel is selected, so the mask holds that one channel's bit.
    QCOMPARE(controller.selectedMask(), channelBit(channel));
    // Channels are 1-based, so channel 3 lands in index 2 of the eight expected levels and every
    // other level stays 0.
    QList<int> expected(8, 0);
    expected[channel - 1] = level;
    QCOMPARE(levelsOf(controller), expected);
    // No datagram may come back to the rig's own receiver, and the window must show no message and
    // no error.
    QVERIFY(bench.rig.receiver().drain(50).isEmpty());
    QVERIFY(bench.rig.messages.messages.isEmpty());
    QVERIFY(bench.rig.messages.errors.isEmpty());
}

void tst_EndToEnd::masterMove_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<Model>("model");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QStringList>("rows"); // check boxes of rows 1, 2 and 5
    QTest::addColumn<QString>("master");
    QTest::addColumn<int>("level"); // after Home, Down, Down

    // Home, Down, Down leaves 997 on KC and 253 on KA, so on these master sliders Home is the top
    // end and each Down takes one step off.
    for (Wire wire : Wires)
        wireRow("KC", wire) << Model::KC << "KC"
                            << QStringList{"CheckBox18", "CheckBox19", "CheckBox22"} << "ScrollBar9"
                            << 997;
    for (Wire wire : Wires)
        wireRow("KA", wire) << Model::KA << "KA"
                            << QStringList{"CheckBox1", "CheckBox2", "CheckBox5"} << "ScrollBar18"
                            << 253;
}

void tst_EndToEnd::masterMove()
{
    QFETCH(Wire, wire);
    QFETCH(Model, model);
    QFETCH(QString, tab);
    QFETCH(QStringList, rows);
    QFETCH(QString, master);
    QFETCH(int, level);
    ControllerBench bench(model, wire);
    QVERIFY(bench.rig.showActive());
    bench.rig.selectTab(tab);
    // Rows 1, 2 and 5 are ticked before the master moves, so only those rows follow it.
    bench.rig.tick(rows);

    bench.rig.pressOn(bench.rig.find<QScrollBar>(master),
                      {Qt::Key_Home, Qt::Key_Down, Qt::Key_Down});

    // One pair per master change; the rows it moves send nothing of their own.
    QVERIFY(bench.received(6));
    // Rows 1, 2 and 5 give the bits 0x01, 0x02 and 0x10, which sum to 0x13.
    QCOMPARE(bench.controller.model().selectedMask(), 0x13);
    QCOMPARE(levelsOf(bench.controller.model()), (QList<int>{level, level, 0, 0, level, 0, 0, 0}));
    QVERIFY(bench.rig.receiver().drain(50).isEmpty());
}

void tst_EndToEnd::multiChannelSend_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<Model>("model");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("send");
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<int>("lastMask");

    // Each ticked row gets one typed level, and SEND sends a select and value pair for each ticked
    // row. lastMask is the highest ticked row's bit: 0x40 for row 7 on KC and 0x80 for row 8 on
    // KA.
    for (Wire wire : Wires)
        wireRow("KC rows 1, 3, 7", wire)
            << Model::KC << "KC" << QStringList{"CheckBox18", "CheckBox20", "CheckBox24"}
            << QStringList{"Memo9", "Memo11", "Memo15"} << QStringList{"10", "300", "999"}
            << "Button9" << QList<int>{10, 0, 300, 0, 0, 0, 999, 0} << 0x40;
    // A KA level box takes any number; the low eight bits go out (300 as 44).
    for (Wire wire : Wires)
        wireRow("KA rows 2, 8", wire) << Model::KA << "KA" << QStringList{"CheckBox2", "CheckBox8"}
                                      << QStringList{"Memo2", "Memo8"} << QStringList{"300", "7"}
                                      << "Button8" << QList<int>{0, 44, 0, 0, 0, 0, 0, 7} << 0x80;
}

void tst_EndToEnd::multiChannelSend()
{
    QFETCH(Wire, wire);
    QFETCH(Model, model);
    QFETCH(QString, tab);
    QFETCH(QStringList, rows);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, texts);
    QFETCH(QString, send);
    ControllerBench bench(model, wire);
    bench.rig.selectTab(tab);
    bench.rig.tick(rows);
    for (int i = 0; i < boxes.size(); ++i)
        bench.rig.type(boxes.at(i), texts.at(i));

    bench.rig.click(send);

    // Two frames per ticked row: three rows give 6, and two rows give 4.
    QVERIFY(bench.received(2 * rows.size()));
    QTEST(levelsOf(bench.controller.model()), "levels");
    QTEST(int(bench.controller.model().selectedMask()), "lastMask");
    QVERIFY(bench.rig.receiver().drain(50).isEmpty());
}

void tst_EndToEnd::onOffMask_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<Model>("model");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QStringList>("clicks"); // in order, the last one "SEND"
    QTest::addColumn<int>("mask");

    // Lamps 3 to 7 unticked.
    for (Wire wire : Wires)
        wireRow("KC", wire) << Model::KC << "KC"
                            << QStringList{"CheckBox27", "CheckBox28", "CheckBox29",
                                           "CheckBox30", "CheckBox31", "Button13"}
                            << 0x83;
    // "ALL" unticks every lamp, then lamp 1 ticked.
    for (Wire wire : Wires)
        wireRow("KA", wire) << Model::KA << "KA" << QStringList{"Button4", "CheckBox16", "Button10"}
                            << 0x01;
}

void tst_EndToEnd::onOffMask()
{
    QFETCH(Wire, wire);
    QFETCH(Model, model);
    QFETCH(QString, tab);
    QFETCH(QStringList, clicks);
    QFETCH(int, mask);
    ControllerBench bench(model, wire);
    bench.rig.selectTab(tab);

    for (const QString &name : clicks)
        bench.rig.click(name);

    // The whole click sequence must end in a single frame at the controller.
    QVERIFY(bench.received(1));
    QCOMPARE(int(bench.controller.model().onOffMask()), mask);
    // Each channel's on state from 1 to sim::ChannelCount must agree with its bit in the expected
    // mask.
    for (int channel = 1; channel <= sim::ChannelCount; ++channel)
        QCOMPARE(bench.controller.model().isOn(channel), bool(mask & channelBit(channel)));
    QVERIFY(bench.rig.receiver().drain(50).isEmpty());
}

void tst_EndToEnd::datagramsReachOnlyTheTickedController()
{
    // Two controllers on the program's target list, "IP ALL" off, the second one ticked.
    E2eRig rig;
    // Both simulated KC controllers share the rig's destination port on different loopback
    // addresses, so only the address tells them apart.
    LocalController first(Model::KC, QStringLiteral("127.0.0.2"), rig.destinationPort());
    LocalController second(Model::KC, QStringLiteral("127.0.0.3"), rig.destinationPort());
    rig.connectUdp({first.address(), second.address()}, false);
    // Index 1 is the second controller; the first stays unticked, and with "IP ALL" off it must
    // get nothing.
    rig.session().targets().setChecked(1, true);
    QVERIFY(rig.showActive());
    rig.selectTab(QStringLiteral("KC"));

    // ScrollBar10 is KC's channel 1 slider, and End takes it to 999.
    rig.pressOn(rig.find<QScrollBar>(QStringLiteral("ScrollBar10")), {Qt::Key_End});

    // QTRY_COMPARE polls until the level arrives. The extra wait then lets any further frame land
    // before the lines are compared exactly.
    QTRY_COMPARE(second.model().level(1), 999);
    QTest::qWait(50);
    QCOMPARE(second.lines, (QStringList{QStringLiteral("ChannelSelect mask=0x01 (CH1)"),
                                        QStringLiteral("BrightValue level=999 (2 bytes)")}));
    // The unticked controller must not have seen a single frame.
    QCOMPARE(first.simulator().frameCount(), 0);
    QVERIFY(rig.receiver().drain(50).isEmpty());
}

QTEST_MAIN(tst_EndToEnd)
#include "tst_e2e.moc"
