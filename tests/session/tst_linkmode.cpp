#include "seriallink.h"
#include "sessionbench.h"
#include "targetlist.h"
#include "udplink.h"

#include <QTest>

// The session's link mode: a change closes the link of the mode left and empties the
// target list, and is announced once both are done; the mode it is in changes nothing.
class tst_LinkMode : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void setLinkMode_data();
    void setLinkMode();
};

namespace {

struct Seen
{
    LinkMode mode;
    bool serialOpen;
    bool udpActive;
    int targets;
};

} // namespace

void tst_LinkMode::setLinkMode_data()
{
    QTest::addColumn<bool>("fromEthernet");
    QTest::addColumn<bool>("toEthernet");
    QTest::newRow("RS232 to Ethenet") << false << true;
    QTest::newRow("Ethenet to RS232") << true << false;
    QTest::newRow("RS232 again") << false << false;
    QTest::newRow("Ethenet again") << true << true;
}

void tst_LinkMode::setLinkMode()
{
    QFETCH(bool, fromEthernet);
    QFETCH(bool, toEthernet);
    const LinkMode from = fromEthernet ? LinkMode::Ethernet : LinkMode::Serial;
    const LinkMode to = toEthernet ? LinkMode::Ethernet : LinkMode::Serial;

    SessionBench bench;
    Session &session = bench.session();
    QCOMPARE(session.linkMode(), LinkMode::Serial); // "RS232" at start
    session.setLinkMode(from);
    QCOMPARE(session.linkMode(), from);
    // Both links up and a target listed, whatever the mode, as the broadcast button and
    // a TCP connection can leave them.
    PtyPair pty;
    QVERIFY(pty.isValid());
    bench.openSerial(pty);
    QVERIFY(session.serial().isOpen());
    bench.activateUdp({QStringLiteral("127.0.0.1")});
    QVERIFY(session.udp().isActive());

    QVector<Seen> seen;
    connect(&session, &Session::linkModeChanged, this, [&](LinkMode mode) {
        seen.append(
            {mode, session.serial().isOpen(), session.udp().isActive(), session.targets().count()});
    });
    session.setLinkMode(to);

    QCOMPARE(session.linkMode(), to);
    if (from == to) {
        QVERIFY(seen.isEmpty());
        QVERIFY(session.serial().isOpen());
        QVERIFY(session.udp().isActive());
        QCOMPARE(session.targets().count(), 1);
        return;
    }
    QCOMPARE(seen.size(), 1);
    QVERIFY(seen[0].mode == to);
    // Announced with the other link already closed and the list already empty.
    QCOMPARE(seen[0].serialOpen, !toEthernet);
    QCOMPARE(seen[0].udpActive, toEthernet);
    QCOMPARE(seen[0].targets, 0);
    QCOMPARE(session.serial().isOpen(), !toEthernet);
    QCOMPARE(session.udp().isActive(), toEthernet);
    QCOMPARE(session.targets().count(), 0);
}

QTEST_GUILESS_MAIN(tst_LinkMode)
#include "tst_linkmode.moc"
