#include "conversion.h"
#include "formdriver.h"
#include "netrig.h"
#include "tcplistener.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

// The listener on its own: where it binds, what a connection reports, and the writes of the
// MAC read.
class tst_TcpListener : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startFailures_data();
    void startFailures();
    void peersArePlainIPv4AndRepeat_data();
    void peersArePlainIPv4AndRepeat();
    void incomingBytesAreDropped();
    void writesReachEveryConnection();
    void failedWriteEndsTheLoop();
    void stopClosesConnections();
};

void tst_TcpListener::startFailures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port"); // -2: the port a squatter holds
    QTest::addColumn<QString>("reason");

    QTest::newRow("port in use") << "127.0.0.1" << -2 << "";
    QTest::newRow("not an address of this machine") << "192.0.2.1" << 0 << "";
    QTest::newRow("host name") << "localhost" << 3000 << "not a dotted IPv4 address";
    QTest::newRow("short form") << "127.1" << 3000 << "not a dotted IPv4 address";
    QTest::newRow("inner blank") << "127.0. 0.1" << 3000 << "not a dotted IPv4 address";
    QTest::newRow("port above 16 bits") << "127.0.0.1" << 70000 << "not a port number";
    QTest::newRow("negative port") << "" << -1 << "not a port number";
}

void tst_TcpListener::startFailures()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, reason);

    QTcpServer squatter;
    if (port == -2) {
        QVERIFY(squatter.listen(QHostAddress(address), 0));
        port = squatter.serverPort();
    }
    TcpListener listener;
    QSignalSpy changes(&listener, &TcpListener::listeningChanged);
    QString message;
    try {
        listener.start(address, port);
    } catch (const AppError &error) {
        message = error.message();
    }
    const QString shownAddress = address.isEmpty() ? QStringLiteral("0.0.0.0") : address;
    QVERIFY2(
        message.startsWith(
            QStringLiteral("Cannot listen for TCP on %1 port %2: ").arg(shownAddress).arg(port)),
        qPrintable(message));
    if (!reason.isEmpty())
        QVERIFY2(message.endsWith(reason), qPrintable(message));
    QVERIFY(!listener.isListening());
    QCOMPARE(listener.serverPort(), quint16(0));
    QCOMPARE(changes.size(), 0);
}

void tst_TcpListener::peersArePlainIPv4AndRepeat_data()
{
    QTest::addColumn<QString>("listenOn");
    QTest::newRow("every local IPv4 address") << "";
    QTest::newRow("one address") << "127.0.0.1";
}

void tst_TcpListener::peersArePlainIPv4AndRepeat()
{
    QFETCH(QString, listenOn);
    TcpListener listener;
    QSignalSpy changes(&listener, &TcpListener::listeningChanged);
    QSignalSpy connects(&listener, &TcpListener::clientConnected);
    listener.start(listenOn, 0);
    QVERIFY(listener.isListening());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0][0].toBool(), true);

    auto first = connectPeer(QStringLiteral("127.0.0.5"), listener.serverPort());
    auto second = connectPeer(QStringLiteral("127.0.0.5"), listener.serverPort());
    QTRY_COMPARE(connects.size(), 2);
    QCOMPARE(connects[0][0].toString(), QStringLiteral("127.0.0.5"));
    QCOMPARE(connects[0][1].value<quint16>(), first->localPort());
    QCOMPARE(connects[1][0].toString(), QStringLiteral("127.0.0.5"));
    QCOMPARE(connects[1][1].value<quint16>(), second->localPort());
    QCOMPARE(listener.connectionCount(), 2);

    first->disconnectFromHost();
    QTRY_COMPARE(listener.connectionCount(), 1);
    QCOMPARE(connects.size(), 2);
}

void tst_TcpListener::incomingBytesAreDropped()
{
    TcpListener listener;
    listener.start(QStringLiteral("127.0.0.1"), 0);
    auto peer = connectPeer(QStringLiteral("127.0.0.6"), listener.serverPort());
    QTRY_COMPARE(listener.connectionCount(), 1);

    // A reply ended by 0x04, then bytes that never end: nothing comes back, and the
    // connection stays usable.
    peer->write(QByteArray::fromHex("0101044400C0A800E604") + QByteArray(5000, 'x'));
    QVERIFY(peer->waitForBytesWritten(1000));
    QVERIFY(drainPeer(*peer, 100).isEmpty());
    QCOMPARE(listener.connectionCount(), 1);
    listener.writeToEach({QByteArray::fromHex("010001400604")});
    QCOMPARE(hexOf(readPeer(*peer, 6)), QStringLiteral("01 00 01 40 06 04"));
}

void tst_TcpListener::writesReachEveryConnection()
{
    TcpListener listener;
    listener.start(QString(), 0);
    auto first = connectPeer(QStringLiteral("127.0.0.2"), listener.serverPort());
    auto second = connectPeer(QStringLiteral("127.0.0.3"), listener.serverPort());
    QTRY_COMPARE(listener.connectionCount(), 2);

    listener.writeToEach(
        {QByteArray::fromHex("010001400604"), QByteArray::fromHex("010104440004")});
    for (QTcpSocket *peer : {first.get(), second.get()})
        QCOMPARE(hexOf(readPeer(*peer, 12)), QStringLiteral("01 00 01 40 06 04 01 01 04 44 00 04"));
    QVERIFY(drainPeer(*first).isEmpty());
}

void tst_TcpListener::failedWriteEndsTheLoop()
{
    TcpListener listener;
    listener.start(QStringLiteral("127.0.0.1"), 0);
    auto first = connectPeer(QStringLiteral("127.0.0.2"), listener.serverPort());
    auto second = connectPeer(QStringLiteral("127.0.0.3"), listener.serverPort());
    QTRY_COMPARE(listener.connectionCount(), 2);

    // The first controller resets its connection before the listener has noticed.
    resetPeer(*first);
    QVERIFY_THROWS_EXCEPTION(AppError, listener.writeToEach({QByteArray::fromHex("010001400604")}));
    QVERIFY(drainPeer(*second).isEmpty()); // the loop ended at the first connection
    QCOMPARE(listener.connectionCount(), 1);

    listener.writeToEach({QByteArray::fromHex("010001400604")});
    QCOMPARE(hexOf(readPeer(*second, 6)), QStringLiteral("01 00 01 40 06 04"));
}

void tst_TcpListener::stopClosesConnections()
{
    TcpListener listener;
    QSignalSpy changes(&listener, &TcpListener::listeningChanged);
    listener.start(QStringLiteral("127.0.0.1"), 0);
    const quint16 port = listener.serverPort();
    auto peer = connectPeer(QStringLiteral("127.0.0.4"), port);
    QTRY_COMPARE(listener.connectionCount(), 1);

    listener.stop();
    QVERIFY(!listener.isListening());
    QCOMPARE(listener.connectionCount(), 0);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes[1][0].toBool(), false);
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
    auto late = connectPeer(QStringLiteral("127.0.0.4"), port);
    QCOMPARE(late->state(), QAbstractSocket::UnconnectedState); // refused

    listener.stop(); // stopping again changes nothing
    QCOMPARE(changes.size(), 2);
}

QTEST_MAIN(tst_TcpListener)
#include "tst_tcplistener.moc"
