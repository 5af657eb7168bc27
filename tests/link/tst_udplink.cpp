/*
 * Tests the UDP link through real loopback sockets: activate binds a local port, sends go to the
 * destination port given at construction, and typed addresses must be strict dotted IPv4. Failures
 * surface as AppError exceptions. UdpReceiver listens on one or more loopback addresses and
 * returns what arrived, with the address it arrived at. The receive tests use a QUdpSocket peer
 * and a QSignalSpy on datagramReceived, and check the peer text and port, the buffer size asked
 * for, and reading in bounded turns with a count of what the system dropped.
 */
#include "conversion.h"
#include "formdriver.h"
#include "udplink.h"
#include "udpreceiver.h"

#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <sys/socket.h>

class tst_UdpLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sendsToDestinationPort();
    void strictDottedAddresses_data();
    void strictDottedAddresses();
    void nullAddressIsRefused();
    void broadcastPermitted();
    void localPortInUse();
    void receivesWithPlainPeerText_data();
    void receivesWithPlainPeerText();
    void deactivateStopsReceiving();
    void asksForALargeReceiveBuffer();
    void readsInTurnsAndCountsDrops();
};

void tst_UdpLink::sendsToDestinationPort()
{
    UdpReceiver receiver;
    // The argument is the destination port; activate(0) below binds any free local port.
    UdpLink link(receiver.port());
    QVERIFY(!link.isActive());
    // Sending before activation throws.
    QVERIFY_THROWS_EXCEPTION(AppError, link.send("x", QStringLiteral("127.0.0.1")));
    link.activate(0);
    QVERIFY(link.isActive());
    QVERIFY(link.boundPort() != 0);

    link.send(QByteArray::fromHex("01000120040401000128C804"), QStringLiteral("127.0.0.1"));
    const auto datagrams = receiver.receive(1);
    QCOMPARE(datagrams.size(), 1);
    // hexOf writes uppercase byte pairs separated by spaces.
    QCOMPARE(hexOf(datagrams[0].data), QStringLiteral("01 00 01 20 04 04 01 00 01 28 C8 04"));
}

void tst_UdpLink::strictDottedAddresses_data()
{
    // Receivers on 127.0.0.1, .8 and .10: an entry must reach the address the user reads.
    // Read as octal, "127.0.0.010" would go to 127.0.0.8 and "127.0.0.08" nowhere valid.
    QTest::addColumn<QString>("address");
    // The address at which the datagram must arrive.
    QTest::addColumn<QString>("receivedAt"); // empty: refused
    QTest::newRow("loopback") << "127.0.0.1"
                              << "127.0.0.1";
    QTest::newRow("leading zeros, octal would agree") << "127.000.000.001"
                                                      << "127.0.0.1";
    QTest::newRow("leading zero is decimal: 010 is 10") << "127.0.0.010"
                                                        << "127.0.0.10";
    QTest::newRow("leading zero before 8") << "127.0.0.08"
                                           << "127.0.0.8";
    QTest::newRow("two leading zeros before 8") << "127.0.0.008"
                                                << "127.0.0.8";
    // Fewer than four parts are refused, not expanded.
    QTest::newRow("short form") << "127.1"
                                << "";
    QTest::newRow("host name") << "localhost"
                               << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("trailing blank") << "127.0.0.1 "
                                    << "";
    QTest::newRow("five parts") << "127.0.0.1.1"
                                << "";
    QTest::newRow("part too large") << "127.0.0.300"
                                    << "";
    // More than three digits in a part are refused even when the value would fit.
    QTest::newRow("four digits") << "127.0.0.0010"
                                 << "";
    QTest::newRow("empty part") << "127..0.1"
                                << "";
    QTest::newRow("sign") << "127.0.0.+1"
                          << "";
    QTest::newRow("IPv6") << "::1"
                          << "";
}

void tst_UdpLink::strictDottedAddresses()
{
    QFETCH(QString, address);
    QFETCH(QString, receivedAt);
    // Listening on all three targets shows where a send really went.
    UdpReceiver receiver(
        {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.8"), QStringLiteral("127.0.0.10")});
    QVERIFY(receiver.isValid());
    UdpLink link(receiver.port());
    link.activate(0);
    try {
        link.send("x", address);
        // Reaching here with an empty receivedAt means an address that should have been refused
        // was sent.
        QVERIFY2(!receivedAt.isEmpty(), "sent to an address that is not dotted IPv4");
        const auto datagrams = receiver.receive(1);
        QCOMPARE(datagrams.size(), 1);
        QCOMPARE(datagrams[0].to, receivedAt);
    } catch (const AppError &error) {
        QVERIFY2(receivedAt.isEmpty(), qPrintable(error.message()));
        // The error quotes the entry exactly as typed.
        QVERIFY(error.message().contains(u'"' + address + u'"'));
    }
    // Nothing else arrived within 50 ms, so at most one datagram was sent.
    QVERIFY(receiver.drain(50).isEmpty());
}

void tst_UdpLink::nullAddressIsRefused()
{
    // The system takes a datagram to a null address and reports it sent.
    UdpReceiver receiver;
    UdpLink link(receiver.port());
    link.activate(0);
    // A default-constructed QHostAddress is null; sendTo must throw instead of passing it on.
    QVERIFY_THROWS_EXCEPTION(AppError, link.sendTo("x", QHostAddress()));
    QVERIFY(receiver.drain(50).isEmpty());
}

void tst_UdpLink::broadcastPermitted()
{
    // Without broadcast permission the system refuses a broadcast destination outright.
    const QHostAddress broadcast(QStringLiteral("127.255.255.255"));
    QUdpSocket plain;
    QVERIFY(plain.bind(QHostAddress::AnyIPv4, 0));
    // Clears SO_BROADCAST explicitly, so the -1 below shows a send to a broadcast address fails
    // without it.
    const int off = 0;
    QCOMPARE(
        ::setsockopt(int(plain.socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &off, sizeof off), 0);
    QCOMPARE(plain.writeDatagram("\x7F", broadcast, 9), qint64(-1));

    // The temporary receiver goes right after giving its port; only the send's success is tested.
    UdpLink link(UdpReceiver().port());
    link.activate(0);
    try {
        link.sendTo("\x7F\x80", broadcast);
    } catch (const AppError &error) {
        QFAIL(qPrintable(error.message()));
    }
}

void tst_UdpLink::localPortInUse()
{
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress::AnyIPv4, 0));
    UdpLink link;
    QSignalSpy changes(&link, &UdpLink::activeChanged);
    // Activating on a taken port throws, leaves the link inactive and emits no activeChanged.
    QVERIFY_THROWS_EXCEPTION(AppError, link.activate(squatter.localPort()));
    QVERIFY(!link.isActive());
    QCOMPARE(changes.count(), 0);
}

void tst_UdpLink::receivesWithPlainPeerText_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("IPv4") << "127.0.0.1";
    // The IPv6 row is added only where ::1 is configured on an interface.
    if (!QNetworkInterface::allAddresses().contains(QHostAddress::LocalHostIPv6))
        return;
    QTest::newRow("IPv6") << "::1";
}

