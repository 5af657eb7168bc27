// The channel sliders of "KA", "KB" and "KC", and the "KB-PAGE" rows that only edit.

#include "brightnesspanels.h"
#include "formrig.h"
#include "textlog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>

// Each private slot runs as one test case, and each `_data` slot fills the rows its same-named
// test runs once per row. The cases cover three kinds of slider rows: ones that send over serial,
// ones that send over UDP, and "KB-PAGE" rows that only edit. They also cover how the level boxes
// take typed and pasted text.
class tst_ChannelRow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sliderWritesBoxAndSendsPairOnSerial_data();
    void sliderWritesBoxAndSendsPairOnSerial();
    void sliderSendsOneDatagram_data();
    void sliderSendsOneDatagram();
    void ipAllSendsToEveryTargetWithPauses();
    void suppressedSliderDoesNothing_data();
    void suppressedSliderDoesNothing();
    void notConnectedShowsMessageAndStillWritesBox();
    void samePositionSendsNothing();
    void serialOpenLeavesUdpUnused();
    void keysSendOneGroupPerStep();
    void dragSendsOneGroupPerPositionChange();
    void typingInLevelBoxSendsNothing();
    void pastedTextKeepsWholeCharacters_data();
    void pastedTextKeepsWholeCharacters();
    void kbPageSliderOnlyEdits();
};

namespace {

// Moves a slider to `position` as a change, from wherever it is: a slider already there is
// first moved away (with no link up) so the change is real.
void prepareChange(FormRig &rig, QScrollBar *slider, int position)
{
    // A slider that already sits at `position` would emit no change, so it is moved off first.
    // With no link up, that move posts "Not Connected!!", so the messages are cleared to keep the
    // callers' empty-message checks true.
    if (slider->value() == position) {
        // Position 0 moves to 1; any other position moves to 0. The sliders start at 0, so the
        // rows at position 0 always take this path.
        slider->setValue(position == 0 ? 1 : 0);
        rig.messages.clear();
    }
}

// Shared by the serial and UDP tests. In these rows, channel n's select byte carries bit n−1: CH1
// is 01, CH3 is 04, CH5 is 10 and CH8 is 80. KA rows send the level as one byte, so 6 + 6 gives 12
// bytes. KB and KC rows send it as two bytes, low byte first, so 6 + 7 gives 13 bytes.
void addSliderRows()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<QString>("box");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("channelSelect");
    QTest::addColumn<QString>("brightValue");
    QTest::addColumn<int>("datagramSize");

    // KA carries the level in a single byte: 200 is C8 and 255 is FF.
    QTest::newRow("KA CH1 0") << "ScrollBar1"
                              << "Memo1" << 0 << "01 00 01 20 01 04"
                              << "01 00 01 28 00 04" << 12;
    QTest::newRow("KA CH3 7") << "ScrollBar3"
                              << "Memo3" << 7 << "01 00 01 20 04 04"
                              << "01 00 01 28 07 04" << 12;
    QTest::newRow("KA CH8 200") << "ScrollBar8"
                                << "Memo8" << 200 << "01 00 01 20 80 04"
                                << "01 00 01 28 C8 04" << 12;
    QTest::newRow("KA CH5 255") << "ScrollBar5"
                                << "Memo5" << 255 << "01 00 01 20 10 04"
                                << "01 00 01 28 FF 04" << 12;
    QTest::newRow("KB CH1 0") << "ScrollBar20"
                              << "Memo18" << 0 << "01 00 01 20 01 04"
                              << "01 00 02 28 00 00 04" << 13;
    QTest::newRow("KB CH2 255") << "ScrollBar21"
                                << "Memo19" << 255 << "01 00 01 20 02 04"
                                << "01 00 02 28 FF 00 04" << 13;
    // 256 is 0x0100, sent low byte first as "00 01". 999 is 0x03E7, sent as "E7 03".
    QTest::newRow("KB CH3 256") << "ScrollBar22"
                                << "Memo21" << 256 << "01 00 01 20 04 04"
                                << "01 00 02 28 00 01 04" << 13;
    QTest::newRow("KB CH8 999") << "ScrollBar27"
                                << "Memo26" << 999 << "01 00 01 20 80 04"
                                << "01 00 02 28 E7 03 04" << 13;
    QTest::newRow("KC CH3 500") << "ScrollBar12"
                                << "Memo11" << 500 << "01 00 01 20 04 04"
                                << "01 00 02 28 F4 01 04" << 13;
    QTest::newRow("KC CH4 0") << "ScrollBar13"
                              << "Memo12" << 0 << "01 00 01 20 08 04"
                              << "01 00 02 28 00 00 04" << 13;
    QTest::newRow("KC CH6 256") << "ScrollBar15"
                                << "Memo14" << 256 << "01 00 01 20 20 04"
                                << "01 00 02 28 00 01 04" << 13;
    QTest::newRow("KC CH7 999") << "ScrollBar16"
                                << "Memo15" << 999 << "01 00 01 20 40 04"
                                << "01 00 02 28 E7 03 04" << 13;
}

} // namespace

