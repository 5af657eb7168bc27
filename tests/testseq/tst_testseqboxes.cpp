// Test controls whose press or tick opens a box, with real modal boxes that run their own
// event loop and input delivered through the window: a box never has another stacked on it.

#include "intervaltimer.h"
#include "modalmessages.h"
#include "seqrig.h"

#include <QLineEdit>
#include <QScrollBar>

namespace {

// Real boxes, counting how many are open at once.
class NestingMessages : public ModalMessages
{
public:
    using ModalMessages::ModalMessages;

    void showMessage(const QString &text) override
    {
        const Open open(*this);
        ModalMessages::showMessage(text);
    }
    void showError(const QString &text) override
    {
        const Open open(*this);
        ModalMessages::showError(text);
    }

    int mostOpen = 0;

private:
    struct Open
    {
        explicit Open(NestingMessages &m) : messages(m)
        {
            messages.mostOpen = qMax(messages.mostOpen, ++messages.open);
        }
        ~Open() { --messages.open; }
        NestingMessages &messages;
    };
    int open = 0;
};

} // namespace

class tst_TestSeqBoxes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void blinkTicksWithNoLinkOpenOneBoxAtATime();
    void chaseTicksThatFailOpenOneBoxAtATime();
    void textLevelSliderWithNoLink_data();
    void textLevelSliderWithNoLink();
    void buttonPressOpensOneBox_data();
    void buttonPressOpensOneBox();
};

void tst_TestSeqBoxes::blinkTicksWithNoLinkOpenOneBoxAtATime()
{
    // Qt never runs a timer's tick inside its own, but both blink timers run at once when
    // "Start" is pressed while step B is due: a tick of one then comes while the other's box
    // is open. The boxes stay open far longer than Timer2's interval.
    NestingMessages boxes(600, 12);
    SeqRig rig({QStringLiteral("127.0.0.1")}, &boxes);
    QVERIFY(rig.showActive());
    rig.type("Memo40", "30");
    rig.click("Button25");
    rig.type("Memo41", "400");
    rig.click("Button26");
    rig.type("Memo39", "1");
    QVERIFY(rig.tabTo("Button24"));
    rig.keyThroughWindow(Qt::Key_Space); // "Start"

    // Step A's box came and went; waiting for step B, "Start" again.
    QTRY_VERIFY_WITH_TIMEOUT(rig.timer("Timer3")->isEnabled(), 5000);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(rig.form().focusWidget(), rig.find<QWidget>("Button24"));
    rig.keyThroughWindow(Qt::Key_Space);
    QVERIFY(rig.timer("Timer2")->isEnabled());

    // Step A again (Timer3 ticking inside its box is held), step B, the end.
    QTRY_COMPARE_WITH_TIMEOUT(rig.text("Memo44"), QStringLiteral("0"), 15000);
    QVERIFY(!rig.anyTimerEnabled());
    QCOMPARE(boxes.shown, QStringList(4, QStringLiteral("Not Connected!!")));
    QCOMPARE(boxes.mostOpen, 1);
}

void tst_TestSeqBoxes::chaseTicksThatFailOpenOneBoxAtATime()
{
    NestingMessages boxes(250, 12); // open for several intervals of the timer
    SeqRig rig({QStringLiteral("127.0.0.1")}, &boxes);
    QVERIFY(rig.showActive());
    QVERIFY(rig.activateUdp());
    rig.addTarget(QStringLiteral("not-an-address")); // every first step fails here
    rig.type("Memo43", "50");
    rig.click("Button29");
    QVERIFY(rig.tabTo("Button28"));
    rig.keyThroughWindow(Qt::Key_Space); // "start"
    rig.keyThroughWindow(Qt::Key_Tab);   // on to "stop", before the first tick

    // Between two boxes the window takes input again, and the focus is back on "stop".
    QTRY_VERIFY_WITH_TIMEOUT(boxes.shown.size() >= 2, 10000);
    QCOMPARE(rig.form().focusWidget(), rig.find<QWidget>("Button30"));
    rig.keyThroughWindow(Qt::Key_Space);
    QVERIFY(!rig.anyTimerEnabled());
    const int shown = boxes.shown.size();
    QVERIFY(shown <= 12);

    // One datagram to the good target per tick that ran, each tick one box.
    const auto datagrams = rig.receiver().drain(300);
    QCOMPARE(datagrams.size(), shown);
    QCOMPARE(boxes.shown.size(), shown);
    QCOMPARE(boxes.mostOpen, 1);
}

void tst_TestSeqBoxes::textLevelSliderWithNoLink_data()
{
    QTest::addColumn<bool>("mouse");
    QTest::newRow("Right key through the window") << false;
    QTest::newRow("arrow held down") << true;
}

void tst_TestSeqBoxes::textLevelSliderWithNoLink()
{
    QFETCH(bool, mouse);

    NestingMessages boxes(1200); // longer than the slider's 500 ms before it repeats
    SeqRig rig({QStringLiteral("127.0.0.1")}, &boxes);
    QVERIFY(rig.showActive());
    auto *slider = rig.find<QScrollBar>("ScrollBar37");
    int changes = 0;
    connect(slider, &QScrollBar::valueChanged, this, [&changes] { ++changes; });

    QVERIFY(rig.tabTo("ScrollBar37"));
    if (mouse) {
        const QPoint arrow(slider->width() - 4, slider->height() / 2);
        QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, arrow);
        QTest::qWait(800); // a slider still repeating would have stepped and asked again
        QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, arrow);
    } else {
        rig.keyThroughWindow(Qt::Key_Right);
        QTest::qWait(800);
    }

    QCOMPARE(boxes.shown, QStringList{QStringLiteral("Not Connected!!")});
    QCOMPARE(changes, 1);
    QCOMPARE(slider->value(), 1);
    QCOMPARE(rig.text("Memo42"), QStringLiteral("1"));
}

void tst_TestSeqBoxes::buttonPressOpensOneBox_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");

    QTest::newRow("TEST") << "Memo38"
                          << "Button23"
                          << "''x'' is not a valid integer value";
    QTest::newRow("SET, group 1") << "Memo41"
                                  << "Button26"
                                  << "''x'' is not a valid integer value";
    QTest::newRow("SET, group 2") << "Memo40"
                                  << "Button25"
                                  << "''x'' is not a valid integer value";
    QTest::newRow("Start") << "Memo39"
                           << "Button24"
                           << "''x'' is not a valid integer value";
    QTest::newRow("time set") << "Memo43"
                              << "Button29"
                              << "''x'' is not a valid integer value";
    QTest::newRow("Stop, port closed") << QString() << "Button27"
                                       << "COM5: port not open";
}

void tst_TestSeqBoxes::buttonPressOpensOneBox()
{
    QFETCH(QString, box);
    QFETCH(QString, button);
    QFETCH(QString, message);

    NestingMessages boxes(200);
    SeqRig rig({QStringLiteral("127.0.0.1")}, &boxes);
    QVERIFY(rig.showActive());
    if (!box.isEmpty())
        rig.type(box, "x");
    QVERIFY(rig.tabTo(button));
    rig.keyThroughWindow(Qt::Key_Space);
    QTest::qWait(300);

    QCOMPARE(boxes.shown, QStringList{message});
    QCOMPARE(boxes.mostOpen, 1);
    QVERIFY(!rig.anyTimerEnabled());
}

QTEST_MAIN(tst_TestSeqBoxes)
#include "tst_testseqboxes.moc"
