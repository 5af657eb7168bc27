/*
 * Runs each simulator link end to end on loopback and checks what reaches the Simulator: the
 * decoded lines, the link name on each reception, the frame and error counts, the model state and
 * the link's status news. Each test builds a Simulator, adds a link with addLink and starts it.
 * Only then does it attach ReceivedLines, so nothing is recorded before the link is up. Bytes come
 * from a real peer socket, pty end or serial master. The expected lines are built with the same
 * describe and decodeDatagram functions, so the tests check how bytes are framed and split rather
 * than the wording of each line.
 */
#include "conversion.h"
#include "frames.h"
#include "ptylink.h"
#include "ptypair.h"
#include "serialdevicelink.h"
#include "simlaunch.h"
#include "simulator.h"
#include "tcpclientlink.h"
#include "udpendpoint.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QUdpSocket>

#include <fcntl.h>
#include <unistd.h>

using namespace protocol;
using namespace sim;

// The simulator's four links, each with real sockets, a real pseudo-terminal or a real
// serial port on a pty, all on loopback.
class tst_SimLinks : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void udpDecodesEachDatagramOnItsOwn();
    void udpListensOnTheGivenAddressOnly();
    void ptyJoinsPiecesAndReportsWhenQuiet();
    void ptyPauseInsideAFrameCutsIt();
    void serialDeviceReadsTheFarEnd();
    void serialDeviceThatCannotOpen();
    void tcpRetriesConnectsAndReads();
    void tcpClosingWhileConnectedIsQuiet();
    void startLinksAnnouncesEachLink();
    void startLinksFailsOnATakenPort();
};

namespace {

// The describe() lines of what the simulator received, in order.
class ReceivedLines
{
public:
    // Connects with m_context as the receiver, so the lambda, which captures this, is disconnected
    // once the helper is destroyed; m_context is declared after the two lists and is therefore
    // destroyed before them.
    explicit ReceivedLines(Simulator &simulator)
    {
        QObject::connect(&simulator, &Simulator::received, &m_context,
                         [this](const Reception &reception) {
                             lines.append(describe(reception.item));
                             links.append(reception.link);
                         });
    }
    // Spins the event loop until at least count lines have arrived and returns false after
    // timeoutMs, so a test fails instead of hanging; more than count still passes, which is why
    // callers compare the whole list afterwards.
    bool waitFor(int count, int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return lines.size() >= count; }, timeoutMs);
    }

    // Parallel lists: entry i of links names the link that delivered entry i of lines.
    QStringList lines;
    QStringList links;

private:
    QObject m_context;
};

// The expected lines for bytes that arrive as one datagram, decoded on their own from offset 0.
QStringList describeAll(const QByteArray &bytes)
{
    QStringList lines;
    for (const Decoded &item : decodeDatagram(bytes))
        lines.append(describe(item));
    return lines;
}

void sendDatagram(const QByteArray &bytes, const QString &address, quint16 port)
{
    QUdpSocket socket;
    QCOMPARE(socket.writeDatagram(bytes, QHostAddress(address), port), qint64(bytes.size()));
}

// The program's end of a pseudo-terminal, opened as a plain file.
class SlaveEnd
{
public:
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal; a failed
    // open leaves m_fd at -1, which isOpen reports and the destructor skips.
    explicit SlaveEnd(const QString &path)
        : m_fd(::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY))
    {
    }
    ~SlaveEnd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    void write(const QByteArray &bytes)
    {
        // Fails the test unless every byte went out in this one write, so each call puts one
        // separate piece on the line.
        QCOMPARE(::write(m_fd, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    }

private:
    int m_fd;
};

// Built once and shared by the tests; their offsets show its first frame is 6 bytes and the whole
// pair 13, so garbage after it is reported "at 13".
const QByteArray kcPair = commandPair(0x05, 999, LevelWidth::TwoBytes).joined();

} // namespace