void tst_ChannelRow::sliderWritesBoxAndSendsPairOnSerial_data()
{
    addSliderRows();
}

void tst_ChannelRow::sliderWritesBoxAndSendsPairOnSerial()
{
    QFETCH(QString, slider);
    QFETCH(QString, box);
    QFETCH(int, position);
    QFETCH(QString, channelSelect);
    QFETCH(QString, brightValue);
    QFETCH(int, datagramSize); // the same bytes as the two serial writes

    FormRig rig;
    auto *bar = rig.find<QScrollBar>(slider);
    // The change is prepared before the link opens, so the preliminary move sends nothing over
    // serial.
    prepareChange(rig, bar, position);
    QVERIFY(rig.openSerial());

    bar->setValue(position);

    // The two frames arrive back to back on serial, so the expected hex is the two row strings
    // joined by one space. `datagramSize` is reused here as the count of serial bytes to read.
    QCOMPARE(hexOf(rig.serialBytes(datagramSize)), channelSelect + QLatin1Char(' ') + brightValue);
    QCOMPARE(rig.find<QLineEdit>(box)->text(), QString::number(position));
    // The transmit log records the same pair once, whichever link carried it.
    QCOMPARE(rig.txLines(), pairLog(channelSelect, brightValue));
    QVERIFY(rig.messages.messages.isEmpty());
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_ChannelRow::sliderSendsOneDatagram_data()
{
    addSliderRows();
}

void tst_ChannelRow::sliderSendsOneDatagram()
{
    QFETCH(QString, slider);
    QFETCH(QString, box);
    QFETCH(int, position);
    QFETCH(QString, channelSelect);
    QFETCH(QString, brightValue);
    QFETCH(int, datagramSize);

    FormRig rig;
    auto *bar = rig.find<QScrollBar>(slider);
    prepareChange(rig, bar, position);
    // UDP is activated instead of serial, so the same pair must leave as one datagram rather than
    // two writes.
    QVERIFY(rig.activateUdp());

    bar->setValue(position);

    // Exactly one datagram is expected, holding both frames, and its size must match the row's 12
    // or 13.
    const auto received = rig.datagrams(1);
    QCOMPARE(received.size(), 1);
    QCOMPARE(received.at(0).data.size(), datagramSize);
    QCOMPARE(hexOf(received.at(0).data), channelSelect + QLatin1Char(' ') + brightValue);
    QCOMPARE(rig.find<QLineEdit>(box)->text(), QString::number(position));
    QCOMPARE(rig.txLines(), pairLog(channelSelect, brightValue));
    QCOMPARE(rig.pauses.pauses, QVector<int>{1}); // "IP ALL" on: 1 ms after the datagram
    // Nothing beyond that one datagram may arrive.
    QVERIFY(rig.datagramRest().isEmpty());
}

void tst_ChannelRow::ipAllSendsToEveryTargetWithPauses()
{
    // The rig is built with three target addresses, and one slider change must reach each of them.
    FormRig rig(
        {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")});
    QVERIFY(rig.activateUdp());

    rig.find<QScrollBar>(QStringLiteral("ScrollBar10"))->setValue(300);

    const auto received = rig.datagrams(3);
    QCOMPARE(received.size(), 3);
    QStringList to;
    for (const auto &datagram : received) {
        // 300 is 0x012C, so the two-byte level reads "2C 01".
        QCOMPARE(hexOf(datagram.data), QStringLiteral("01 00 01 20 01 04 01 00 02 28 2C 01 04"));
        to << datagram.to;
    }
    // Sorted because the order in which the datagrams arrive is not checked.
    to.sort();
    QCOMPARE(to, QStringList({"127.0.0.1", "127.0.0.2", "127.0.0.3"}));
    // One 1 ms pause follows each target's datagram, so three targets give three pauses.
    QCOMPARE(rig.pauses.pauses, QVector<int>({1, 1, 1}));
    QCOMPARE(rig.txLines(), pairLog("01 00 01 20 01 04", "01 00 02 28 2C 01 04")); // logged once
}

void tst_ChannelRow::suppressedSliderDoesNothing_data()
{
    QTest::addColumn<QString>("slider");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("sentAt124"); // once the flag is cleared
    QTest::newRow("KA CH2") << "ScrollBar2"
                            << "Memo2"
                            << "01 00 01 20 02 04 01 00 01 28 7C 04";
    QTest::newRow("KB CH6") << "ScrollBar25"
                            << "Memo24"
                            << "01 00 01 20 20 04 01 00 02 28 7C 00 04";
    QTest::newRow("KC CH8") << "ScrollBar17"
                            << "Memo16"
                            << "01 00 01 20 80 04 01 00 02 28 7C 00 04";
}

void tst_ChannelRow::suppressedSliderDoesNothing()
{
    QFETCH(QString, slider);
    QFETCH(QString, box);
    QFETCH(QString, sentAt124);

    FormRig rig;
    QVERIFY(rig.openSerial());
    QVERIFY(rig.activateUdp());
    // Both links are up, so only the suppression flag can explain why nothing is sent.
    rig.session().setChannelSendSuppressed(true);

    rig.find<QScrollBar>(slider)->setValue(123);

    // Under suppression, even the box keeps its initial "000". This differs from the not-connected
    // case at 228, where the box is still written.
    QCOMPARE(rig.find<QLineEdit>(box)->text(), QStringLiteral("000"));
    QVERIFY(rig.serialRest().isEmpty());
    QVERIFY(rig.datagramRest().isEmpty());
    QVERIFY(rig.txLines().isEmpty());

    // The flag cleared, the next change sends again.
    rig.session().setChannelSendSuppressed(false);
    rig.find<QScrollBar>(slider)->setValue(124);
    QCOMPARE(rig.find<QLineEdit>(box)->text(), QStringLiteral("124"));
    // 124 is 7C. Reading as many serial bytes as the expected hex holds gives 12 for the KA row
    // and 13 for the KB and KC rows.
    QCOMPARE(hexOf(rig.serialBytes(int(bytes(sentAt124).size()))), sentAt124);
    // A single sent pair accounts for three log lines; the drag test at 315 relies on the same
    // count.
    QCOMPARE(rig.txLines().size(), 3);
}

void tst_ChannelRow::notConnectedShowsMessageAndStillWritesBox()
{
    FormRig rig;
    auto *bar = rig.find<QScrollBar>(QStringLiteral("ScrollBar4"));

    // Two real changes with no link: each posts its own message, and the last value still reaches
    // the box.
    bar->setValue(10);
    bar->setValue(11);

    QCOMPARE(rig.messages.messages, QStringList({"Not Connected!!", "Not Connected!!"}));
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("Memo4"))->text(), QStringLiteral("11"));
    QVERIFY(rig.txLines().isEmpty());
}

void tst_ChannelRow::samePositionSendsNothing()
{
    FormRig rig;
    auto *bar = rig.find<QScrollBar>(QStringLiteral("ScrollBar14"));
    QVERIFY(rig.activateUdp());
    bar->setValue(42);
    QCOMPARE(rig.datagrams(1).size(), 1);
    // The first send's datagram and log lines are cleared away, so only the repeated `setValue` is
    // checked.
    rig.session().txLog().clear();

    // Setting the same value again raises no change signal, so neither a datagram nor a log line
    // may follow.
    bar->setValue(42);

    QVERIFY(rig.datagramRest().isEmpty());
    QVERIFY(rig.txLines().isEmpty());
}

void tst_ChannelRow::serialOpenLeavesUdpUnused()
{
    // Standard rule: the serial port wins; the datagram is not sent even with UDP up.
    FormRig rig;
    QVERIFY(rig.openSerial());
    QVERIFY(rig.activateUdp());

    // 999 goes out as "E7 03" with the CH5 select byte. All 13 bytes must go to serial and none to
    // UDP.
    rig.find<QScrollBar>(QStringLiteral("ScrollBar24"))->setValue(999);

    QCOMPARE(hexOf(rig.serialBytes(13)), QStringLiteral("01 00 01 20 10 04 01 00 02 28 E7 03 04"));
    QVERIFY(rig.datagramRest().isEmpty());
    QCOMPARE(rig.txLines(), pairLog("01 00 01 20 10 04", "01 00 02 28 E7 03 04"));
}

void tst_ChannelRow::keysSendOneGroupPerStep()
{
    FormRig rig;
    // Key events need a shown, active window and the right tab in front.
    QVERIFY(rig.showActive());
    rig.selectTab(QStringLiteral("KA"));
    QVERIFY(rig.activateUdp());
    auto *bar = rig.find<QScrollBar>(QStringLiteral("ScrollBar1"));
    bar->setFocus(Qt::TabFocusReason);
    // The test waits for focus to settle before any key is sent.
    QTRY_VERIFY(bar->hasFocus());

    // Each arrow key moves the slider one step: 0 goes to 1, 2 and 3, then Left takes it back to
    // 2. That gives four separate datagrams.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(bar, Qt::Key_Right);
    QTest::keyClick(bar, Qt::Key_Left);

    const auto received = rig.datagrams(4);
    QCOMPARE(received.size(), 4);
    const char *levels[] = {"01", "02", "03", "02"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(hexOf(received.at(i).data),
                 QStringLiteral("01 00 01 20 01 04 01 00 01 28 %1 04").arg(levels[i]));
    // The box shows the plain number "2", not a zero-padded one.
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("Memo1"))->text(), QStringLiteral("2"));
}

