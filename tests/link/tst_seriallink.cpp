#include "conversion.h"
#include "ptypair.h"
#include "seriallink.h"

#include <QEvent>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QTest>

#include <unistd.h>

// Receiving over a pty: bytes that come close together are read as one reception, nothing is
// lost or reordered, and a write or a close in the middle of a reception keeps every byte.
class tst_SerialLink : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void trickleIsGatheredIntoFewReceptions();
    void quietLineStartsANewReception();
    void writeWhileGatheringKeepsEveryByte();
    void closeWhileGatheringDeliversWhatArrived();
    void portLostWhileGatheringIsReported();
    void portHeldByAnotherIsNamedInUse();
    void timedOutWriteSendsNoMoreLater();

private:
    QByteArray receivedBytes() const;

    PtyPair *m_pty = nullptr;
    SerialLink *m_link = nullptr;
    QSignalSpy *m_received = nullptr;
};

namespace {

// Turns the event loop until the link has begun a reception (its gathering lasts 10 ms,
// shorter than a QTRY_ step).
bool untilGathering(const SerialLink &link)
{
    QDeadlineTimer deadline(5000);
    QTimer guard; // wakes the loop should nothing else
    guard.start(100);
    while (!link.isGathering() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return link.isGathering();
}

} // namespace

void tst_SerialLink::init()
{
    m_pty = new PtyPair;
    QVERIFY(m_pty->isValid());
    m_link = new SerialLink;
    SerialSettings settings;
    settings.portName = m_pty->slavePath();
    m_link->setSettings(settings);
    m_link->open();
    m_received = new QSignalSpy(m_link, &SerialLink::received);
}

void tst_SerialLink::cleanup()
{
    delete m_received;
    delete m_link;
    delete m_pty;
}

QByteArray tst_SerialLink::receivedBytes() const
{
    QByteArray all;
    for (const QList<QVariant> &reception : *m_received)
        all += reception.at(0).toByteArray();
    return all;
}

// Counts the wake-ups of socket notifiers (the port's read notifier among them).
class NotifierWakeups : public QObject
{
public:
    NotifierWakeups() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::SockAct)
            ++count;
        return false;
    }
};

void tst_SerialLink::trickleIsGatheredIntoFewReceptions()
{
    // Twenty bytes 1 ms apart, as at 19200 baud with a byte per read: read as they came,
    // they would be about twenty receptions and twenty wake-ups of the port.
    NotifierWakeups wakeups;
    QByteArray sent;
    for (int i = 0; i < 20; ++i) {
        sent += char(i);
        m_pty->writeMaster(QByteArray(1, char(i)));
        ::usleep(1000);
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(receivedBytes(), sent);
    QVERIFY2(m_received->size() <= 10, qPrintable(QString::number(m_received->size())));
    // The first bytes and the rest of each reception; none in between.
    QVERIFY2(wakeups.count <= 2 * m_received->size(), qPrintable(QString::number(wakeups.count)));
}

void tst_SerialLink::quietLineStartsANewReception()
{
    m_pty->writeMaster(QByteArray::fromHex("0102"));
    QTRY_COMPARE(m_received->size(), 1);
    QTest::qWait(50);
    m_pty->writeMaster(QByteArray::fromHex("03"));
    QTRY_COMPARE(m_received->size(), 2);
    QCOMPARE(m_received->at(0).at(0).toByteArray(), QByteArray::fromHex("0102"));
    QCOMPARE(m_received->at(1).at(0).toByteArray(), QByteArray::fromHex("03"));
}

void tst_SerialLink::writeWhileGatheringKeepsEveryByte()
{
    // A write waits for the port, which reads what has come in meanwhile.
    QByteArray sent;
    const QByteArray frame = QByteArray::fromHex("010001200104");
    for (int i = 0; i < 30; ++i) {
        const QByteArray piece(1, char('A' + i % 26));
        sent += piece;
        m_pty->writeMaster(piece);
        if (i % 3 == 0)
            m_link->write(frame);
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(receivedBytes(), sent);
    QCOMPARE(m_pty->readMaster(10 * frame.size()), frame.repeated(10));
}

void tst_SerialLink::closeWhileGatheringDeliversWhatArrived()
{
    QSignalSpy closed(m_link, &SerialLink::closed);
    m_pty->writeMaster(QByteArray::fromHex("4142"));
    QVERIFY(untilGathering(*m_link));
    m_link->close();
    QCOMPARE(closed.size(), 1);
    QCOMPARE(receivedBytes(), QByteArray::fromHex("4142"));
}

void tst_SerialLink::portLostWhileGatheringIsReported()
{
    QSignalSpy lost(m_link, &SerialLink::lost);
    QSignalSpy closed(m_link, &SerialLink::closed);
    m_pty->writeMaster(QByteArray::fromHex("41"));
    QVERIFY(untilGathering(*m_link));
    m_pty->closeMaster();
    QTRY_COMPARE(closed.size(), 1);
    QCOMPARE(lost.size(), 1);
    QVERIFY(!m_link->isOpen());
    QCOMPARE(receivedBytes(), QByteArray::fromHex("41"));
}

void tst_SerialLink::portHeldByAnotherIsNamedInUse()
{
    // The first link holds the port's lock file; the device itself is open to anyone.
    SerialLink second;
    second.setSettings(m_link->settings());
    try {
        second.open();
        QFAIL("opened a port another link holds");
    } catch (const AppError &error) {
        QCOMPARE(error.message(),
                 m_pty->slavePath() +
                     QStringLiteral(": the port is in use by another program "
                                    "(Permission error while locking the device)"));
    }
    QVERIFY(!second.isOpen());
    QVERIFY(m_link->isOpen());
    // Once the holder lets go, the port opens.
    m_link->close();
    second.open();
    QVERIFY(second.isOpen());
}

void tst_SerialLink::timedOutWriteSendsNoMoreLater()
{
    // The far end reads nothing: the line's buffers fill and the write gives up.
    const QByteArray block(256 * 1024, 'x');
    try {
        m_link->write(block);
        QFAIL("a write the far end never took succeeded");
    } catch (const AppError &error) {
        QCOMPARE(error.message(), m_pty->slavePath() + QStringLiteral(": write timed out"));
    }
    QVERIFY(m_link->isOpen());
    // Reported as failed, the rest of it must not go out once the far end reads again.
    QByteArray arrived = m_pty->drainMaster(500);
    const QByteArray frame = QByteArray::fromHex("010001200104");
    m_link->write(frame);
    arrived += m_pty->drainMaster(200);
    QVERIFY(arrived.endsWith(frame));
    QVERIFY2(arrived.size() < block.size(), qPrintable(QString::number(arrived.size())));
}

QTEST_GUILESS_MAIN(tst_SerialLink)
#include "tst_seriallink.moc"