void tst_SimLinks::udpDecodesEachDatagramOnItsOwn()
{
    Simulator simulator(Model::KC);
    // Port 0 lets the system choose; boundPort gives the real port, used in both the description
    // and the sends.
    auto &udp = simulator.addLink(std::make_unique<UdpEndpoint>(QHostAddress("127.0.0.5"), 0));
    udp.start();
    QCOMPARE(udp.description(), QStringLiteral("UDP 127.0.0.5:%1").arg(udp.boundPort()));
    ReceivedLines received(simulator);

    // Two frames, garbage, a third frame; then a frame split over two datagrams, which a
    // controller must not join.
    const QByteArray first = kcPair + QByteArray("zz") + onOffSelect(0x0F);
    // The pair fills bytes 0 to 12 and "zz" starts at 13, so this datagram gives three frames and
    // one BadStart at 13.
    sendDatagram(first, QStringLiteral("127.0.0.5"), udp.boundPort());
    // left(4) is the start of the 6-byte first frame and mid(4,2) its last two bytes; each is
    // decoded alone, so they give two errors instead of a frame.
    sendDatagram(kcPair.left(4), QStringLiteral("127.0.0.5"), udp.boundPort());
    sendDatagram(kcPair.mid(4, 2), QStringLiteral("127.0.0.5"), udp.boundPort());

    QVERIFY(received.waitFor(6));
    const QStringList expected =
        describeAll(first) + describeAll(kcPair.left(4)) + describeAll(kcPair.mid(4, 2));
    // Checks the expectation itself: four lines from first and one from each piece.
    QCOMPARE(expected.size(), 6);
    QVERIFY(expected.at(2).startsWith(QLatin1String("error BadStart at 13")));
    QVERIFY(expected.at(4).startsWith(QLatin1String("error Truncated")));
    QCOMPARE(received.lines, expected);
    QCOMPARE(received.links, QStringList(6, QStringLiteral("UDP")));
    // Three frames, all from first; the errors are the garbage and both pieces.
    QCOMPARE(simulator.frameCount(), 3);
    QCOMPARE(simulator.errorCount(), 3);
    // Mask 0x05 reaches channels 1 and 3, both set to 999.
    QCOMPARE(simulator.model().level(1), 999);
    QCOMPARE(simulator.model().level(3), 999);
    QCOMPARE(simulator.model().onOffMask(), 0x0F);
}

void tst_SimLinks::udpListensOnTheGivenAddressOnly()
{
    Simulator simulator(Model::KC);
    auto &udp = simulator.addLink(std::make_unique<UdpEndpoint>(QHostAddress("127.0.0.5"), 0));
    udp.start();
    // Another controller on the same port at the next address: each hears its own.
    QUdpSocket neighbour;
    QVERIFY(neighbour.bind(QHostAddress("127.0.0.6"), udp.boundPort()));
    ReceivedLines received(simulator);

    sendDatagram(comForm(), QStringLiteral("127.0.0.6"), udp.boundPort());
    // Waits until the neighbour has its datagram, so that had the link heard it too, it would have
    // arrived before the second send.
    QVERIFY(QTest::qWaitFor([&] { return neighbour.hasPendingDatagrams(); }, 5000));
    sendDatagram(onOffSelect(0x01), QStringLiteral("127.0.0.5"), udp.boundPort());

    QVERIFY(received.waitFor(1));
    // Gives any stray reception time to show up before the full list is compared.
    QTest::qWait(50);
    QCOMPARE(received.lines, describeAll(onOffSelect(0x01)));
    QCOMPARE(neighbour.receiveDatagram().data(), comForm());
    QVERIFY(!neighbour.hasPendingDatagrams());
}

void tst_SimLinks::ptyJoinsPiecesAndReportsWhenQuiet()
{
    Simulator simulator(Model::KC);
    auto &pty = simulator.addLink(std::make_unique<PtyLink>());
    pty.start();
    QVERIFY(pty.slavePath().startsWith(QLatin1String("/dev/pts/")));
    ReceivedLines received(simulator);
    SlaveEnd program(pty.slavePath());
    QVERIFY(program.isOpen());

    // A pair in three writes, garbage, and a frame the line stops in: the garbage is told
    // when the next frame starts, the cut frame when the line has been quiet for a while.
    program.write(kcPair.left(3));
    program.write(kcPair.mid(3, 5));
    program.write(kcPair.mid(8) + QByteArray("xx"));
    program.write(comForm() + comForm().left(3));

    // Five lines: two frames, the garbage (told once ComForm starts), ComForm, and the cut frame
    // after the quiet time.
    QVERIFY(received.waitFor(5));
    const QStringList expected = {
        describe(decodeDatagram(kcPair).at(0)),
        describe(decodeDatagram(kcPair).at(1)),
        QStringLiteral("error BadStart at 13 (found 0x78), 2 bytes dropped from 13"),
        QStringLiteral("ComForm data=0x04"),
        QStringLiteral("error Truncated at 24 (end of input), 3 bytes dropped from 21"),
    };
    QCOMPARE(received.lines, expected);
    QCOMPARE(received.links, QStringList(5, QStringLiteral("PTY")));
    QCOMPARE(simulator.model().level(3), 999);
}

