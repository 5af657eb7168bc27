#include "intervaltimer.h"

#include <QSignalSpy>
#include <QTest>

// Timer semantics the test sequences rely on, where a bare QTimer differs. Time to the next
// tick is read from the timer itself, so no test depends on how fast the machine is.
class tst_IntervalTimer : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ticksWhileEnabledOnly();
    void intervalOfZeroOrLessNeverFires_data();
    void intervalOfZeroOrLessNeverFires();
    void enablingAnEnabledTimerChangesNothing();
    void changedIntervalStartsAFreshOne();
    void intervalChangedWhileDisabledStartsNothing();
};

void tst_IntervalTimer::ticksWhileEnabledOnly()
{
    IntervalTimer timer(20);
    QSignalSpy ticks(&timer, &IntervalTimer::timeout);
    QVERIFY(!timer.isEnabled());
    QVERIFY(!ticks.wait(100));

    timer.setEnabled(true);
    QTRY_VERIFY(ticks.count() >= 3);

    timer.setEnabled(false);
    const int count = ticks.count();
    QVERIFY(!ticks.wait(100));
    QCOMPARE(ticks.count(), count);
    QCOMPARE(timer.remainingTime(), -1);
}

void tst_IntervalTimer::intervalOfZeroOrLessNeverFires_data()
{
    QTest::addColumn<int>("interval");
    QTest::newRow("0") << 0;
    QTest::newRow("negative") << -5;
}

void tst_IntervalTimer::intervalOfZeroOrLessNeverFires()
{
    QFETCH(int, interval);
    IntervalTimer timer(interval);
    QSignalSpy ticks(&timer, &IntervalTimer::timeout);
    timer.setEnabled(true);
    QVERIFY(timer.isEnabled());
    QVERIFY(!ticks.wait(100));
    QCOMPARE(timer.remainingTime(), -1);

    // Still enabled: a positive interval sets it going.
    timer.setInterval(10);
    QVERIFY(ticks.wait(1000));

    // And back to 0 stops it without disabling it.
    timer.setInterval(0);
    ticks.clear();
    QVERIFY(!ticks.wait(100));
    QVERIFY(timer.isEnabled());
}

void tst_IntervalTimer::enablingAnEnabledTimerChangesNothing()
{
    IntervalTimer timer(400);
    timer.setEnabled(true);
    QTest::qWait(100);
    const int before = timer.remainingTime();
    QVERIFY(before >= 0 && before <= 300);

    timer.setEnabled(true);
    QVERIFY(timer.remainingTime() <= before); // QTimer::start() would begin 400 ms again

    // Disabling and enabling again does start a fresh interval.
    timer.setEnabled(false);
    timer.setEnabled(true);
    QVERIFY(timer.remainingTime() > before);
}

void tst_IntervalTimer::changedIntervalStartsAFreshOne()
{
    IntervalTimer timer(400);
    timer.setEnabled(true);
    QTest::qWait(100);
    const int before = timer.remainingTime();
    QVERIFY(before >= 0 && before <= 300);

    timer.setInterval(400); // unchanged: the running interval goes on
    QVERIFY(timer.remainingTime() <= before);
    QCOMPARE(timer.interval(), 400);

    timer.setInterval(1000);
    QVERIFY(timer.remainingTime() > 400);
    QCOMPARE(timer.interval(), 1000);
}

void tst_IntervalTimer::intervalChangedWhileDisabledStartsNothing()
{
    IntervalTimer timer(1000);
    QSignalSpy ticks(&timer, &IntervalTimer::timeout);
    timer.setInterval(10);
    QVERIFY(!timer.isEnabled());
    QVERIFY(!ticks.wait(100));
    QCOMPARE(timer.remainingTime(), -1);
}

QTEST_GUILESS_MAIN(tst_IntervalTimer)
#include "tst_intervaltimer.moc"
