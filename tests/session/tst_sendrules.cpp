#include "formdriver.h"
#include "frames.h"
#include "framesender.h"
#include "messagesink.h"
#include "seriallink.h"
#include "sessionbench.h"
#include "targetlist.h"
#include "textlog.h"
#include "udplink.h"

#include <QTest>

// Which link carries a send, to whom, with which pauses and log lines: the session's links
// and target list, no window, the group handed to its sender.
class tst_SendRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void serialOnlyStandardRule();
    void serialWinsOverUdpUnderStandardRule();
    void bothLinksSendAndLogTwice();
    void udpTargets_data();
    void udpTargets();
    void emptySelectionStillLogs();
    void neitherLinkUp_data();
    void neitherLinkUp();
    void badEntryEndsTheSend_data();
    void badEntryEndsTheSend();
    void leadingZerosAreDecimal();
    void serialPauseBetweenFrames();
    void loggingOff();
    void linksOfEachRule_data();
    void linksOfEachRule();
    void dryRunReportsAndSendsNothing();

private:
    void connectUdp(const QStringList &entries, bool ipAll) { bench->activateUdp(entries, ipAll); }
    void openSerial();
    static FrameGroup kaPair(int channel, int level);
    static QStringList logLinesOf(const FrameGroup &group);

    std::unique_ptr<SessionBench> bench;
    std::unique_ptr<PtyPair> pty;
    UdpReceiver *receiver = nullptr;
};

namespace {
const QStringList loopbacks = {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"),
                               QStringLiteral("127.0.0.3")};
}

void tst_SendRules::init()
{
    bench = std::make_unique<SessionBench>(loopbacks);
    receiver = &bench->receiver();
}

void tst_SendRules::cleanup()
{
    bench.reset();
    pty.reset();
}

void tst_SendRules::openSerial()
{
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isValid());
    bench->openSerial(*pty);
    QVERIFY(bench->session().serial().isOpen());
}

FrameGroup tst_SendRules::kaPair(int channel, int level)
{
    const protocol::CommandPair pair =
        protocol::commandPair(protocol::channelBit(channel), level, protocol::LevelWidth::OneByte);
    return {{QStringLiteral("CH Select    : "), pair.channelSelect},
            {QStringLiteral("Bright Value : "), pair.brightValue}};
}

QStringList tst_SendRules::logLinesOf(const FrameGroup &group)
{
    QStringList lines;
    for (const LabeledFrame &frame : group)
        lines << frame.label + hexOf(frame.bytes);
    lines << QStringLiteral("\n");
    return lines;
}

void tst_SendRules::serialOnlyStandardRule()
{
    openSerial();
    const protocol::CommandPair kb =
        protocol::commandPair(0x04, 500, protocol::LevelWidth::TwoBytes);
    const FrameGroup group = {{QStringLiteral("CH Select    : "), kb.channelSelect},
                              {QStringLiteral("Bright Value : "), kb.brightValue}};
    bench->session().sender().sendGroup(group);
    QCOMPARE(hexOf(pty->readMaster(13)), QStringLiteral("01 00 01 20 04 04 01 00 02 28 F4 01 04"));
    QCOMPARE(
        bench->session().txLog().lines(),
        (QStringList{QStringLiteral("CH Select    : 01 00 01 20 04 04"),
                     QStringLiteral("Bright Value : 01 00 02 28 F4 01 04"), QStringLiteral("\n")}));
    QVERIFY(bench->pauses.pauses.isEmpty());
    QVERIFY(bench->messages.messages.isEmpty());
}

void tst_SendRules::serialWinsOverUdpUnderStandardRule()
{
    openSerial();
    bench->session().udp().activate(0); // as the broadcast button leaves it
    bench->session().targets().append(QStringLiteral("127.0.0.1"));
    const FrameGroup group = kaPair(3, 200);
    bench->session().sender().sendGroup(group);
    QCOMPARE(hexOf(pty->readMaster(12)), QStringLiteral("01 00 01 20 04 04 01 00 01 28 C8 04"));
    QVERIFY(receiver->drain(50).isEmpty());
    QCOMPARE(bench->session().txLog().lines(), logLinesOf(group));
}