void tst_SimLinks::ptyPauseInsideAFrameCutsIt()
{
    // A line that stays quiet longer than StreamLink::QuietMs inside a frame has lost it,
    // as a controller's receive timeout would: the start is truncated, the rest garbage.
    Simulator simulator(Model::KC);
    auto &pty = simulator.addLink(std::make_unique<PtyLink>());
    pty.start();
    ReceivedLines received(simulator);
    SlaveEnd program(pty.slavePath());

    // Nine bytes, the whole 6-byte first frame and 3 of the second, then a pause longer than the
    // quiet time.
    program.write(kcPair.left(9));
    QVERIFY(received.waitFor(2));
    // The rest arrives after the cut, so it starts mid-frame at stream offset 9 and is reported as
    // BadStart.
    program.write(kcPair.mid(9));
    QVERIFY(received.waitFor(3));

    QCOMPARE(received.lines.at(0), describe(decodeDatagram(kcPair).at(0)));
    QCOMPARE(received.lines.at(1),
             QStringLiteral("error Truncated at 9 (end of input), 3 bytes dropped from 6"));
    QVERIFY2(received.lines.at(2).startsWith(QLatin1String("error BadStart at 9")),
             qPrintable(received.lines.at(2)));
    // The select frame took effect and the lost level frame did not, so channel 1 stays at 0.
    QCOMPARE(simulator.model().selectedMask(), 0x05);
    QCOMPARE(simulator.model().level(1), 0);
}

void tst_SimLinks::serialDeviceReadsTheFarEnd()
{
    // The simulator opens the pair's slave as its serial device, and the test writes to the master
    // as the far end.
    PtyPair cable;
    QVERIFY(cable.isValid());
    Simulator simulator(Model::KA);
    auto &serial = simulator.addLink(
        std::make_unique<SerialDeviceLink>(cable.slavePath(), SerialDeviceLink::DefaultBaudRate));
    serial.start();
    QCOMPARE(serial.description(),
             QStringLiteral("serial %1 at 19200 baud").arg(cable.slavePath()));
    ReceivedLines received(simulator);
    QSignalSpy news(&simulator, &Simulator::linkStatus);

    // KA takes one-byte levels; mask 0x80 reaches channel 8.
    const QByteArray kaPair = commandPair(0x80, 200, LevelWidth::OneByte).joined();
    cable.writeMaster(kaPair);
    QVERIFY(received.waitFor(2));
    QCOMPARE(received.lines, describeAll(kaPair));
    QCOMPARE(received.links, QStringList(2, QStringLiteral("SERIAL")));
    QCOMPARE(simulator.model().level(8), 200);

    // The cable pulled: told once.
    cable.closeMaster();
    // The loss is told in one status; the wait that follows checks it is not repeated.
    QTRY_COMPARE(news.count(), 1);
    QVERIFY2(news.at(0).at(0).toString().contains(QLatin1String("lost")),
             qPrintable(news.at(0).at(0).toString()));
    QTest::qWait(100);
    QCOMPARE(news.count(), 1);
}

void tst_SimLinks::serialDeviceThatCannotOpen()
{
    // Not added to a Simulator: start alone must throw an AppError whose message names the path.
    SerialDeviceLink serial(QStringLiteral("/dev/kseries-no-such-port"), 19200);
    try {
        serial.start();
        QFAIL("a missing device opened");
    } catch (const AppError &error) {
        QVERIFY2(error.message().contains(QLatin1String("/dev/kseries-no-such-port")),
                 qPrintable(error.message()));
    }
}

