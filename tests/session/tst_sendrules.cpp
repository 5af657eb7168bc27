/*
 * Table-driven tests of how FrameSender routes a two-frame group. For each SendKind and set of
 * live links, a dry run reports its deliveries, then a real send delivers to a pty, loopback UDP
 * receivers and a TCP peer, and both must match the table. The bench's messages and pauses lists
 * record the boxes and pauses a send produces, and the tests compare them with the session's TX
 * log lines. Further tests cover target selection and pacing, bad target entries, decimal reading
 * of leading zeros, and a dry run with no open link.
 */
#include "formdriver.h"
#include "frames.h"
#include "framesender.h"
#include "messagesink.h"
#include "netrig.h"
#include "seriallink.h"
#include "sessionbench.h"
#include "targetlist.h"
#include "tcplistener.h"
#include "textlog.h"
#include "udplink.h"

#include <QTcpSocket>

#include <QTest>

// Which link carries a send, to whom, with which pauses and log lines: the session's links
// and target list, no window, the group handed to its sender.
class tst_SendRules : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    // Every kind of send in the program: with the links that are up, where its frames go.

    void routes_data();
    void routes();
    void udpTargets_data();
    void udpTargets();
    void emptySelectionStillLogs();
    void badEntryEndsTheSend_data();
    void badEntryEndsTheSend();
    void leadingZerosAreDecimal();
    void dryRunReportsAndSendsNothing();

private:
    // Activates UDP on the bench with these target entries; ipAll chooses the "IP ALL" mode over
    // ticked rows.
    void connectUdp(const QStringList &entries, bool ipAll) { bench->activateUdp(entries, ipAll); }
    void openSerial();
    static FrameGroup kaPair(int channel, int level);
    static QStringList logLinesOf(const FrameGroup &group);

    std::unique_ptr<SessionBench> bench;
    std::unique_ptr<PtyPair> pty;
    // Points into bench, so it is invalid once bench is reset or replaced; each place that builds
    // a new bench sets it again.
    UdpReceiver *receiver = nullptr;
};

namespace {
// Receiver addresses: index 0 is where broadcast sends arrive, and 1 and 2 are the two targets
// routes() appends.
const QStringList loopbacks = {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"),
                               QStringLiteral("127.0.0.3")};

// The links a routing row brings up. UDP has the targets 127.0.0.2 and 127.0.0.3 either
// under "IP ALL" or both ticked; the session bench puts 127.0.0.1 in place of the broadcast
// address; a controller connects over TCP from 127.0.0.5.
enum LinksUp
{
    NoLink = 0,
    Serial = 1,
    Udp = 2,
    UdpTicked = 4,
    Tcp = 8,
    // AllLinks is 1 | 2 | 8 = 11 and leaves out UdpTicked, so every-link rows send UDP to the
    // targets under "IP ALL".
    AllLinks = Serial | Udp | Tcp
};
// The address the TCP controller's socket connects from; TCP deliveries are written with it.
const QString tcpPeer = QStringLiteral("127.0.0.5");

// A delivery as the table writes it: "serial 01 ..", "udp 127.0.0.2 01 ..", "tcp 127.0.0.5 01 ..".
QString deliveryText(const Delivery &delivery)
{
    // Indexed by the integer value of delivery.link, so this list's order has to follow
    // DeliveryLink's: Serial, Udp, Broadcast, Tcp.
    static const QStringList links = {QStringLiteral("serial"), QStringLiteral("udp"),
                                      QStringLiteral("broadcast"), QStringLiteral("tcp")};
    QString text = links.at(int(delivery.link));
    // Serial deliveries carry no address, so they read "serial 01 ..." with a single space.
    if (!delivery.address.isEmpty())
        text += u' ' + delivery.address;
    return text + u' ' + hexOf(delivery.bytes);
}

} // namespace

void tst_SendRules::init()
{
    // A fresh bench for every test, its receiver listening on all three loopbacks; any earlier
    // bench is destroyed here.
    bench = std::make_unique<SessionBench>(loopbacks);
    // A plain pointer into this bench, valid only while the bench lives.
    receiver = &bench->receiver();
}

