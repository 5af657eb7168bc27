#include "intervaltimer.h"
#include "virtualclock.h"

#include <QTest>

// The clock that runs the timers of a dry run: each timer fires when it is due on the clock,
// in order, at once, with the window timers' semantics kept.
class tst_VirtualClock : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void timersFireInTheOrderTheyAreDue();
    void aTickMayHandOverToAnotherTimer();
};

void tst_VirtualClock::timersFireInTheOrderTheyAreDue()
{
    VirtualClock clock;
    QStringList fired;
    QList<qint64> steps;
    connect(&clock, &VirtualClock::advanced, this, [&](qint64 step) { steps << step; });
    IntervalTimer every300(300);
    IntervalTimer every500(500);
    IntervalTimer never(0); // an interval of 0 never fires, on this clock too
    connect(&every300, &IntervalTimer::timeout, this, [&] { fired << QStringLiteral("300@%1").arg(clock.now()); });
    connect(&every500, &IntervalTimer::timeout, this, [&] { fired << QStringLiteral("500@%1").arg(clock.now()); });
    connect(&never, &IntervalTimer::timeout, this, [&] { fired << QStringLiteral("never"); });
    every300.setEnabled(true);
    every500.setEnabled(true);
    never.setEnabled(true);
    QCOMPARE(every300.remainingTime(), 300);
    QCOMPARE(never.remainingTime(), -1);

    QVERIFY(QTest::qWaitFor([&] { return fired.size() >= 6; }, 5000));
    every300.setEnabled(false);
    every500.setEnabled(false);
    // 300 and 500 both fire at 1500: the one scheduled first goes first.
    QCOMPARE(fired.mid(0, 6), (QStringList{"300@300", "500@500", "300@600", "300@900", "500@1000",
                                          "300@1200"}));
    QCOMPARE(steps.mid(0, 5), (QList<qint64>{300, 200, 100, 300, 100}));
}

void tst_VirtualClock::aTickMayHandOverToAnotherTimer()
{
    // The blink test's shape: each tick disables its own timer and enables the other, whose
    // interval starts from the tick's time.
    VirtualClock clock;
    IntervalTimer a(1000);
    IntervalTimer b(300);
    QStringList fired;
    connect(&a, &IntervalTimer::timeout, this, [&] {
        fired << QStringLiteral("A@%1").arg(clock.now());
        b.setEnabled(true);
        a.setEnabled(false);
    });
    connect(&b, &IntervalTimer::timeout, this, [&] {
        fired << QStringLiteral("B@%1").arg(clock.now());
        a.setEnabled(true);
        b.setEnabled(false);
    });
    a.setEnabled(true);
    QVERIFY(QTest::qWaitFor([&] { return fired.size() >= 4; }, 5000));
    a.setEnabled(false);
    b.setEnabled(false);
    QCOMPARE(fired.mid(0, 4), (QStringList{"A@1000", "B@1300", "A@2300", "B@2600"}));
}

QTEST_GUILESS_MAIN(tst_VirtualClock)
#include "tst_virtualclock.moc"