void tst_SendRules::bothLinksSendAndLogTwice()
{
    openSerial();
    bench->session().udp().activate(0);
    bench->session().targets().append(QStringLiteral("127.0.0.2"));
    const FrameGroup group = {{QStringLiteral("COMFORM : "), protocol::comForm()}};
    SendOptions options;
    options.rule = SendRule::BothLinks;
    bench->session().sender().sendGroup(group, options);
    QCOMPARE(hexOf(pty->readMaster(6)), QStringLiteral("01 00 01 2C 04 04"));
    const auto datagrams = receiver->receive(1);
    QCOMPARE(datagrams.size(), 1);
    QCOMPARE(datagrams[0].to, QStringLiteral("127.0.0.2"));
    QCOMPARE(hexOf(datagrams[0].data), QStringLiteral("01 00 01 2C 04 04"));
    QCOMPARE(bench->session().txLog().lines(), logLinesOf(group) + logLinesOf(group));
}

void tst_SendRules::udpTargets_data()
{
    QTest::addColumn<bool>("ipAll");
    QTest::addColumn<QVector<int>>("ticked");
    QTest::addColumn<UdpPacing>("pacing");
    QTest::addColumn<QStringList>("receivers");
    QTest::addColumn<int>("pauseCount");

    QTest::newRow("IP ALL, three entries, 1 ms after each")
        << true << QVector<int>{} << UdpPacing::Standard << loopbacks << 3;
    QTest::newRow("IP ALL ignores ticks")
        << true << QVector<int>{1} << UdpPacing::Standard << loopbacks << 3;
    QTest::newRow("entries 1 and 3 ticked, no pause")
        << false << QVector<int>{0, 2} << UdpPacing::Standard
        << QStringList{loopbacks[0], loopbacks[2]} << 0;
    QTest::newRow("ticked, every-datagram pacing")
        << false << QVector<int>{0, 2} << UdpPacing::EveryDatagram
        << QStringList{loopbacks[0], loopbacks[2]} << 2;
    QTest::newRow("IP ALL without pauses")
        << true << QVector<int>{} << UdpPacing::None << loopbacks << 0;
}

void tst_SendRules::udpTargets()
{
    QFETCH(bool, ipAll);
    QFETCH(QVector<int>, ticked);
    QFETCH(UdpPacing, pacing);
    QFETCH(QStringList, receivers);
    QFETCH(int, pauseCount);

    connectUdp(loopbacks, false);
    for (int row : ticked)
        bench->session().targets().setChecked(row, true);
    if (ipAll)
        bench->session().targets().setSendToAll(true);
    const FrameGroup group = kaPair(3, 200);
    SendOptions options;
    options.pacing = pacing;
    bench->session().sender().sendGroup(group, options);

    const auto datagrams = receiver->receive(receivers.size());
    QCOMPARE(datagrams.size(), receivers.size());
    QStringList got;
    for (const auto &datagram : datagrams) {
        QCOMPARE(hexOf(datagram.data), QStringLiteral("01 00 01 20 04 04 01 00 01 28 C8 04"));
        got << datagram.to;
    }
    got.sort(); // separate sockets may be read in any order
    QCOMPARE(got, receivers);
    QVERIFY(receiver->drain(50).isEmpty());
    QCOMPARE(bench->pauses.pauses, QVector<int>(pauseCount, 1));
    QCOMPARE(bench->session().txLog().lines(), logLinesOf(group)); // once, after the last datagram
}

void tst_SendRules::emptySelectionStillLogs()
{
    for (bool ipAll : {true, false}) {
        init();
        connectUdp(ipAll ? QStringList{} : loopbacks, ipAll);
        const FrameGroup group = kaPair(1, 0);
        bench->session().sender().sendGroup(group);
        QVERIFY(receiver->drain(50).isEmpty());
        QCOMPARE(bench->session().txLog().lines(), logLinesOf(group));
        QVERIFY(bench->messages.messages.isEmpty());
    }
}

