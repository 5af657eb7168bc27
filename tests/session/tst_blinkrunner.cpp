// The blink test's runner on a dry-run sender: its sets, their order, the holds between them
// (as lower bounds only), and how it ends, is halted, stopped and finished.

#include "blinkrunner.h"
#include "conversion.h"
#include "dryrunbench.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString StepA = QStringLiteral("01 00 01 20 05 04 01 00 01 28 FF 04 "
                                     "01 00 01 20 0A 04 01 00 01 28 00 04");
const QString StepB = QStringLiteral("01 00 01 20 05 04 01 00 01 28 00 04 "
                                     "01 00 01 20 0A 04 01 00 01 28 FF 04");
const QString End = QStringLiteral("01 00 01 20 0F 04 01 00 01 28 00 04");

constexpr int Group1Hold = 20; // Timer3: from step A to step B
constexpr int Group2Hold = 45; // Timer2: to step A, and from step B to the next A or the end
constexpr int Slack = 1;       // the clocks' rounding; a timer never fires early
constexpr int Patience = 5000; // how long a test waits for what must come

QList<int> counts(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &arguments : spy)
        values.append(arguments.at(0).toInt());
    return values;
}

} // namespace

class tst_BlinkRunner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void runsItsCyclesAndEnds_data();
    void runsItsCyclesAndEnds();
    void finishMidRunEndsOnce();
    void haltSendsNothingMore();
    void stop_data();
    void stop();
    void failedStepComesAgain();
    void failedEndStillEnds_data();
    void failedEndStillEnds();
};

void tst_BlinkRunner::runsItsCyclesAndEnds_data()
{
    QTest::addColumn<int>("repeat");
    QTest::addColumn<QStringList>("sets");
    QTest::addColumn<QList<int>>("shown");

    QTest::newRow("0: the end only") << 0 << QStringList{End} << QList<int>{0};
    QTest::newRow("1") << 1 << QStringList{StepA, StepB, End} << QList<int>{1, 0};
    QTest::newRow("2") << 2 << QStringList{StepA, StepB, StepA, StepB, End} << QList<int>{2, 1, 0};
}

void tst_BlinkRunner::runsItsCyclesAndEnds()
{
    QFETCH(int, repeat);
    QFETCH(QStringList, sets);
    QFETCH(QList<int>, shown);

    DryRunBench bench;
    BlinkRunner runner(bench.session());
    runner.setGroup1Hold(Group1Hold);
    runner.setGroup2Hold(Group2Hold);
    QSignalSpy shownSpy(&runner, &BlinkRunner::remainCountShown);
    QSignalSpy ended(&runner, &BlinkRunner::ended);

    const qint64 startNs = bench.nowNs();
    runner.start(repeat);
    QCOMPARE(runner.remainCount(), repeat);
    QVERIFY(runner.isRunning());
    QVERIFY(bench.writes.isEmpty()); // the first set waits for group 2's hold
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, Patience);

    QCOMPARE(bench.hex(), sets);
    QCOMPARE(counts(shownSpy), shown);
    QVERIFY(!runner.isRunning());
    QCOMPARE(runner.remainCount(), 0);
    QVERIFY(double(bench.writes.at(0).atNs - startNs) / 1e6 >= Group2Hold - Slack);
    // Group 1 is held for its time after each step A, group 2 for its time after each step B.
    for (int i = 1; i < bench.writes.size(); ++i) {
        const int hold = bench.hex().at(i - 1) == StepA ? Group1Hold : Group2Hold;
        QVERIFY2(
            bench.msBetween(i - 1, i) >= hold - Slack,
            qPrintable(QStringLiteral("set %1 after %2 ms").arg(i).arg(bench.msBetween(i - 1, i))));
    }

    QTest::qWait(3 * Group2Hold);
    QCOMPARE(bench.writes.size(), sets.size());
    QCOMPARE(ended.size(), 1);
    QVERIFY(bench.messages.errors.isEmpty());
}

void tst_BlinkRunner::finishMidRunEndsOnce()
{
    DryRunBench bench;
    BlinkRunner runner(bench.session());
    runner.setGroup1Hold(Group1Hold);
    runner.setGroup2Hold(Group2Hold);
    QSignalSpy shownSpy(&runner, &BlinkRunner::remainCountShown);
    QSignalSpy ended(&runner, &BlinkRunner::ended);
    bench.afterWrites(3, [&runner] { runner.finish(); }); // after A, B, A
    runner.start(5);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, Patience);

    QCOMPARE(bench.hex(), (QStringList{StepA, StepB, StepA, End}));
    QCOMPARE(ended.size(), 1);
    QCOMPARE(counts(shownSpy), (QList<int>{5, 4, 0}));
    QCOMPARE(runner.remainCount(), 0);
    QVERIFY(!runner.isRunning());

    QTest::qWait(3 * Group2Hold);
    QCOMPARE(bench.writes.size(), 4);
    QCOMPARE(ended.size(), 1);
}

