#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUdpSocket>

// kseries-sim --headless whose standard output takes no frames: a full disk, a closed
// descriptor. The frames are all it prints, so it says why and ends, rather than running on
// with nothing printed.
class tst_SimStreams : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void outputThatFailsEndsTheSimulator_data();
    void outputThatFailsEndsTheSimulator();
};

void tst_SimStreams::outputThatFailsEndsTheSimulator_data()
{
    QTest::addColumn<QString>("redirection");
    QTest::addColumn<QString>("said");
    QTest::newRow("full disk") << QStringLiteral(">/dev/full")
                               << QStringLiteral("standard output: No space left on device");
    QTest::newRow("closed") << QStringLiteral(">&-")
                            << QStringLiteral("standard output: Bad file descriptor");
}

void tst_SimStreams::outputThatFailsEndsTheSimulator()
{
    QFETCH(QString, redirection);
    QFETCH(QString, said);
    QProcess bash;
    bash.start(QStringLiteral("bash"),
               {QStringLiteral("-c"),
                QStringLiteral("exec \"$0\" --headless --udp 127.0.0.3:0 ") + redirection,
                QStringLiteral(KSERIES_SIM_PATH)});
    QVERIFY(bash.waitForStarted());
    // The port the system chose, from the news on standard error.
    QString err;
    const QRegularExpression listening(QStringLiteral("listening on UDP 127\\.0\\.0\\.3:(\\d+)"));
    QRegularExpressionMatch match;
    QVERIFY(QTest::qWaitFor(
        [&] {
            err += QString::fromLocal8Bit(bash.readAllStandardError());
            match = listening.match(err);
            return match.hasMatch() && err.contains(QLatin1String("ready"));
        },
        10000));

    QUdpSocket controller;
    controller.writeDatagram(QByteArray::fromHex("01000101042C"),
                             QHostAddress(QStringLiteral("127.0.0.3")),
                             quint16(match.captured(1).toUInt()));
    QVERIFY2(bash.waitForFinished(10000), qPrintable(err));
    err += QString::fromLocal8Bit(bash.readAllStandardError());
    QCOMPARE(bash.exitStatus(), QProcess::NormalExit);
    QCOMPARE(bash.exitCode(), 1);
    QVERIFY2(err.contains(said + QStringLiteral(": the frames cannot be printed")), qPrintable(err));
}

QTEST_MAIN(tst_SimStreams)
#include "tst_simstreams.moc"