void tst_SendRules::neitherLinkUp_data()
{
    QTest::addColumn<SendRule>("rule");
    QTest::addColumn<bool>("report");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("standard") << SendRule::Standard << true
                              << QStringList{QStringLiteral("Not Connected!!")};
    QTest::newRow("standard, silent sender") << SendRule::Standard << false << QStringList{};
    QTest::newRow("both links") << SendRule::BothLinks << true << QStringList{};
}

void tst_SendRules::neitherLinkUp()
{
    QFETCH(SendRule, rule);
    QFETCH(bool, report);
    QFETCH(QStringList, expected);
    bench->session().targets().append(QStringLiteral("127.0.0.1"));
    SendOptions options;
    options.rule = rule;
    options.reportNotConnected = report;
    bench->session().sender().sendGroup(kaPair(2, 9), options);
    QCOMPARE(bench->messages.messages, expected);
    QVERIFY(bench->messages.errors.isEmpty());
    QVERIFY(bench->session().txLog().lines().isEmpty());
    QVERIFY(receiver->drain(50).isEmpty());
}

void tst_SendRules::badEntryEndsTheSend_data()
{
    QTest::addColumn<QString>("entry");
    QTest::newRow("host name") << QStringLiteral("localhost");
    QTest::newRow("empty entry") << QString();
    QTest::newRow("short form") << QStringLiteral("127.1");
    QTest::newRow("leading blank") << QStringLiteral(" 127.0.0.2");
    QTest::newRow("part above 255") << QStringLiteral("127.0.0.256");
}

void tst_SendRules::badEntryEndsTheSend()
{
    QFETCH(QString, entry);
    connectUdp({loopbacks[0], entry, loopbacks[2]}, true);
    runGuarded(bench->messages, [this] { bench->session().sender().sendGroup(kaPair(1, 1)); });
    QCOMPARE(bench->messages.errors.size(), 1);
    QVERIFY2(bench->messages.errors[0].contains(u'"' + entry + u'"'),
             qPrintable(bench->messages.errors[0]));
    const auto datagrams = receiver->drain(100);
    QCOMPARE(datagrams.size(), 1); // the entries before it got the datagram
    QCOMPARE(datagrams[0].to, loopbacks[0]);
    QVERIFY(bench->session().txLog().lines().isEmpty());
}