void tst_ChannelRow::dragSendsOneGroupPerPositionChange()
{
    // A mouse drag of the handle: every position the slider reports is sent, none dropped,
    // none merged.
    FormRig rig;
    QVERIFY(rig.showActive());
    rig.selectTab(QStringLiteral("KB"));
    QVERIFY(rig.activateUdp());
    auto *bar = rig.find<QScrollBar>(QStringLiteral("ScrollBar20"));
    QSignalSpy changes(bar, &QScrollBar::valueChanged);

    // The handle begins just past the left arrow button, whose width is the scrollbar extent.
    // Three pixels further lands on the handle while it stands at 0.
    const int extent = bar->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    const int y = bar->height() / 2;
    QPoint at(extent + 3, y); // on the handle, which stands at 0
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
    // Twelve moves of 7 px drag the handle 84 px. How many values that yields depends on the style
    // and the width, so only a lower bound of 10 is asserted.
    for (int step = 0; step < 12; ++step) {
        at.rx() += 7;
        QTest::mouseMove(bar, at);
    }
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);

    QVERIFY2(changes.size() >= 10, qPrintable(QString::number(changes.size())));
    const auto received = rig.datagrams(int(changes.size()));
    QCOMPARE(received.size(), changes.size());
    for (int i = 0; i < changes.size(); ++i) {
        // Each datagram must carry the level reported by the matching `valueChanged` signal, in
        // the same order, as a CH1 two-byte pair.
        const int level = changes.at(i).at(0).toInt();
        QCOMPARE(received.at(i).data,
                 protocol::commandPair(0x01, level, protocol::LevelWidth::TwoBytes).joined());
    }
    QVERIFY(rig.datagramRest().isEmpty());
    QCOMPARE(rig.txLines().size(), 3 * changes.size());
    // After the drag, the box holds the slider's final value.
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("Memo18"))->text(), QString::number(bar->value()));
}