void tst_SendRules::cleanup()
{
    // The bench goes before the pty, so the session's serial link that was opened on the pty is
    // gone before the pair is destroyed.
    bench.reset();
    pty.reset();
}

void tst_SendRules::openSerial()
{
    // Created only when a test needs serial; routes() reads the pty's master side afterwards to
    // see what was written.
    pty = std::make_unique<PtyPair>();
    QVERIFY(pty->isValid());
    bench->openSerial(*pty);
    QVERIFY(bench->session().serial().isOpen());
}

FrameGroup tst_SendRules::kaPair(int channel, int level)
{
    // Built with the program's pair builder and a one-byte level; kaPair(3, 200) gives the frames
    // A and B that every routes row expects.
    const protocol::CommandPair pair =
        protocol::commandPair(protocol::channelBit(channel), level, protocol::LevelWidth::OneByte);
    // Labels as the TX log prints them before each frame's hex.
    return {{QStringLiteral("CH Select    : "), pair.channelSelect},
            {QStringLiteral("Bright Value : "), pair.brightValue}};
}

QStringList tst_SendRules::logLinesOf(const FrameGroup &group)
{
    // The TX log's lines for one logged group: one line per frame, label then hex, then a closing
    // "\n" line. routes() repeats this once per logged send.
    QStringList lines;
    for (const LabeledFrame &frame : group)
        lines << frame.label + hexOf(frame.bytes);
    lines << QStringLiteral("\n");
    return lines;
}