void tst_UdpLink::receivesWithPlainPeerText()
{
    QFETCH(QString, from);
    UdpLink link;
    link.activate(0);
    QSignalSpy received(&link, &UdpLink::datagramReceived);
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress(from), 0));
    // The count of one below shows the empty datagram was not reported.
    peer.writeDatagram(QByteArray(), QHostAddress(from), link.boundPort()); // empty: not reported
    peer.writeDatagram(QByteArray::fromHex("010001200104"), QHostAddress(from), link.boundPort());
    QTRY_COMPARE(received.count(), 1);
    QCOMPARE(received[0][0].toByteArray(), QByteArray::fromHex("010001200104"));
    QCOMPARE(received[0][1].toString(), from);
    // The signal's arguments are the data, the peer address as plain text and the peer port.
    QCOMPARE(received[0][2].value<quint16>(), peer.localPort());
}

void tst_UdpLink::deactivateStopsReceiving()
{
    UdpLink link;
    link.activate(0);
    const quint16 port = link.boundPort();
    link.deactivate();
    QVERIFY(!link.isActive());
    QUdpSocket again; // the port is free again
    // Binding here would fail if the link still held its socket.
    QVERIFY(again.bind(QHostAddress::AnyIPv4, port));
}

void tst_UdpLink::asksForALargeReceiveBuffer()
{
    QUdpSocket plain;
    QVERIFY(plain.bind(QHostAddress::AnyIPv4, 0));
    // The buffer a plain socket gets on this system, for comparison.
    const int usual = plain.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    UdpLink link;
    // No buffer is reported before activation.
    QCOMPARE(link.receiveBufferSize(), 0);
    link.activate(0);
    QVERIFY2(link.receiveBufferSize() > usual,
             qPrintable(QStringLiteral("%1 <= %2").arg(link.receiveBufferSize()).arg(usual)));
}

void tst_UdpLink::readsInTurnsAndCountsDrops()
{
    UdpLink link;
    link.activate(0);
    QUdpSocket peer;
    QVERIFY(peer.bind(QHostAddress::LocalHost, 0));
    // A negative value means the system does not count the datagrams it drops.
    const qint64 droppedBefore = link.datagramsDropped();

    // More than the buffer holds, sent while the link cannot read.
    const int sent = 3 * link.receiveBufferSize() / 256;
    // The event loop does not run during this loop, so the link cannot read while it runs.
    for (int i = 0; i < sent; ++i)
        peer.writeDatagram(QByteArray::number(i), QHostAddress::LocalHost, link.boundPort());

    // The first notification reads a turn's worth, then lets the event loop go on.
    int received = 0;
    int inFirstTurn = -1;
    // On the first datagram a queued call is posted; it runs only once the link's read turn hands
    // back to the event loop, so it records how many were delivered in that turn.
    connect(&link, &UdpLink::datagramReceived, this, [&] {
        if (received++ == 0)
            QMetaObject::invokeMethod(
                this, [&] { inFirstTurn = received; }, Qt::QueuedConnection);
    });
    QTRY_VERIFY(inFirstTurn > 0);
    QVERIFY2(inFirstTurn <= UdpLink::DatagramsPerTurn, qPrintable(QString::number(inFirstTurn)));

    // What was not dropped is read in the end, and what was is counted where the system tells.
    if (droppedBefore < 0) {
        // Without a drop count, only checks that reading went on past the first turn.
        QTRY_VERIFY(received > UdpLink::DatagramsPerTurn);
        QSKIP("this system does not count the datagrams it drops");
    }
    // Each datagram sent must be either received or counted as dropped, allowing up to 10 s.
    QTRY_COMPARE_WITH_TIMEOUT(received + (link.datagramsDropped() - droppedBefore), qint64(sent),
                              10000);
    QVERIFY(link.datagramsDropped() > droppedBefore);
}

QTEST_MAIN(tst_UdpLink)
#include "tst_udplink.moc"
