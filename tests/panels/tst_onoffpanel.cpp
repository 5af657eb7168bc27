// The "CH ON/OFF" panels of "KA" and "KC".

#include "colorpanel.h"
#include "colors.h"
#include "formrig.h"

#include <QAccessible>
#include <QCheckBox>
#include <QPushButton>

// Qt Test runs each private slot in turn as one test; a slot with a _data partner runs once per
// row that partner adds, and reads that row's columns with QFETCH.
class tst_OnOffPanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sendMaskAndLamps_data();
    void sendMaskAndLamps();
    void allThenSendTurnsEveryLampGrey_data();
    void allThenSendTurnsEveryLampGrey();
    void allAlternatesAcrossBothPanels();
    void allTwiceOnOnePanelUnchecksThenChecks_data();
    void allTwiceOnOnePanelUnchecksThenChecks();
    void tickingWithoutSendLeavesTheLamp();
    void sendOnBothLinksLogsTwice_data();
    void sendOnBothLinksLogsTwice();
    void sendWithNoLinkOnlyRecolours();
};

namespace {

// The names of one panel, written out by hand; lamps and boxes by lamp number 1..8.
struct PanelNames
{
    // Object name of the "ALL" button, which unticks or ticks every box of the panel without
    // sending anything.
    QString all;
    // Object name of the "SEND" button, which sends the ticked boxes as one frame and recolours
    // the lamps.
    QString send;
    QStringList lamps; // lamp "1" first
    QStringList boxes;
};

// Builds the names afresh on each call. Widget numbers fall as lamp numbers rise, so lamp 1 of
// "KA" is Panel15 and its box is CheckBox16.
PanelNames panelNames(const QString &tab)
{
    // Only "KA" is matched here; any other tab string, not just "KC", gets the "KC" names.
    if (tab == QLatin1String("KA"))
        return {
            QStringLiteral("Button4"),
            QStringLiteral("Button10"),
            {"Panel15", "Panel14", "Panel13", "Panel12", "Panel11", "Panel10", "Panel9", "Panel8"},
            {"CheckBox16", "CheckBox15", "CheckBox14", "CheckBox13", "CheckBox12", "CheckBox11",
             "CheckBox10", "CheckBox9"}};
    return {
        QStringLiteral("Button12"),
        QStringLiteral("Button13"),
        {"Panel23", "Panel22", "Panel21", "Panel20", "Panel19", "Panel18", "Panel17", "Panel16"},
        {"CheckBox33", "CheckBox32", "CheckBox31", "CheckBox30", "CheckBox29", "CheckBox28",
         "CheckBox27", "CheckBox26"}};
}

QCheckBox *box(FormRig &rig, const QString &tab, int number)
{
    // number is 1-based, so lamp 1 reads index 0 of the boxes list; only 1..8 fall inside the
    // list.
    return rig.find<QCheckBox>(panelNames(tab).boxes.at(number - 1));
}

ColorPanel *lamp(FormRig &rig, const QString &tab, int number)
{
    return rig.find<ColorPanel>(panelNames(tab).lamps.at(number - 1));
}

// Returns the ticked box numbers in ascending order, so a result compares directly with all or
// with a row's list.
QList<int> ticked(FormRig &rig, const QString &tab)
{
    QList<int> numbers;
    for (int n = 1; n <= 8; ++n) {
        if (box(rig, tab, n)->isChecked())
            numbers << n;
    }
    return numbers;
}

QList<int> greenLamps(FormRig &rig, const QString &tab)
{
    QList<int> numbers;
    for (int n = 1; n <= 8; ++n) {
        const QColor color = lamp(rig, tab, n)->color();
        // Lime counts as on and grey as off. Any other colour stops the whole test run through
        // qFatal, not just the current test.
        if (color == Colors::lime())
            numbers << n;
        else if (color != Colors::grey())
            qFatal("lamp %d of %s neither lime nor grey", n, qPrintable(tab));
    }
    return numbers;
}

// The lamps a screen reader reads as "on"; every other one must read "off".
QList<int> lampsReadOn(FormRig &rig, const QString &tab)
{
    QList<int> numbers;
    for (int n = 1; n <= 8; ++n) {
        const QString state = QAccessible::queryAccessibleInterface(lamp(rig, tab, n))
                                  ->text(QAccessible::Description);
        // A lamp whose description is neither "on" nor "off" is added as its negative number, so
        // the comparison fails and shows which lamp it was.
        if (state == QLatin1String("on"))
            numbers << n;
        else if (state != QLatin1String("off"))
            numbers << -n;
    }
    return numbers;
}

void click(FormRig &rig, const QString &name)
{
    clickControl(rig.find<QPushButton>(name));
}

// Every lamp number in order. This is the start state of boxes and lamps on both panels, and the
// expected list after "ALL" ticks a panel.
const QList<int> all = {1, 2, 3, 4, 5, 6, 7, 8};

} // namespace