void tst_SendRules::routes_data()
{
    QTest::addColumn<SendKind>("kind");
    QTest::addColumn<int>("links");
    QTest::addColumn<QStringList>("deliveries"); // in sending order
    QTest::addColumn<int>("logged");             // how often the group's lines are in the TX log
    QTest::addColumn<QVector<int>>("pauses");
    QTest::addColumn<QString>("message"); // a plain box
    QTest::addColumn<QString>("error");   // an error box

    // Every row sends the same two frames, A and B.
    const QString a = QStringLiteral("01 00 01 20 04 04");
    const QString b = QStringLiteral("01 00 01 28 C8 04");
    // A and B are 6 bytes each; routes() cuts the serial and TCP streams back into frames at this
    // size.
    const QString ab = a + u' ' + b;
    const QStringList serial = {QStringLiteral("serial ") + a, QStringLiteral("serial ") + b};
    // Over UDP each target gets one datagram carrying A then B, while serial sends each frame on
    // its own.
    const QStringList udp = {QStringLiteral("udp 127.0.0.2 ") + ab,
                             QStringLiteral("udp 127.0.0.3 ") + ab};
    // Page downloads send one datagram per frame, target by target.
    const QStringList udpPerFrame = {
        QStringLiteral("udp 127.0.0.2 ") + a, QStringLiteral("udp 127.0.0.2 ") + b,
        QStringLiteral("udp 127.0.0.3 ") + a, QStringLiteral("udp 127.0.0.3 ") + b};
    const QStringList tcp = {QStringLiteral("tcp 127.0.0.5 ") + a,
                             QStringLiteral("tcp 127.0.0.5 ") + b};
    // Labelled "broadcast" because routes() labels any datagram to loopbacks[0] that way.
    const QStringList broadcast = {QStringLiteral("broadcast 127.0.0.1 ") + ab};
    const QString none;
    const QString notConnected = QStringLiteral("Not Connected!!");
    const QString portClosed = QStringLiteral("COM5: port not open");
    using P = QVector<int>;
    // Adds a row and fills its first two columns; the caller streams the remaining five in column
    // order.
    const auto row = [](const char *name, SendKind kind, int links) -> QTestData & {
        return QTest::newRow(name) << kind << links;
    };

    // Serial if open, else UDP, else the box.
    row("level, serial", SendKind::Level, Serial) << serial << 1 << P{} << none << none;
    // P{1, 1}: a 1 ms pause after the datagram to each of the two targets.
    row("level, UDP", SendKind::Level, Udp) << udp << 1 << P{1, 1} << none << none;
    row("level, every link: serial wins", SendKind::Level, AllLinks)
        << serial << 1 << P{} << none << none;
    row("level, no link", SendKind::Level, NoLink)
        << QStringList() << 0 << P{} << notConnected << none;
    // Every link that is up, each logged; a pause after each datagram, "IP ALL" or not.
    row("master, every link", SendKind::MasterLevel, AllLinks)
        << serial + udp << 2 << P{1, 1} << none << none;
    row("master, ticked targets", SendKind::MasterLevel, UdpTicked)
        << udp << 1 << P{1, 1} << none << none;
    row("master, no link", SendKind::MasterLevel, NoLink)
        << QStringList() << 0 << P{} << none << none;
    // logged 2: the serial send and the UDP send each log the group, so its lines appear twice.
    row("command, every link", SendKind::Command, AllLinks)
        << serial + udp << 2 << P{1, 1} << none << none;
    // Command to ticked targets sends without pauses, while MasterLevel to the same targets pauses
    // after each datagram.
    row("command, ticked targets", SendKind::Command, UdpTicked) << udp << 1 << P{} << none << none;
    row("command, no link", SendKind::Command, NoLink) << QStringList() << 0 << P{} << none << none;
    // 10 ms between the two frames on the serial port.
    row("param read, every link", SendKind::ParamRead, AllLinks)
        << serial + udp << 2 << P{10, 1, 1} << none << none;
    // P{10}: the 10 ms pause comes between A and B on the serial port, and no UDP pauses follow.
    row("param read, serial", SendKind::ParamRead, Serial) << serial << 1 << P{10} << none << none;
    row("param write, every link", SendKind::ParamWrite, AllLinks)
        << serial + udp << 2 << P{1, 1} << none << none;
    row("param write, no link", SendKind::ParamWrite, NoLink)
        << QStringList() << 0 << P{} << none << none;
    // Serial and TCP, never UDP, not logged.
    row("MAC read, every link", SendKind::MacRead, AllLinks)
        << serial + tcp << 0 << P{} << none << none;
    // MAC read goes to the connected TCP controller; with only UDP up it sends nothing and shows
    // no box.
    row("MAC read, TCP", SendKind::MacRead, Tcp) << tcp << 0 << P{} << none << none;
    row("MAC read, UDP", SendKind::MacRead, Udp) << QStringList() << 0 << P{} << none << none;
    row("MAC read, no link", SendKind::MacRead, NoLink)
        << QStringList() << 0 << P{} << none << none;
    // One datagram a frame, no pause even under "IP ALL", not logged.
    row("page download, every link", SendKind::PageDownload, AllLinks)
        << serial + udpPerFrame << 0 << P{} << none << none;
    row("page download, no link", SendKind::PageDownload, NoLink)
        << QStringList() << 0 << P{} << none << none;
    // The standard rule, not logged.
    row("blink set, serial", SendKind::BlinkSet, Serial) << serial << 0 << P{} << none << none;
    // BlinkSet pauses like a level send but leaves the TX log untouched.
    row("blink set, UDP", SendKind::BlinkSet, Udp) << udp << 0 << P{1, 1} << none << none;
    row("blink set, no link", SendKind::BlinkSet, NoLink)
        << QStringList() << 0 << P{} << notConnected << none;
    // The standard rule, no pause, silent without a link.
    row("chase step, every link", SendKind::ChaseStep, AllLinks)
        << serial << 0 << P{} << none << none;
    // The same two datagrams as a level send over UDP, but with no pause.
    row("chase step, UDP", SendKind::ChaseStep, Udp) << udp << 0 << P{} << none << none;
    row("chase step, no link", SendKind::ChaseStep, NoLink)
        << QStringList() << 0 << P{} << none << none;
    // The serial port whatever else is up, and its own error when it is closed.
    row("blink stop, every link", SendKind::BlinkStop, AllLinks)
        << serial << 0 << P{} << none << none;
    // Udp | Tcp without Serial: nothing goes out on the links that are up, and the serial port's
    // error box is raised.
    row("blink stop, port closed", SendKind::BlinkStop, Udp | Tcp)
        << QStringList() << 0 << P{} << none << portClosed;
    // The broadcast address alone, 1 ms after it, while UDP is up.
    row("broadcast, every link", SendKind::BroadcastProbe, AllLinks)
        << broadcast << 0 << P{1} << none << none;
    // The probe ignores ticking: it goes to the broadcast address alone, as one datagram holding
    // both frames.
    row("broadcast, ticked targets", SendKind::BroadcastProbe, UdpTicked)
        << broadcast << 0 << P{1} << none << none;
    // Without UDP the probe sends nothing, even with serial open, and shows no box.
    row("broadcast, serial", SendKind::BroadcastProbe, Serial)
        << QStringList() << 0 << P{} << none << none;
}

