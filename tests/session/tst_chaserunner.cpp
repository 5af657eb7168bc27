// The chase test's runner on a dry-run sender: its steps, their order, their spacing (as
// lower bounds only), and how it ends, is stopped, halted and finished, also mid-pass.

#include "chaserunner.h"
#include "dryrunbench.h"

#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int StepMs = 30;
constexpr int Interval = 20;
constexpr int Slack = 1;       // the clocks' rounding; a timer never fires early
constexpr int Patience = 5000; // how long a test waits for what must come

// The step for one channel, on at full level or off.
QString step(int channel, bool on)
{
    return QStringLiteral("01 00 01 20 %1 04 01 00 01 28 %2 04")
        .arg(1 << (channel - 1), 2, 16, QLatin1Char('0'))
        .arg(on ? QStringLiteral("FF") : QStringLiteral("00"))
        .toUpper();
}

// Channels `from` .. `to` switched one way, in order.
QStringList pass(bool on, int from = 1, int to = 8)
{
    QStringList steps;
    for (int channel = from; channel <= to; ++channel)
        steps.append(step(channel, on));
    return steps;
}

QList<bool> passKinds(const QSignalSpy &spy)
{
    QList<bool> kinds;
    for (const QList<QVariant> &arguments : spy)
        kinds.append(arguments.at(0).toBool());
    return kinds;
}

} // namespace

class tst_ChaseRunner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cyclesEndByThemselves_data();
    void cyclesEndByThemselves();
    void finish_data();
    void finish();
    void stopAndHaltMidPass_data();
    void stopAndHaltMidPass();
    void failedStepStartsThePassAgain();
};

void tst_ChaseRunner::cyclesEndByThemselves_data()
{
    QTest::addColumn<int>("cycles");
    QTest::newRow("0: nothing sent") << 0;
    QTest::newRow("1") << 1;
    QTest::newRow("2") << 2;
}

void tst_ChaseRunner::cyclesEndByThemselves()
{
    QFETCH(int, cycles);

    DryRunBench bench;
    ChaseRunner runner(bench.session());
    runner.setInterval(Interval);
    QSignalSpy passes(&runner, &ChaseRunner::passStarted);
    QSignalSpy ended(&runner, &ChaseRunner::ended);
    const qint64 startNs = bench.nowNs();
    runner.start(cycles);
    QVERIFY(runner.isRunning());
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, Patience);
    QVERIFY(!runner.isRunning());

    QStringList expected;
    QList<bool> kinds;
    for (int cycle = 0; cycle < cycles; ++cycle) {
        expected << pass(true) << pass(false);
        kinds << true << false;
    }
    QCOMPARE(bench.hex(), expected);
    QCOMPARE(passKinds(passes), kinds);

    // Step k of a pass 30 * (k - 1) ms after its first; the next pass one interval after the
    // 30 ms that follow step 8.
    if (cycles > 0)
        QVERIFY(double(bench.writes.at(0).atNs - startNs) / 1e6 >= Interval - Slack);
    for (int first = 0; first < bench.writes.size(); first += 8) {
        for (int k = 1; k < 8; ++k)
            QVERIFY2(bench.msBetween(first, first + k) >= StepMs * k - Slack,
                     qPrintable(QStringLiteral("step %1 of the pass at write %2: %3 ms")
                                    .arg(k + 1)
                                    .arg(first)
                                    .arg(bench.msBetween(first, first + k))));
        if (first + 8 < bench.writes.size())
            QVERIFY(bench.msBetween(first, first + 8) >= 8 * StepMs + Interval - Slack);
    }

    QTest::qWait(4 * StepMs);
    QCOMPARE(bench.writes.size(), expected.size());
    QCOMPARE(ended.size(), 1);
    QVERIFY(bench.messages.errors.isEmpty());
}

void tst_ChaseRunner::finish_data()
{
    QTest::addColumn<int>("finishAfter"); // writes; -1: before the first tick
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("nothing sent yet") << -1 << QStringList{};
    QTest::newRow("during the on pass") << 3 << pass(true, 1, 3) + pass(false);
    QTest::newRow("after step 8 of the on pass") << 8 << pass(true) + pass(false);
    QTest::newRow("during the off pass") << 11 << pass(true) + pass(false, 1, 3) + pass(false);
    QTest::newRow("after step 8 of the off pass: dark") << 16 << pass(true) + pass(false);
}

void tst_ChaseRunner::finish()
{
    QFETCH(int, finishAfter);
    QFETCH(QStringList, expected);

    DryRunBench bench;
    ChaseRunner runner(bench.session());
    runner.setInterval(Interval);
    QSignalSpy ended(&runner, &ChaseRunner::ended);
    if (finishAfter > 0)
        bench.afterWrites(finishAfter, [&runner] { runner.finish(); });
    runner.start();
    if (finishAfter < 0)
        runner.finish();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, Patience);

    QVERIFY(!runner.isRunning());
    QCOMPARE(bench.hex(), expected);
    QTest::qWait(4 * StepMs + 2 * Interval);
    QCOMPARE(bench.hex(), expected);
    QCOMPARE(ended.size(), 1);
}

void tst_ChaseRunner::stopAndHaltMidPass_data()
{
    QTest::addColumn<bool>("halt");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("stop: the pass runs to its end") << false << pass(true);
    QTest::newRow("halt: the pass is abandoned") << true << pass(true, 1, 3);
}

void tst_ChaseRunner::stopAndHaltMidPass()
{
    QFETCH(bool, halt);
    QFETCH(QStringList, expected);

    DryRunBench bench;
    ChaseRunner runner(bench.session());
    runner.setInterval(Interval);
    QSignalSpy ended(&runner, &ChaseRunner::ended);
    bench.afterWrites(3, [&runner, halt] { halt ? runner.halt() : runner.stop(); });
    runner.start();
    QTRY_VERIFY_WITH_TIMEOUT(bench.writes.size() >= 3, Patience);
    QTRY_VERIFY_WITH_TIMEOUT(!runner.isRunning(), Patience);

    QTest::qWait(4 * StepMs + 2 * Interval);
    QCOMPARE(bench.hex(), expected);
    QCOMPARE(ended.size(), 0);
}

void tst_ChaseRunner::failedStepStartsThePassAgain()
{
    DryRunBench bench;
    bench.failAt = 2; // step 3 of the first pass
    ChaseRunner runner(bench.session());
    runner.setInterval(Interval);
    QSignalSpy ended(&runner, &ChaseRunner::ended);
    runner.start(1);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, Patience);

    // The tick's error went to the session's box; Timer4 stayed on and began again.
    QCOMPARE(bench.messages.errors, QStringList{QStringLiteral("write 2 failed")});
    QCOMPARE(bench.hex(), pass(true, 1, 2) + pass(true) + pass(false));
}

QTEST_GUILESS_MAIN(tst_ChaseRunner)
#include "tst_chaserunner.moc"