void tst_OnOffPanel::sendMaskAndLamps_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QList<int>>("untick");
    QTest::addColumn<QString>("frame");
    QTest::addColumn<QList<int>>("green");

    // The fifth byte of the frame is the ticked mask, with lamp n at bit n - 1. Lamps 1, 2 and 8
    // give 0x01 + 0x02 + 0x80 = 0x83, lamps 2, 4 and 6 give 0x2A, and no lamps give 00.
    QTest::newRow("KA start state, all on") << "KA" << QList<int>{} << "01 00 01 34 FF 04" << all;
    QTest::newRow("KC start state, all on") << "KC" << QList<int>{} << "01 00 01 34 FF 04" << all;
    QTest::newRow("KC lamps 1 2 8")
        << "KC" << QList<int>{3, 4, 5, 6, 7} << "01 00 01 34 83 04" << QList<int>{1, 2, 8};
    QTest::newRow("KA only lamp 1")
        << "KA" << QList<int>{2, 3, 4, 5, 6, 7, 8} << "01 00 01 34 01 04" << QList<int>{1};
    QTest::newRow("KC only lamp 8")
        << "KC" << QList<int>{1, 2, 3, 4, 5, 6, 7} << "01 00 01 34 80 04" << QList<int>{8};
    QTest::newRow("KA lamps 2 4 6")
        << "KA" << QList<int>{1, 3, 5, 7, 8} << "01 00 01 34 2A 04" << QList<int>{2, 4, 6};
}

void tst_OnOffPanel::sendMaskAndLamps()
{
    QFETCH(QString, tab);
    QFETCH(QList<int>, untick);
    QFETCH(QString, frame);
    QFETCH(QList<int>, green);

    FormRig rig;
    // The panel must start fully ticked, green and read as on, or the untick lists below would not
    // leave exactly the row's lamps.
    QCOMPARE(ticked(rig, tab), all);
    QCOMPARE(greenLamps(rig, tab), all);
    QCOMPARE(lampsReadOn(rig, tab), all);
    // Each click toggles one box off; the lamps stay green until SEND.
    for (int n : untick)
        clickControl(box(rig, tab, n));
    QVERIFY(rig.activateUdp());

    click(rig, panelNames(tab).send);

    const auto received = rig.datagrams(1);
    QCOMPARE(received.size(), 1);
    QCOMPARE(hexOf(received.at(0).data), frame);
    QCOMPARE(greenLamps(rig, tab), green);
    QCOMPARE(lampsReadOn(rig, tab), green);
    // One log entry with the frame in spaced hex, followed by a separate newline entry.
    QCOMPARE(rig.txLines(),
             QStringList({QStringLiteral("ON/OFF Select : ") + frame, QStringLiteral("\n")}));
    QCOMPARE(rig.pauses.pauses, QVector<int>{1}); // "IP ALL" on
}

void tst_OnOffPanel::allThenSendTurnsEveryLampGrey_data()
{
    QTest::addColumn<QString>("tab");
    QTest::newRow("KA") << "KA";
    QTest::newRow("KC") << "KC";
}

void tst_OnOffPanel::allThenSendTurnsEveryLampGrey()
{
    QFETCH(QString, tab);
    FormRig rig;
    // Only the serial link is opened, so the frame is read back from the serial side and no UDP
    // link is active.
    QVERIFY(rig.openSerial());

    click(rig, panelNames(tab).all);
    QCOMPARE(ticked(rig, tab), QList<int>{});
    QCOMPARE(greenLamps(rig, tab), all); // "ALL" leaves the lamps alone
    // The ALL press wrote nothing to the serial line.
    QVERIFY(rig.serialRest().isEmpty());

    click(rig, panelNames(tab).send);
    // With every box unticked the mask is 00, and SEND then turns every lamp grey.
    QCOMPARE(hexOf(rig.serialBytes(6)), QStringLiteral("01 00 01 34 00 04"));
    QCOMPARE(greenLamps(rig, tab), QList<int>{});
}