void tst_ChannelRow::typingInLevelBoxSendsNothing()
{
    FormRig rig;
    QVERIFY(rig.openSerial());
    auto *box = rig.find<QLineEdit>(QStringLiteral("Memo9"));

    typeInto(box, QStringLiteral("4567"));

    // The box takes at most three characters, so the fourth typed digit is dropped. Typing never
    // moves the slider or sends anything.
    QCOMPARE(box->text(), QStringLiteral("456")); // at most three characters typed
    QCOMPARE(rig.find<QScrollBar>(QStringLiteral("ScrollBar10"))->value(), 0);
    QVERIFY(rig.serialRest().isEmpty());
    QVERIFY(rig.txLines().isEmpty());
}

void tst_ChannelRow::pastedTextKeepsWholeCharacters_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("kept");

    // Each of these takes two UTF-16 units, so two of them need four units, which is more than the
    // box's three.
    const QString one = QString::fromUtf8("\xF0\x9D\x9F\x8F"); // MATHEMATICAL BOLD DIGIT ONE
    const QString two = QString::fromUtf8("\xF0\x9D\x9F\x90");
    // Cutting at three units would split `two`, so only `one` (two units) stays.
    QTest::newRow("KA row, two wide digits") << "Memo1" << one + two << one;
    // "12" plus `one` is four units, and `one` cannot be kept whole, so only "12" remains.
    QTest::newRow("KA row, 12 and a wide digit") << "Memo1" << "12" + one << "12";
    // "1" plus `one` is exactly three units, so all of it fits.
    QTest::newRow("KA row, 1 and a wide digit") << "Memo1" << "1" + one << "1" + one;
    QTest::newRow("KA row, long text") << "Memo1" << QString(5000, QLatin1Char('9')) << "999";
    // Full-width digits take one unit each, so the first three are kept.
    QTest::newRow("KA row, full-width digits")
        << "Memo1" << QString::fromUtf8("１２３４") << QString::fromUtf8("１２３");
    QTest::newRow("KA master, two wide digits") << "Memo20" << one + two << one;
    // The same rule holds for a "KB-PAGE" box.
    QTest::newRow("KB-PAGE row, 99 and a wide digit") << "Memo29" << "99" + one << "99";
}

