/*
 * Runs kseries-sim as a child process through SimProcess and reads its standard output line by
 * line, as a script would. One test sends from the real main window over UDP or the pty. Others
 * write raw bytes to the pty, or raw datagrams to a port the simulator reports. Each compares the
 * exact printed lines and then checks that nothing more was printed. waitReady must succeed before
 * the pty path or the listening line is used. The last test checks exit codes and both output
 * streams for bad arguments, a missing display and a taken port.
 */
#include "e2erig.h"
#include "frames.h"

#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QUdpSocket>

#include <fcntl.h>
#include <unistd.h>

// kseries-sim --headless as a child process, driven by the real main window over loopback
// UDP and over the pty it creates; its standard output read line by line as a script would.
class tst_SimHeadless : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void printsWhatTheWindowSends_data();
    void printsWhatTheWindowSends();
    void printsDecodeErrors();
    void marksWhatTheModelIgnores_data();
    void marksWhatTheModelIgnores();
    void exitsWithReason_data();
    void exitsWithReason();
};

namespace {

constexpr const char *SimAddress = "127.0.0.3";

QStringList headlessArguments(quint16 port)
{
    return {QStringLiteral("--headless"),
            QStringLiteral("--model"),
            QStringLiteral("KC"),
            QStringLiteral("--udp"),
            QStringLiteral("%1:%2").arg(QLatin1String(SimAddress)).arg(port),
            QStringLiteral("--pty")};
}

// Copies the environment without the three variables that name a display platform, so the child
// finds no display.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QLatin1String(name));
    return environment;
}

} // namespace

void tst_SimHeadless::printsWhatTheWindowSends_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::newRow("UDP") << Wire::Udp;
    QTest::newRow("pty") << Wire::Pty;
}

void tst_SimHeadless::printsWhatTheWindowSends()
{
    QFETCH(Wire, wire);
    E2eRig rig;
    SimProcess simulator(headlessArguments(rig.destinationPort()));
    // On failure, the message shows what the simulator has printed so far.
    QVERIFY2(simulator.waitReady(), qPrintable(simulator.news().join(u'\n')));
    // The listening line must name the address and the same destination port that
    // headlessArguments passed in.
    QVERIFY(simulator.news().contains(QStringLiteral("kseries-sim: listening on UDP %1:%2")
                                          .arg(QLatin1String(SimAddress))
                                          .arg(rig.destinationPort())));
    rig.connectTo(wire, QLatin1String(SimAddress), simulator.ptyPath());
    QVERIFY(rig.showActive());
    rig.selectTab(QStringLiteral("KC"));

    // A channel slider to the top, a typed level sent with "SEND", all lamps on.
    rig.pressOn(rig.find<QScrollBar>(QStringLiteral("ScrollBar11")), {Qt::Key_End});
    rig.tick({QStringLiteral("CheckBox21")});
    rig.type(QStringLiteral("Memo12"), QStringLiteral("123"));
    rig.click(QStringLiteral("Button9"));
    rig.click(QStringLiteral("Button13"));

    // The wording that scripts read, written out here rather than taken from the decoder.
    const QStringList expected = {
        QStringLiteral("ChannelSelect mask=0x02 (CH2)"),
        QStringLiteral("BrightValue level=999 (2 bytes)"),
        QStringLiteral("ChannelSelect mask=0x08 (CH4)"),
        QStringLiteral("BrightValue level=123 (2 bytes)"),
        QStringLiteral("OnOffSelect mask=0xFF (CH1 CH2 CH3 CH4 CH5 CH6 CH7 CH8)"),
    };
    // ScrollBar11 is KC's channel 2, so End gives mask 0x02 and 999. CheckBox21 ticks row 4
    // (0x08), whose Memo12 level 123 goes out with Button9. Button13 then sends 0xFF because no
    // lamp was unticked first.
    QCOMPARE(simulator.readLines(expected.size()), expected);
    // rest() must be empty: nothing may be printed beyond the expected lines.
    QCOMPARE(simulator.rest(), QStringList());
    QVERIFY(rig.receiver().drain(50).isEmpty());
}

void tst_SimHeadless::printsDecodeErrors()
{
    // Bytes on the pty that are no frame: garbage is told when the next frame starts, a
    // frame cut short once the line has been quiet.
    SimProcess simulator({QStringLiteral("--headless"), QStringLiteral("--pty")});
    QVERIFY2(simulator.waitReady(), qPrintable(simulator.news().join(u'\n')));
    const QString path = simulator.ptyPath();
    QVERIFY(!path.isEmpty());
    // O_NOCTTY keeps the pty from becoming the test process's controlling terminal.
    const int line = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    QVERIFY(line >= 0);
    // By the expected offsets, "xx" fills bytes 0 to 1 and the whole ComForm frame bytes 2 to 7.
    // Its first three bytes fill 8 to 10, so the input ends at 11 and the cut piece is reported as
    // 3 bytes dropped from 8. In the BadStart line, 0x78 is the byte 'x'.
    const QByteArray bytes = QByteArray("xx") + protocol::comForm() + protocol::comForm().left(3);
    QCOMPARE(::write(line, bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));

    const QStringList printed = simulator.readLines(3);
    ::close(line);
    QCOMPARE(printed,
             (QStringList{
                 QStringLiteral("error BadStart at 0 (found 0x78), 2 bytes dropped from 0"),
                 QStringLiteral("ComForm data=0x04"),
                 QStringLiteral("error Truncated at 11 (end of input), 3 bytes dropped from 8"),
             }));
}