void tst_SimLinks::tcpRetriesConnectsAndReads()
{
    QTcpServer listener;
    // Listening on port 0 and closing at once gives a free port that nothing listens on, so every
    // connect is refused.
    QVERIFY(listener.listen(QHostAddress("127.0.0.1"), 0));
    const quint16 port = listener.serverPort();
    listener.close(); // not up yet: the link must keep trying

    Simulator simulator(Model::KC);
    auto &tcp = simulator.addLink(
        std::make_unique<TcpClientLink>(QStringLiteral("127.0.0.1"), port, /*retryMs=*/20));
    QSignalSpy news(&simulator, &Simulator::linkStatus);
    ReceivedLines received(simulator);
    tcp.start();
    QTRY_COMPARE(news.count(), 1);
    QTest::qWait(150); // several refused attempts, told once
    QCOMPARE(news.count(), 1);
    QVERIFY2(news.at(0).at(0).toString().startsWith(QStringLiteral("TCP 127.0.0.1:%1: ").arg(port)),
             qPrintable(news.at(0).at(0).toString()));

    // Same port again; the link's next retry connects.
    QVERIFY(listener.listen(QHostAddress("127.0.0.1"), port));
    QTRY_VERIFY(listener.hasPendingConnections());
    QTcpSocket *controller = listener.nextPendingConnection();
    QTRY_VERIFY(tcp.isConnected());
    QCOMPARE(news.last().at(0).toString(), QStringLiteral("TCP 127.0.0.1:%1 connected").arg(port));

    // What the program writes to its connections: the MAC read, in two writes.
    const QByteArray macRead = paramSelect(NetParam::Mac) + paramReadRequest(NetParam::Mac);
    // Two writes, each flushed, so the read may arrive in pieces that the link has to join.
    controller->write(macRead.left(4));
    controller->flush();
    controller->write(macRead.mid(4));
    controller->flush();
    QVERIFY(received.waitFor(2));
    QCOMPARE(received.lines, describeAll(macRead));
    QCOMPARE(received.links, QStringList(2, QStringLiteral("TCP")));
    // The parameter select frame took effect on the model.
    QCOMPARE(simulator.model().selectedParam(), int(NetParam::Mac));

    // The program drops the connection: the link says so and connects again.
    controller->disconnectFromHost();
    QTRY_VERIFY(listener.hasPendingConnections());
    QTRY_VERIFY(tcp.isConnected());
    // News so far: the refusal at 0, connected at 1 and the close at 2.
    QVERIFY(news.size() >= 3);
    QVERIFY(news.at(2).at(0).toString().contains(QLatin1String("closed")));
}

// The simulator closing with the connection up: the link goes without a word and without
// trying again (the retry timer is gone by then).
void tst_SimLinks::tcpClosingWhileConnectedIsQuiet()
{
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress("127.0.0.1"), 0));
    auto link = std::make_unique<TcpClientLink>(QStringLiteral("127.0.0.1"), listener.serverPort(),
                                                /*retryMs=*/20);
    // The link is outside any Simulator, so the spy watches SimLink::status directly.
    QSignalSpy news(link.get(), &SimLink::status);
    link->start();
    QTRY_VERIFY(link->isConnected());
    QTRY_VERIFY(listener.hasPendingConnections());
    std::unique_ptr<QTcpSocket> controller(listener.nextPendingConnection());
    // Baseline after connecting; destroying the link must add nothing to it.
    const int told = int(news.count());

    link.reset();
    QCOMPARE(news.count(), told);
    // Destroying the link closes its socket, which the accepting side then sees.
    QTRY_COMPARE(controller->state(), QAbstractSocket::UnconnectedState);
    QTest::qWait(60); // three retry intervals: nobody connects again
    QVERIFY(!listener.hasPendingConnections());
}

void tst_SimLinks::startLinksAnnouncesEachLink()
{
    SimOptions options;
    options.udp = UdpAddress{QHostAddress("127.0.0.6"), 0};
    options.pty = true;
    Simulator simulator(Model::KB);
    QSignalSpy news(&simulator, &Simulator::linkStatus);

    startLinks(simulator, options);

    // links() keeps the start order: UDP first, then the pty.
    QCOMPARE(simulator.links().size(), 2);
    const auto *udp = qobject_cast<UdpEndpoint *>(simulator.links().at(0));
    const auto *pty = qobject_cast<PtyLink *>(simulator.links().at(1));
    QVERIFY(udp && pty);
    // One announcement per link, in the same order.
    QCOMPARE(news.count(), 2);
    QCOMPARE(news.at(0).at(0).toString(),
             QStringLiteral("listening on UDP 127.0.0.6:%1").arg(udp->boundPort()));
    QCOMPARE(news.at(1).at(0).toString(),
             QStringLiteral("pty %1: give this path to the program's \"Setup\" dialog")
                 .arg(pty->slavePath()));
}

void tst_SimLinks::startLinksFailsOnATakenPort()
{
    // The bench program's socket holds its local port on every address.
    QUdpSocket program;
    QVERIFY(program.bind(QHostAddress::AnyIPv4, 0));
    SimOptions options;
    options.udp = UdpAddress{QHostAddress("127.0.0.6"), program.localPort()};
    Simulator simulator(Model::KB);
    try {
        startLinks(simulator, options);
        QFAIL("bound a taken port");
    } catch (const AppError &error) {
        // The message names the address and port and also mentions Server_PORT.
        QVERIFY2(error.message().startsWith(
                     QStringLiteral("cannot listen on UDP 127.0.0.6:%1").arg(program.localPort())),
                 qPrintable(error.message()));
        QVERIFY2(error.message().contains(QLatin1String("Server_PORT")),
                 qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(tst_SimLinks)
#include "tst_simlinks.moc"
