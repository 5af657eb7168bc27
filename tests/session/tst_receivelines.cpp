/*
 * Feeds bytes into the session's serial and UDP links through a test bench and checks the hex and
 * text log lines they become; the static line templates are checked directly. Serial bytes come
 * from the master side of a pseudo-terminal pair and datagrams from a local socket, and
 * QTRY_COMPARE lets the event loop deliver them before comparing.
 */
#include "receivelines.h"
#include "seriallink.h"
#include "sessionbench.h"
#include "textlog.h"
#include "udplink.h"

#include <QTest>
#include <QUdpSocket>

// What arrives on the links becomes log text in the session, with no window at all.
class tst_ReceiveLines : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void serialChunksRunOn();
    void datagramLineNamesItsSender();
    void lineTemplates_data();
    void lineTemplates();
};

void tst_ReceiveLines::serialChunksRunOn()
{
    SessionBench bench;
    PtyPair pty;
    QVERIFY(pty.isValid());
    bench.openSerial(pty);
    QVERIFY(bench.session().serial().isOpen());

    // CR LF ends the text line "AB" but not the hex line, which holds every byte of the chunk.
    pty.writeMaster(QByteArray::fromHex("41420D0A0102"));
    QTRY_COMPARE(bench.session().rxHexLog().lines(), QStringList{" 41 42 0D 0A 01 02 "});
    // A later chunk joins the same hex line with its own leading space, hence the doubled space,
    // and its byte continues the unfinished text line.
    pty.writeMaster(QByteArray::fromHex("03"));
    QTRY_COMPARE(bench.session().rxHexLog().lines(), QStringList{" 41 42 0D 0A 01 02  03 "});
    QCOMPARE(bench.session().rxTextLog().lines(),
             (QStringList{QStringLiteral("AB"), QString::fromLatin1("\x01\x02\x03")}));
    bench.session().serial().close();
}

void tst_ReceiveLines::datagramLineNamesItsSender()
{
    SessionBench bench;
    bench.activateUdp();
    QUdpSocket peer;
    // Port 0 takes any free port; the expected line uses the port actually bound.
    QVERIFY(peer.bind(QHostAddress(QStringLiteral("127.0.0.7")), 0));
    const quint16 to = bench.session().udp().boundPort();
    peer.writeDatagram(QByteArray(), QHostAddress::LocalHost, to); // adds nothing
    peer.writeDatagram(QByteArray::fromHex("010001200104"), QHostAddress::LocalHost, to);

    QTRY_COMPARE(bench.session().rxHexLog().lineCount(), 1);
    QCOMPARE(bench.session().rxHexLog().lines().at(0),
             QStringLiteral("PeerIP 127.0.0.7, PeerPort %1 recv Message : \"010001200104\"")
                 .arg(peer.localPort()));
    // Datagrams add to the hex log only.
    QCOMPARE(bench.session().rxTextLog().lineCount(), 0);
}

void tst_ReceiveLines::lineTemplates_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("expected");
    QTest::newRow("datagram")
        << ReceiveLines::datagramLine(QByteArray::fromHex("010001200104"),
                                      QStringLiteral("192.168.0.230"), 50000)
        << "PeerIP 192.168.0.230, PeerPort 50000 recv Message : \"010001200104\"";
    // With no sender, the address is empty, which leaves two spaces before "Error".
    QTest::newRow("error, no sender seen")
        << ReceiveLines::receiveErrorLine(QString(), QStringLiteral("Datagram too large"))
        << "PeerIP  Error Message : \"Datagram too large\"";
}

void tst_ReceiveLines::lineTemplates()
{
    QFETCH(QString, line);
    QFETCH(QString, expected);
    QCOMPARE(line, expected);
}

QTEST_GUILESS_MAIN(tst_ReceiveLines)
#include "tst_receivelines.moc"
