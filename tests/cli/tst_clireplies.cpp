/*
 * Runs the program against a small UDP peer inside the test instead of the simulator, to check
 * what happens to replies. init gives every test function a fresh peer that answers each datagram
 * it receives, unless m_answers is cleared. The tests check the RX log lines printed under --wait,
 * exit code 3 when --expect-reply meets silence, and the JSON events of --json, each of which must
 * parse and carry a valid millisecond timestamp.
 */
#include "cliprocess.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QTest>

// What the controllers answer: --wait prints it, --expect-reply makes silence an error, and
// --json gives every frame sent and every reply as an object a harness can read.
class tst_CliReplies : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void waitPrintsWhatArrives_data();
    void waitPrintsWhatArrives();
    void silenceIsAnErrorWhenAReplyIsExpected();
    void jsonGivesFramesAndReplies();

private:
    // A controller on 127.0.0.2 that answers each datagram with 06 and its first byte.
    std::unique_ptr<QUdpSocket> m_peer;
    // Cleared only by the silence test; init sets it back before each test function.
    bool m_answers = true;
};

void tst_CliReplies::init()
{
    m_answers = true;
    m_peer = std::make_unique<QUdpSocket>();
    // Port 0 lets the system choose; every test passes localPort() as --udp-port.
    QVERIFY(m_peer->bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    connect(m_peer.get(), &QUdpSocket::readyRead, this, [this] {
        // All pending datagrams are drained even when no answer is sent, so none of them is left
        // queued.
        while (m_peer->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_peer->receiveDatagram();
            if (m_answers)
                m_peer->writeDatagram(QByteArray("\x06", 1) + datagram.data().left(1),
                                      datagram.senderAddress(), quint16(datagram.senderPort()));
        }
    });
}

void tst_CliReplies::waitPrintsWhatArrives_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QString>("txLine");
    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    // txLine is the TX log line that the command's first frame must produce.
    QTest::newRow("ip read") << QStringList{s("ip"), s("read"), s("Gateway_Address")}
                             << s("Gateway Select: 01 00 01 40 01 04");
    QTest::newRow("comform") << QStringList{s("comform")} << s("COMFORM : 01 00 01 2C 04 04");
}

void tst_CliReplies::waitPrintsWhatArrives()
{
    QFETCH(QStringList, command);
    QFETCH(QString, txLine);
    const CliResult result = runCli(
        QStringList{QStringLiteral("--udp"), QStringLiteral("127.0.0.2"),
                    QStringLiteral("--udp-port"), QString::number(m_peer->localPort()),
                    QStringLiteral("--local-port"), QStringLiteral("0"), QStringLiteral("--wait"),
                    QStringLiteral("1500"), QStringLiteral("--expect-reply")} +
        command);
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QVERIFY2(result.out.contains(txLine), qPrintable(result.out.join(u'\n')));
    // In the RX log's words, from the controller's address and port.
    const QString reply = QStringLiteral("PeerIP 127.0.0.2, PeerPort %1 recv Message : \"0601\"")
                              .arg(m_peer->localPort());
    // The reply is printed with the peer's address and port, and the two bytes appear as hex in
    // quotes.
    QVERIFY2(result.out.contains(reply), qPrintable(result.out.join(u'\n')));
}

void tst_CliReplies::silenceIsAnErrorWhenAReplyIsExpected()
{
    m_answers = false;
    const QStringList link{QStringLiteral("--udp"), QStringLiteral("127.0.0.2"),
                           QStringLiteral("--udp-port"), QString::number(m_peer->localPort()),
                           QStringLiteral("--local-port"), QStringLiteral("0"),
                           QStringLiteral("--wait"), QStringLiteral("200")};
    CliResult result = runCli(link + QStringList{QStringLiteral("--expect-reply"),
                                                 QStringLiteral("comform")});
    // No reply within the wait gives exit code 3, separate from 1 and 2, and the message names the
    // command and the wait time.
    QCOMPARE(result.exitCode, 3);
    QVERIFY2(result.err.contains(QLatin1String("comform: no reply within 200 ms")),
             qPrintable(result.err));
    // Without --expect-reply silence is no error.
    result = runCli(link + QStringList{QStringLiteral("comform")});
    QCOMPARE(result.exitCode, 0);
}

void tst_CliReplies::jsonGivesFramesAndReplies()
{
    const CliResult result = runCli(
        {QStringLiteral("--udp"), QStringLiteral("127.0.0.2"), QStringLiteral("--udp-port"),
         QString::number(m_peer->localPort()), QStringLiteral("--local-port"), QStringLiteral("0"),
         QStringLiteral("--wait"), QStringLiteral("1500"), QStringLiteral("--expect-reply"),
         QStringLiteral("--json"), QStringLiteral("level"), QStringLiteral("--model"),
         QStringLiteral("KB"), QStringLiteral("2"), QStringLiteral("999")});
    QVERIFY2(result.exitCode == 0, qPrintable(result.err));
    QList<QJsonObject> events;
    // Every standard output line must be a JSON object by itself, so no plain log line may be
    // mixed in.
    for (const QString &line : result.out) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        QVERIFY2(error.error == QJsonParseError::NoError && document.isObject(), qPrintable(line));
        events.append(document.object());
        QVERIFY(QDateTime::fromString(events.last().value(QLatin1String("time")).toString(),
                                      Qt::ISODateWithMs)
                    .isValid());
    }
    // The frames sent make one "sent" event with the bytes of both frames in one field, and the
    // peer's answer makes one "reply".
    QCOMPARE(events.size(), 2);
    const QString target = QStringLiteral("127.0.0.2:%1").arg(m_peer->localPort());
    QCOMPARE(events[0].value(QLatin1String("event")).toString(), QStringLiteral("sent"));
    QCOMPARE(events[0].value(QLatin1String("link")).toString(), QStringLiteral("udp"));
    QCOMPARE(events[0].value(QLatin1String("target")).toString(), target);
    QCOMPARE(events[0].value(QLatin1String("bytes")).toString(),
             QStringLiteral("01 00 01 20 02 04 01 00 02 28 E7 03 04"));
    QCOMPARE(events[1].value(QLatin1String("event")).toString(), QStringLiteral("reply"));
    QCOMPARE(events[1].value(QLatin1String("from")).toString(), target);
    // The peer answers 06 followed by the first byte sent, which is 01.
    QCOMPARE(events[1].value(QLatin1String("bytes")).toString(), QStringLiteral("06 01"));
}

QTEST_MAIN(tst_CliReplies)
#include "tst_clireplies.moc"