// Each row twice over the same links: a dry run reports where the frames would go, then the
// real send must bring exactly those to the pty, the loopback receivers and the TCP peer.
void tst_SendRules::routes()
{
    QFETCH(SendKind, kind);
    QFETCH(int, links);
    QFETCH(QStringList, deliveries);
    QFETCH(int, logged);
    QFETCH(QVector<int>, pauses);
    QFETCH(QString, message);
    QFETCH(QString, error);

    Session &session = bench->session();
    std::unique_ptr<QTcpSocket> peer;
    // The controller connects first, so its target entry can be cleared before the loopback
    // targets are appended.
    if (links & Tcp) {
        // Port 0 lets the listener take any free port; the peer reads it back from serverPort().
        session.tcpListener().start(QStringLiteral("127.0.0.1"), 0);
        peer = connectPeer(tcpPeer, session.tcpListener().serverPort());
        // Keeps the event loop running until the listener has accepted the peer.
        QTRY_COMPARE(session.tcpListener().connectionCount(), 1);
        session.targets().clear(); // the controller joined the targets as it connected
    }
    if (links & Serial)
        openSerial();
    // The targets are there with UDP down too: nothing goes to them then.
    session.targets().append(loopbacks[1]);
    session.targets().append(loopbacks[2]);
    // Both rows ticked with IP ALL off; rows 0 and 1 are expected to be the two loopbacks appended
    // just above.
    if (links & UdpTicked) {
        session.targets().setSendToAll(false);
        session.targets().setChecked(0, true);
        session.targets().setChecked(1, true);
    }
    // Only rows with UDP activate it, so in the other rows the targets exist but nothing may reach
    // them.
    if (links & (Udp | UdpTicked))
        session.udp().activate(0);

    const FrameGroup group = kaPair(3, 200);
    QStringList reported;
    // A second sender over the same links, log, message sink and pause recorder; LocalHost is the
    // broadcast address it reports.
    FrameSender dryRun(session.serial(), session.udp(), session.targets(), session.tcpListener(),
                       session.txLog(), bench->messages, bench->pauses.function(),
                       QHostAddress(QHostAddress::LocalHost));
    // The dry run treats the links as up or down according to the row's flags, and turns each
    // delivery it would make into table text.
    dryRun.startDryRun(
        (links & Serial) != 0, (links & (Udp | UdpTicked)) != 0,
        [&reported](const Delivery &delivery) { reported << deliveryText(delivery); });
    // Run under runGuarded so that the row's error box can be compared through bench->messages
    // afterwards.
    runGuarded(bench->messages, [&] { dryRun.send(group, kind); });
    QCOMPARE(reported, deliveries);
    QCOMPARE(bench->messages.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(bench->messages.errors, error.isEmpty() ? QStringList() : QStringList{error});
    // A dry run neither pauses nor logs, so the pauses and log lines checked below belong to the
    // real send alone.
    QVERIFY(bench->pauses.pauses.isEmpty());
    QVERIFY(session.txLog().lines().isEmpty());
    // Cleared so that the real send's boxes are compared on their own.
    bench->messages.clear();

    runGuarded(bench->messages, [&] { session.sender().send(group, kind); });
    QCOMPARE(bench->messages.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(bench->messages.errors, error.isEmpty() ? QStringList() : QStringList{error});
    QCOMPARE(bench->pauses.pauses, pauses);
    QStringList logLines;
    // The expected TX log is logLinesOf repeated `logged` times, for example two copies for
    // "master, every link".
    for (int i = 0; i < logged; ++i)
        logLines << logLinesOf(group);
    QCOMPARE(session.txLog().lines(), logLines);

    // What arrived, in the table's words: the serial and TCP streams cut back into the
    // frames, and the datagrams sorted, since separate sockets may be read in any order.
    QStringList expectedDatagrams;
    QStringList arrived;
    int serialFrames = 0;
    int tcpFrames = 0;
    // Serial and TCP entries are only counted, since their bytes arrive as a stream; the UDP
    // entries are kept whole for comparison.
    for (const QString &delivery : std::as_const(deliveries)) {
        if (delivery.startsWith(QLatin1String("serial")))
            ++serialFrames;
        else if (delivery.startsWith(QLatin1String("tcp")))
            ++tcpFrames;
        else
            expectedDatagrams << delivery;
    }
    if (pty) {
        // Each frame is 6 bytes, so two serial deliveries mean 12 bytes, waited for up to 2 s.
        // With none expected, the short 100 ms wait still catches stray bytes.
        const QByteArray bytes = pty->readMaster(6 * serialFrames, serialFrames ? 2000 : 100);
        // Cut back into 6-byte frames and written like the table's serial entries.
        for (int at = 0; at < bytes.size(); at += 6)
            arrived << deliveryText({DeliveryLink::Serial, QString(), bytes.mid(at, 6)});
    }
    QStringList datagrams;
    // Waits for as many datagrams as the row expects; an extra datagram is caught by the drain at
    // the end.
    const auto received = receiver->receive(int(expectedDatagrams.size()));
    // A datagram addressed to loopbacks[0] can only come from a broadcast send, so it is labelled
    // like the table's broadcast entries.
    for (const UdpReceiver::Datagram &datagram : received)
        datagrams << deliveryText(
            {datagram.to == loopbacks[0] ? DeliveryLink::Broadcast : DeliveryLink::Udp, datagram.to,
             datagram.data});
    datagrams.sort();
    expectedDatagrams.sort();
    QCOMPARE(datagrams, expectedDatagrams);
    if (peer) {
        const QByteArray bytes = readPeer(*peer, 6 * tcpFrames, tcpFrames ? 2000 : 100);
        for (int at = 0; at < bytes.size(); at += 6)
            arrived << deliveryText({DeliveryLink::Tcp, tcpPeer, bytes.mid(at, 6)});
    }
    // The table minus its datagrams, in table order: serial frames first, then TCP, which is the
    // order in which arrived was filled.
    QStringList expectedStreams = deliveries;
    for (const QString &datagram : std::as_const(expectedDatagrams))
        expectedStreams.removeOne(datagram);
    QCOMPARE(arrived, expectedStreams);
    // Nothing more may come on any link after a short wait.
    QVERIFY(receiver->drain(50).isEmpty());
    if (pty)
        QVERIFY(pty->drainMaster(20).isEmpty());
    if (peer)
        QVERIFY(drainPeer(*peer, 20).isEmpty());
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
    // Row 1 is ticked but IP ALL is set, so all three entries still receive.
    QTest::newRow("IP ALL ignores ticks")
        << true << QVector<int>{1} << UdpPacing::Standard << loopbacks << 3;
    QTest::newRow("entries 1 and 3 ticked, no pause")
        << false << QVector<int>{0, 2} << UdpPacing::Standard
        << QStringList{loopbacks[0], loopbacks[2]} << 0;
    // EveryDatagram pacing pauses 1 ms after each of the two datagrams, even to ticked targets.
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

    // IP ALL is off at first so that the ticks can be set; the IP ALL rows switch it on
    // afterwards.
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
        // Each datagram carries both frames of the group back to back.
        QCOMPARE(hexOf(datagram.data), QStringLiteral("01 00 01 20 04 04 01 00 01 28 C8 04"));
        got << datagram.to;
    }
    got.sort(); // separate sockets may be read in any order
    QCOMPARE(got, receivers);
    QVERIFY(receiver->drain(50).isEmpty());
    // Every pause is 1 ms; only the number of pauses varies by row.
    QCOMPARE(bench->pauses.pauses, QVector<int>(pauseCount, 1));
    QCOMPARE(bench->session().txLog().lines(), logLinesOf(group)); // once, after the last datagram
}

void tst_SendRules::emptySelectionStillLogs()
{
    for (bool ipAll : {true, false}) {
        // Calls init() again so that each pass has a fresh bench and receiver.
        init();
        // IP ALL with no entries, or three entries with none ticked: either way the selection is
        // empty.
        connectUdp(ipAll ? QStringList{} : loopbacks, ipAll);
        const FrameGroup group = kaPair(1, 0);
        bench->session().sender().sendGroup(group);
        // Nothing is sent, yet the group is logged once and no box is shown.
        QVERIFY(receiver->drain(50).isEmpty());
        QCOMPARE(bench->session().txLog().lines(), logLinesOf(group));
        QVERIFY(bench->messages.messages.isEmpty());
    }
}

void tst_SendRules::badEntryEndsTheSend_data()
{
    QTest::addColumn<QString>("entry");
    // Every entry must be refused rather than resolved or repaired: a host name, an empty string,
    // a short dotted form, a leading blank and a part above 255.
    QTest::newRow("host name") << QStringLiteral("localhost");
    QTest::newRow("empty entry") << QString();
    QTest::newRow("short form") << QStringLiteral("127.1");
    QTest::newRow("leading blank") << QStringLiteral(" 127.0.0.2");
    QTest::newRow("part above 255") << QStringLiteral("127.0.0.256");
}

void tst_SendRules::badEntryEndsTheSend()
{
    QFETCH(QString, entry);
    // The bad entry sits between two good ones under IP ALL.
    connectUdp({loopbacks[0], entry, loopbacks[2]}, true);
    runGuarded(bench->messages, [this] { bench->session().sender().sendGroup(kaPair(1, 1)); });
    // Exactly one error, and it must quote the entry; for the empty entry that means a pair of
    // adjacent quotes.
    QCOMPARE(bench->messages.errors.size(), 1);
    QVERIFY2(bench->messages.errors[0].contains(u'"' + entry + u'"'),
             qPrintable(bench->messages.errors[0]));
    const auto datagrams = receiver->drain(100);
    QCOMPARE(datagrams.size(), 1); // the entries before it got the datagram
    QCOMPARE(datagrams[0].to, loopbacks[0]);
    // The send stops before its log step, so nothing is logged.
    QVERIFY(bench->session().txLog().lines().isEmpty());
}

void tst_SendRules::leadingZerosAreDecimal()
{
    // Octal would send "127.0.0.010" to 127.0.0.8, and "127.0.0.08" to a null address.
    bench = std::make_unique<SessionBench>(QStringList{
        QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.8"), QStringLiteral("127.0.0.10")});
    // The old receiver belonged to the replaced bench.
    receiver = &bench->receiver();
    // IP ALL over two entries with leading zeros in the last part.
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

void tst_SendRules::dryRunReportsAndSendsNothing()
{
    // Neither link is open: the dry run routes as if both were.
    bench->session().targets().append(QStringLiteral("127.0.0.2"));
    bench->session().targets().append(QStringLiteral("127.0.0.3"));
    QStringList reported;
    // Both flags are true, so the dry run routes as if serial and UDP were up, although neither is
    // open.
    bench->session().sender().startDryRun(true, true, [&reported](const Delivery &delivery) {
        // UDP deliveries are written by address alone here, unlike the table text in routes().
        reported << (delivery.link == DeliveryLink::Serial ? QStringLiteral("serial")
                                                           : delivery.address) +
                        u' ' + hexOf(delivery.bytes);
    });
    SendOptions options;
    // BothLinks sends on serial and to every target, so the report has the serial frames first,
    // then one datagram per target.
    options.rule = SendRule::BothLinks;
    bench->session().sender().sendGroup(kaPair(3, 200), options);

    QCOMPARE(reported, (QStringList{QStringLiteral("serial 01 00 01 20 04 04"),
                                    QStringLiteral("serial 01 00 01 28 C8 04"),
                                    QStringLiteral("127.0.0.2 01 00 01 20 04 04 01 00 01 28 C8 04"),
                                    QStringLiteral("127.0.0.3 01 00 01 20 04 04 01 00 01 28 C8 04")}));
    // The report is all there is: nothing reached the receiver, no pause was taken, nothing was
    // logged and no box was shown.
    QVERIFY(receiver->drain(100).isEmpty());
    QVERIFY(bench->pauses.pauses.isEmpty());
    QVERIFY(bench->session().txLog().lines().isEmpty());
    QVERIFY(bench->messages.messages.isEmpty());
}

QTEST_MAIN(tst_SendRules)
#include "tst_sendrules.moc"
