#include "cliprocess.h"

#include <QTest>

#include <sched.h>
#include <unistd.h>

// One controller of a fleet that cannot be reached: the system refuses datagrams to
// 127.0.0.3 (a prohibit rule, in a network namespace of this test's own). By default the send
// ends there and says why and how far it got; with --keep-going every other target gets it.
class tst_CliFleet : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void oneDeadTarget_data();
    void oneDeadTarget();
};

namespace {

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(5000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

void tst_CliFleet::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root for a network namespace of its own; skipped");
    if (::unshare(CLONE_NEWNET) != 0)
        QSKIP("the system gives no network namespace (unshare failed); skipped");
    // From here on this process and its children have a loopback of their own.
    const QString ip = QStringLiteral("ip");
    if (!run(ip, {QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"),
                  QStringLiteral("up")}))
        QSKIP("the ip command (iproute2) is missing or failed; skipped");
    // Local addresses are looked up first; the prohibit rule must come before that.
    QVERIFY(run(ip, {QStringLiteral("rule"), QStringLiteral("add"), QStringLiteral("pref"),
                     QStringLiteral("100"), QStringLiteral("table"), QStringLiteral("local")}));
    QVERIFY(run(ip, {QStringLiteral("rule"), QStringLiteral("del"), QStringLiteral("pref"),
                     QStringLiteral("0"), QStringLiteral("table"), QStringLiteral("local")}));
    QVERIFY(run(ip, {QStringLiteral("rule"), QStringLiteral("add"), QStringLiteral("pref"),
                     QStringLiteral("10"), QStringLiteral("to"), QStringLiteral("127.0.0.3"),
                     QStringLiteral("prohibit")}));
}

void tst_CliFleet::oneDeadTarget_data()
{
    QTest::addColumn<bool>("keepGoing");
    QTest::addColumn<QStringList>("reached");
    QTest::addColumn<QStringList>("said");
    QTest::newRow("the send ends at the dead target")
        << false << QStringList{QStringLiteral("127.0.0.2")}
        << QStringList{QStringLiteral("Cannot send to 127.0.0.3: Permission denied"),
                       QStringLiteral("Reached before it: 127.0.0.2 (1 of 3 targets)"),
                       QStringLiteral("not tried: 127.0.0.4")};
    QTest::newRow("--keep-going: every target gets its try")
        << true << QStringList{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.4")}
        << QStringList{QStringLiteral("1 target failed:"),
                       QStringLiteral("comform: 127.0.0.3: Cannot send to 127.0.0.3: "
                                      "Permission denied")};
}

void tst_CliFleet::oneDeadTarget()
{
    QFETCH(bool, keepGoing);
    QFETCH(QStringList, reached);
    QFETCH(QStringList, said);
    LoopbackSink sink;
    QVERIFY(sink.isValid());
    QStringList arguments{QStringLiteral("--udp"), QStringLiteral("127.0.0.2,127.0.0.3,127.0.0.4"),
                          QStringLiteral("--udp-port"), QString::number(sink.port()),
                          QStringLiteral("--local-port"), QStringLiteral("0")};
    if (keepGoing)
        arguments << QStringLiteral("--keep-going");
    const CliResult result = runCli(arguments + QStringList{QStringLiteral("comform")});
    QCOMPARE(result.exitCode, 1);
    for (const QString &text : said)
        QVERIFY2(result.err.contains(text), qPrintable(result.err));
    QStringList got;
    for (const auto &datagram : sink.settle(300))
        got << datagram.to;
    QCOMPARE(got, reached);
}

QTEST_MAIN(tst_CliFleet)
#include "tst_clifleet.moc"