void tst_SendRules::leadingZerosAreDecimal()
{
    // Octal would send "127.0.0.010" to 127.0.0.8, and "127.0.0.08" to a null address.
    bench = std::make_unique<SessionBench>(QStringList{
        QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.8"), QStringLiteral("127.0.0.10")});
    receiver = &bench->receiver();
    connectUdp({QStringLiteral("127.0.0.010"), QStringLiteral("127.0.0.08")}, true);
    const FrameGroup group = kaPair(3, 200);
    runGuarded(bench->messages, [this, &group] { bench->session().sender().sendGroup(group); });
    QVERIFY2(bench->messages.errors.isEmpty(), qPrintable(bench->messages.errors.join(u'\n')));
    QStringList got;
    for (const auto &datagram : receiver->receive(2))
        got << datagram.to;
    got.sort();
    QCOMPARE(got, (QStringList{QStringLiteral("127.0.0.10"), QStringLiteral("127.0.0.8")}));
    QVERIFY(receiver->drain(50).isEmpty());
    QCOMPARE(bench->session().txLog().lines(), logLinesOf(group));
}

void tst_SendRules::serialPauseBetweenFrames()
{
    openSerial();
    SendOptions options;
    options.rule = SendRule::BothLinks;
    options.serialPauseMs = 10;
    bench->session().sender().sendGroup(kaPair(1, 1), options);
    QCOMPARE(pty->readMaster(12).size(), 12);
    QCOMPARE(bench->pauses.pauses, QVector<int>{10});
}

void tst_SendRules::loggingOff()
{
    connectUdp({loopbacks[0]}, true);
    SendOptions options;
    options.logging = false;
    bench->session().sender().sendGroup(kaPair(1, 1), options);
    QCOMPARE(receiver->receive(1).size(), 1);
    QVERIFY(bench->session().txLog().lines().isEmpty());
}

QTEST_MAIN(tst_SendRules)
#include "tst_sendrules.moc"

void tst_SendRules::linksOfEachRule_data()
{
    QTest::addColumn<SendRule>("rule");
    QTest::addColumn<DatagramCut>("cut");
    QTest::addColumn<int>("serialFrames");
    QTest::addColumn<QStringList>("datagrams"); // to 127.0.0.2, in order

    const QString pairHex = QStringLiteral("01 00 01 20 04 04 01 00 01 28 C8 04");
    QTest::newRow("both links, one datagram a group")
        << SendRule::BothLinks << DatagramCut::PerGroup << 2 << QStringList{pairHex};
    // The page download's frames.
    QTest::newRow("both links, one datagram a frame")
        << SendRule::BothLinks << DatagramCut::PerFrame << 2
        << QStringList{QStringLiteral("01 00 01 20 04 04"), QStringLiteral("01 00 01 28 C8 04")};
    // The MAC read.
    QTest::newRow("serial only") << SendRule::SerialOnly << DatagramCut::PerGroup << 2 << QStringList{};
    QTest::newRow("standard, serial wins") << SendRule::Standard << DatagramCut::PerFrame << 2
                                           << QStringList{};
}

void tst_SendRules::linksOfEachRule()
{
    QFETCH(SendRule, rule);
    QFETCH(DatagramCut, cut);
    QFETCH(int, serialFrames);
    QFETCH(QStringList, datagrams);

    openSerial();
    connectUdp({QStringLiteral("127.0.0.2")}, true);
    SendOptions options;
    options.rule = rule;
    options.datagrams = cut;
    options.logging = false;
    bench->session().sender().sendGroup(kaPair(3, 200), options);

    QCOMPARE(hexOf(pty->readMaster(6 * serialFrames)),
             QStringLiteral("01 00 01 20 04 04 01 00 01 28 C8 04"));
    const auto received = receiver->receive(int(datagrams.size()));
    QStringList got;
    for (const auto &datagram : received) {
        QCOMPARE(datagram.to, QStringLiteral("127.0.0.2"));
        got << hexOf(datagram.data);
    }
    QCOMPARE(got, datagrams);
    QVERIFY(receiver->drain(50).isEmpty());
    QVERIFY(bench->session().txLog().lines().isEmpty());
}

void tst_SendRules::dryRunReportsAndSendsNothing()
{
    // Neither link is open: the dry run routes as if both were.
    bench->session().targets().append(QStringLiteral("127.0.0.2"));
    bench->session().targets().append(QStringLiteral("127.0.0.3"));
    QStringList reported;
    bench->session().sender().startDryRun(true, true, [&reported](const Delivery &delivery) {
        reported << (delivery.serial ? QStringLiteral("serial") : delivery.address) + u' ' +
                        hexOf(delivery.bytes);
    });
    SendOptions options;
    options.rule = SendRule::BothLinks;
    bench->session().sender().sendGroup(kaPair(3, 200), options);

    QCOMPARE(reported, (QStringList{QStringLiteral("serial 01 00 01 20 04 04"),
                                    QStringLiteral("serial 01 00 01 28 C8 04"),
                                    QStringLiteral("127.0.0.2 01 00 01 20 04 04 01 00 01 28 C8 04"),
                                    QStringLiteral("127.0.0.3 01 00 01 20 04 04 01 00 01 28 C8 04")}));
    QVERIFY(receiver->drain(100).isEmpty());
    QVERIFY(bench->pauses.pauses.isEmpty());
    QVERIFY(bench->session().txLog().lines().isEmpty());
    QVERIFY(bench->messages.messages.isEmpty());
}
