// The test sweep's timeline: the levels each pass steps through, and a failing step.

#include "conversion.h"
#include "sweeprunner.h"

#include <QTest>

namespace {

// The levels of one pass: 0 to 255, 256 in all.
QVector<int> ramp()
{
    QVector<int> levels;
    for (int level = 0; level <= 255; ++level)
        levels.append(level);
    return levels;
}

} // namespace

class tst_SweepRunner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void levels_data();
    void levels();
    void failedStepEndsTheSweep();
};

void tst_SweepRunner::levels_data()
{
    QTest::addColumn<int>("passes");
    QTest::addColumn<QVector<int>>("levels");

    QTest::newRow("0: none") << 0 << QVector<int>{};
    // A negative count is treated like zero: no step at all.
    QTest::newRow("-3: none") << -3 << QVector<int>{};
    QTest::newRow("1: 0 to 255") << 1 << ramp();
    QTest::newRow("2: the ramp twice") << 2 << ramp() + ramp();
}

void tst_SweepRunner::levels()
{
    QFETCH(int, passes);
    QFETCH(QVector<int>, levels);

    QVector<int> stepped;
    SweepRunner::run(passes, [&stepped](int level) { stepped.append(level); });
    QCOMPARE(stepped, levels);
}

void tst_SweepRunner::failedStepEndsTheSweep()
{
    QVector<int> stepped;
    int calls = 0;
    const auto step = [&](int level) {
        // Call 266 is the 10th step of the second pass, level 9, so that pass stepped through
        // levels 0 to 8 before it.
        if (++calls == 256 + 10)
            throw AppError(QStringLiteral("link lost"));
        stepped.append(level);
    };
    // The step's AppError leaves run(), and the third pass never starts.
    QVERIFY_THROWS_EXCEPTION(AppError, SweepRunner::run(3, step));
    QCOMPARE(calls, 256 + 10);
    QCOMPARE(stepped, ramp() + ramp().mid(0, 9));
}

QTEST_GUILESS_MAIN(tst_SweepRunner)
#include "tst_sweeprunner.moc"