void tst_BlinkRunner::haltSendsNothingMore()
{
    DryRunBench bench;
    BlinkRunner runner(bench.session());
    runner.setGroup1Hold(Group1Hold);
    runner.setGroup2Hold(Group2Hold);
    QSignalSpy ended(&runner, &BlinkRunner::ended);
    bench.afterWrites(2, [&runner] { runner.halt(); }); // after A, B
    runner.start(5);
    QTRY_VERIFY_WITH_TIMEOUT(!runner.isRunning(), Patience);
    QTest::qWait(3 * Group2Hold);
    QCOMPARE(bench.hex(), (QStringList{StepA, StepB}));
    QCOMPARE(ended.size(), 0);
    QCOMPARE(runner.remainCount(), 4); // kept for whoever shows it
}

void tst_BlinkRunner::stop_data()
{
    QTest::addColumn<bool>("serialUp");
    QTest::newRow("serial port open") << true;
    QTest::newRow("serial port closed") << false;
}

void tst_BlinkRunner::stop()
{
    QFETCH(bool, serialUp);

    // The stop set goes to the serial port only, whether or not it is open.
    DryRunBench bench(serialUp, true);
    BlinkRunner runner(bench.session());
    runner.setGroup2Hold(Group2Hold);
    QSignalSpy ended(&runner, &BlinkRunner::ended);
    runner.start(3);

    bool threw = false;
    try {
        runner.stop();
    } catch (const AppError &error) {
        threw = true;
        QVERIFY2(error.message().contains(QStringLiteral("not open")), qPrintable(error.message()));
    }
    QCOMPARE(threw, !serialUp);
    QVERIFY(!runner.isRunning()); // stopped before the write, which may fail
    if (serialUp) {
        QCOMPARE(bench.hex(), (QStringList{"01 00 01 20 03 04", "01 00 01 28 00 04"}));
        QCOMPARE(bench.writes.at(0).link, DeliveryLink::Serial);
        QCOMPARE(bench.writes.at(1).link, DeliveryLink::Serial);
    } else {
        QVERIFY(bench.writes.isEmpty());
    }
    QTest::qWait(3 * Group2Hold);
    QCOMPARE(bench.writes.size(), serialUp ? 2 : 0);
    QCOMPARE(runner.remainCount(), 3);
    QCOMPARE(ended.size(), 0);
}

void tst_BlinkRunner::failedStepComesAgain()
{
    DryRunBench bench;
    bench.failAt = 0; // the first step A
    BlinkRunner runner(bench.session());
    runner.setGroup1Hold(Group1Hold);
    runner.setGroup2Hold(Group2Hold);
    QSignalSpy shownSpy(&runner, &BlinkRunner::remainCountShown);
    QSignalSpy ended(&runner, &BlinkRunner::ended);
    runner.start(1);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, Patience);

    // The tick's error went to the session's box; Timer2 stayed on and tried again.
    QCOMPARE(bench.messages.errors, QStringList{QStringLiteral("write 0 failed")});
    QCOMPARE(bench.hex(), (QStringList{StepA, StepB, End}));
    QCOMPARE(counts(shownSpy), (QList<int>{1, 0}));
}

void tst_BlinkRunner::failedEndStillEnds_data()
{
    QTest::addColumn<bool>("byFinish");
    QTest::newRow("running out") << false;
    QTest::newRow("finish()") << true;
}

void tst_BlinkRunner::failedEndStillEnds()
{
    QFETCH(bool, byFinish);

    // Nothing more will come after a failed end set: whoever waits for the end hears of it.
    DryRunBench bench;
    bench.failAt = 0;
    BlinkRunner runner(bench.session());
    runner.setGroup2Hold(Group1Hold);
    QSignalSpy shownSpy(&runner, &BlinkRunner::remainCountShown);
    QSignalSpy ended(&runner, &BlinkRunner::ended);
    if (byFinish) {
        runner.start(2);
        QVERIFY_THROWS_EXCEPTION(AppError, runner.finish());
        QVERIFY(bench.messages.errors.isEmpty()); // the caller has the error
    } else {
        runner.start(0);
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, Patience);
        QCOMPARE(bench.messages.errors, QStringList{QStringLiteral("write 0 failed")});
    }
    QCOMPARE(ended.size(), 1);
    QVERIFY(!runner.isRunning());
    QVERIFY(bench.writes.isEmpty());
    QVERIFY(shownSpy.isEmpty()); // the count is shown only once the end went out
}

QTEST_GUILESS_MAIN(tst_BlinkRunner)
#include "tst_blinkrunner.moc"