void tst_OnOffPanel::allAlternatesAcrossBothPanels()
{
    // One count for both "ALL" buttons: the presses take turns whichever panel they are on.
    FormRig rig;
    // Name sets for both panels are taken once, so the clicks below can switch between panels.
    const PanelNames ka = panelNames(QStringLiteral("KA"));
    const PanelNames kc = panelNames(QStringLiteral("KC"));

    click(rig, ka.all);
    QCOMPARE(ticked(rig, QStringLiteral("KA")), QList<int>{});
    QCOMPARE(ticked(rig, QStringLiteral("KC")), all);

    click(rig, kc.all); // the second step: checks "KC" (already checked)
    QCOMPARE(ticked(rig, QStringLiteral("KC")), all);
    QCOMPARE(ticked(rig, QStringLiteral("KA")), QList<int>{});

    clickControl(box(rig, QStringLiteral("KA"), 5)); // ticked by hand in between
    click(rig, ka.all);                              // unchecks again rather than checking
    QCOMPARE(ticked(rig, QStringLiteral("KA")), QList<int>{});

    click(rig, kc.all); // and "KC" gets the checking step
    QCOMPARE(ticked(rig, QStringLiteral("KC")), all);
    click(rig, kc.all);
    QCOMPARE(ticked(rig, QStringLiteral("KC")), QList<int>{});
    // None of the ALL presses sent or logged anything.
    QVERIFY(rig.txLines().isEmpty());
}

void tst_OnOffPanel::allTwiceOnOnePanelUnchecksThenChecks_data()
{
    // Reuses the two rows "KA" and "KC", so this test runs once per panel.
    allThenSendTurnsEveryLampGrey_data();
}

// On a fresh rig the first ALL press unticks and the next one ticks, provided the other panel's
// ALL is not pressed in between.
void tst_OnOffPanel::allTwiceOnOnePanelUnchecksThenChecks()
{
    QFETCH(QString, tab);
    FormRig rig;
    click(rig, panelNames(tab).all);
    QCOMPARE(ticked(rig, tab), QList<int>{});
    click(rig, panelNames(tab).all);
    QCOMPARE(ticked(rig, tab), all);
}

void tst_OnOffPanel::tickingWithoutSendLeavesTheLamp()
{
    FormRig rig;
    const QString tab = QStringLiteral("KC");
    // Unticking box 3 alone leaves lamp 3 green; only SEND recolours the lamps.
    clickControl(box(rig, tab, 3));
    QCOMPARE(greenLamps(rig, tab), all);

    click(rig, panelNames(tab).send); // no link: recoloured all the same
    QCOMPARE(greenLamps(rig, tab), QList<int>({1, 2, 4, 5, 6, 7, 8}));

    clickControl(box(rig, tab, 3));
    QCOMPARE(greenLamps(rig, tab), QList<int>({1, 2, 4, 5, 6, 7, 8})); // shows the last SEND
}

void tst_OnOffPanel::sendOnBothLinksLogsTwice_data()
{
    allThenSendTurnsEveryLampGrey_data();
}

void tst_OnOffPanel::sendOnBothLinksLogsTwice()
{
    QFETCH(QString, tab);
    FormRig rig;
    // With box 8 unticked, lamps 1 to 7 remain, giving mask 0x7F.
    clickControl(box(rig, tab, 8));
    QVERIFY(rig.openSerial());
    QVERIFY(rig.activateUdp());

    click(rig, panelNames(tab).send);

    QCOMPARE(hexOf(rig.serialBytes(6)), QStringLiteral("01 00 01 34 7F 04"));
    const auto received = rig.datagrams(1);
    QCOMPARE(received.size(), 1);
    QCOMPARE(hexOf(received.at(0).data), QStringLiteral("01 00 01 34 7F 04"));
    const QStringList once = {QStringLiteral("ON/OFF Select : 01 00 01 34 7F 04"),
                              QStringLiteral("\n")};
    // The frame is logged once for each link it goes out on, so two links give the same two
    // entries twice.
    QCOMPARE(rig.txLines(), once + once);
    // Neither link received more than the one frame.
    QVERIFY(rig.serialRest().isEmpty());
    QVERIFY(rig.datagramRest().isEmpty());
}

void tst_OnOffPanel::sendWithNoLinkOnlyRecolours()
{
    FormRig rig;
    // ALL unticks every box of "KA", so SEND with no link active turns all of that panel's lamps
    // grey.
    click(rig, panelNames(QStringLiteral("KA")).all);
    click(rig, panelNames(QStringLiteral("KA")).send);

    QCOMPARE(greenLamps(rig, QStringLiteral("KA")), QList<int>{});
    QCOMPARE(greenLamps(rig, QStringLiteral("KC")), all);
    // With no link, SEND raises no message or error box and logs nothing.
    QVERIFY(rig.messages.messages.isEmpty());
    QVERIFY(rig.messages.errors.isEmpty());
    QVERIFY(rig.txLines().isEmpty());
}

// QTEST_MAIN gives the test an application object, which the widgets found through FormRig need.
QTEST_MAIN(tst_OnOffPanel)
#include "tst_onoffpanel.moc"