void tst_SimHeadless::marksWhatTheModelIgnores_data()
{
    using protocol::LevelWidth;
    QTest::addColumn<QString>("model");
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("expected");

    // Each level row starts with the same select frame, so only the level line differs between
    // rows and only it can carry the mark.
    const QByteArray ch3 = protocol::channelSelect(0x04);
    const QString select = QStringLiteral("ChannelSelect mask=0x04 (CH3)");
    QTest::newRow("KA takes one byte")
        << "KA" << ch3 + protocol::brightValue(200, LevelWidth::OneByte)
        << QStringList{select, "BrightValue level=200 (1 byte)"};
    QTest::newRow("KA ignores two bytes")
        << "KA" << ch3 + protocol::brightValue(500, LevelWidth::TwoBytes)
        << QStringList{select, "BrightValue level=500 (2 bytes)  (ignored)"};
    QTest::newRow("KA ignores a level list")
        << "KA" << protocol::brightValueList({999, 5})
        << QStringList{"BrightValue levels CH1=999 CH2=5  (ignored)"};
    QTest::newRow("KB ignores one byte")
        << "KB" << ch3 + protocol::brightValue(200, LevelWidth::OneByte)
        << QStringList{select, "BrightValue level=200 (1 byte)  (ignored)"};
    QTest::newRow("KC takes two bytes")
        << "KC" << ch3 + protocol::brightValue(500, LevelWidth::TwoBytes)
        << QStringList{select, "BrightValue level=500 (2 bytes)"};
    // KB rejects page 5 but still takes page 4 from the same datagram.
    QTest::newRow("no fifth page")
        << "KB" << protocol::pageSelect(5) + protocol::pageSelect(4)
        << QStringList{"PageSelect page=5  (ignored)", "PageSelect page=4"};
    QTest::newRow("garbage is no frame") << "KA" << QByteArray("zz")
                                         << QStringList{"error BadStart at 0 (found 0x7A), 2 "
                                                        "bytes dropped from 0"};
}

void tst_SimHeadless::marksWhatTheModelIgnores()
{
    // The window's log marks a frame the model did not take; a script reading the headless
    // output must be able to tell the same.
    QFETCH(QString, model);
    QFETCH(QByteArray, datagram);
    SimProcess simulator({QStringLiteral("--headless"), QStringLiteral("--model"), model,
                          QStringLiteral("--udp"),
                          QStringLiteral("%1:0").arg(QLatin1String(SimAddress))});
    QVERIFY2(simulator.waitReady(), qPrintable(simulator.news().join(u'\n')));
    // The address is escaped for the pattern, so its dots match only dots.
    const QRegularExpression listening(
        QStringLiteral("^kseries-sim: listening on UDP %1:(\\d+)$")
            .arg(QRegularExpression::escape(QLatin1String(SimAddress))));
    quint16 port = 0;
    // If several lines match, the last port wins; if none does, port stays 0 and the check below
    // fails.
    for (const QString &line : simulator.news()) {
        if (const auto match = listening.match(line); match.hasMatch())
            port = quint16(match.captured(1).toUInt());
    }
    QVERIFY2(port != 0, qPrintable(simulator.news().join(u'\n')));

    QUdpSocket sender;
    QVERIFY(sender.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    QCOMPARE(sender.writeDatagram(datagram, QHostAddress(QLatin1String(SimAddress)), port),
             qint64(datagram.size()));
    QFETCH(QStringList, expected);
    QCOMPARE(simulator.readLines(expected.size()), expected);
    QCOMPARE(simulator.rest(), QStringList());
}

void tst_SimHeadless::exitsWithReason_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("display");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("stdoutHas");
    QTest::addColumn<QString>("stderrHas");

    // An empty stdoutHas means standard output must be empty. An empty stderrHas matches any
    // stderr, since every string contains the empty string.
    QTest::newRow("help needs no display")
        << QStringList{"--help"} << false << 0 << "--tcp <host:port>"
        << "";
    QTest::newRow("unknown model") << QStringList{"--headless", "--model", "KZ"} << true << 2 << ""
                                   << "--model";
    QTest::newRow("window without a display") << QStringList{"--udp", "0"} << false << 2 << ""
                                              << "--headless";
    QTest::newRow("UDP port taken")
        << QStringList{"--headless", "--udp", "TAKEN"} << true << 1 << ""
        << "cannot listen on UDP 127.0.0.3:";
}

void tst_SimHeadless::exitsWithReason()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, display);
    QFETCH(QString, stdoutHas);
    QFETCH(QString, stderrHas);
    // Holds a free port on SimAddress without sharing it, and the TAKEN placeholder is replaced by
    // that port, so the simulator finds it occupied. Rows without TAKEN are left unchanged.
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress(QLatin1String(SimAddress)), 0,
                          QAbstractSocket::DontShareAddress));
    arguments.replaceInStrings(
        QStringLiteral("TAKEN"),
        QStringLiteral("%1:%2").arg(QLatin1String(SimAddress)).arg(squatter.localPort()));

    SimProcess simulator(arguments,
                         display ? QProcessEnvironment::systemEnvironment() : withoutDisplay());
    // Every row makes the simulator exit on its own, so the test waits for it to finish rather
    // than for waitReady.
    QVERIFY(simulator.waitFinished());
    QTEST(simulator.exitCode(), "exitCode");
    const QString out = simulator.rest(0).join(u'\n');
    const QString err = simulator.news().join(u'\n');
    if (stdoutHas.isEmpty())
        QCOMPARE(out, QString());
    else
        QVERIFY2(out.contains(stdoutHas), qPrintable(out));
    QVERIFY2(err.contains(stderrHas), qPrintable(err));
}

QTEST_MAIN(tst_SimHeadless)
#include "tst_simheadless.moc"