// The box holds three UTF-16 units: what a paste leaves is whole characters, never half of
// one (a stray glyph in the box, and a text no encoder takes as it is).
void tst_ChannelRow::pastedTextKeepsWholeCharacters()
{
    QFETCH(QString, box);
    QFETCH(QString, pasted);
    QFETCH(QString, kept);

    FormRig rig;
    QVERIFY(rig.openSerial());
    auto *edit = rig.find<QLineEdit>(box);
    // The box is cleared first, so the whole three-unit budget goes to the pasted text.
    edit->clear();
    QGuiApplication::clipboard()->setText(pasted);
    edit->paste();

    QCOMPARE(edit->text(), kept);
    // The cursor ends up right after the kept text.
    QCOMPARE(edit->cursorPosition(), kept.size());
    QVERIFY(rig.serialRest().isEmpty());
    // A paste only edits the box: with serial open, nothing is written and no message appears.
    QVERIFY(rig.messages.messages.isEmpty());
}

void tst_ChannelRow::kbPageSliderOnlyEdits()
{
    FormRig rig;
    // No link: no "Not Connected!!" either.
    rig.find<QScrollBar>(QStringLiteral("ScrollBar29"))->setValue(5);
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("Memo29"))->text(), QStringLiteral("5"));
    QVERIFY(rig.messages.messages.isEmpty());

    // Both links up, and the channel sends suppressed: still only the box changes.
    QVERIFY(rig.openSerial());
    QVERIFY(rig.activateUdp());
    rig.session().setChannelSendSuppressed(true);
    rig.find<QScrollBar>(QStringLiteral("ScrollBar36"))->setValue(999);
    // Even with sends suppressed, which left the box at "000" at 207, this row still writes "999"
    // into its box.
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("Memo36"))->text(), QStringLiteral("999"));
    QVERIFY(rig.serialRest().isEmpty());
    QVERIFY(rig.datagramRest().isEmpty());
    QVERIFY(rig.txLines().isEmpty());
    QVERIFY(rig.messages.messages.isEmpty());
}

// `QTEST_MAIN` builds the application object that the widgets and the clipboard at 363 need, then
// runs every slot above.
QTEST_MAIN(tst_ChannelRow)
#include "tst_channelrow.moc"
