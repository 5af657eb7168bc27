#include "chaserunner.h"
#include "cliprocess.h"
#include "mainwindowbench.h"
#include "scriptrecorder.h"
#include "seriallink.h"
#include "tform4.h"

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMap>
#include <QScrollBar>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// A script the window recorded, replayed by the real kseries-cli: the peer hears the same
// bytes, in the same order, as it heard from the window.
class tst_Replay : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void recordingReplaysByteExact_data();
    void recordingReplaysByteExact();
    void udpRecordingReplaysOverSerial();
};

namespace {

enum class Link
{
    Udp,
    Pty
};

constexpr int ReplayTimeoutMs = 60000;

// What a peer heard: each datagram by the loopback address that received it, or the
// serial byte stream.
struct Heard
{
    QMap<QString, QStringList> datagrams; // the hex of each datagram, in arrival order
    QByteArray serial;

    void take(const QVector<UdpReceiver::Datagram> &received)
    {
        for (const UdpReceiver::Datagram &datagram : received)
            datagrams[datagram.to].append(hexOf(datagram.data));
    }
    QByteArray stream(const QString &address) const
    {
        QByteArray bytes;
        for (const QString &hex : datagrams.value(address))
            bytes += QByteArray::fromHex(hex.toLatin1());
        return bytes;
    }
};

// Runs kseries-cli to its end, reading what arrives meanwhile with `listen` (which turns the
// event loop), so no buffer of the peer's fills while it runs.
CliResult replay(const QStringList &arguments, const std::function<void()> &listen,
                 const QString &workingDirectory = {})
{
    CliProcess cli(arguments, workingDirectory);
    const QDeadlineTimer deadline(ReplayTimeoutMs);
    while (cli.process().state() != QProcess::NotRunning && !deadline.hasExpired())
        listen();
    const CliResult result = cli.finish(1000);
    listen();
    return result;
}

// A byte stream in rows of 16, so a comparison names the first row that differs.
QStringList rowsOf(const QByteArray &bytes)
{
    QStringList rows;
    for (qsizetype at = 0; at < bytes.size(); at += 16)
        rows.append(hexOf(bytes.mid(at, 16)));
    return rows;
}

// Heard the same: the same datagrams at each address, the same serial stream.
void compareHeard(const Heard &actual, const Heard &expected)
{
    QCOMPARE(actual.datagrams.keys(), expected.datagrams.keys());
    for (const QString &address : expected.datagrams.keys())
        QCOMPARE(actual.datagrams.value(address), expected.datagrams.value(address));
    QCOMPARE(rowsOf(actual.serial), rowsOf(expected.serial));
}

QString failureText(const CliResult &result)
{
    return QStringLiteral("exit %1: %2").arg(result.exitCode).arg(result.err);
}

// The real main window on a link, recording to a script while a user goes through every
// kind of send it makes, and what it sent at its link meanwhile.
class RecordedTour
{
public:
    RecordedTour(Link link, const QStringList &targets)
        : link(link), targets(targets),
          bench(link == Link::Udp ? targets : QStringList{QStringLiteral("127.0.0.1")})
    {
    }
    ~RecordedTour()
    {
        bench.session().serial().close(); // before the pty goes
    }

    // Connects, records the tour, stops recording. Fails the test on the way when the
    // window does not do what the tour needs.
    void record();

    QStringList scriptLines() const;

    const Link link;
    const QStringList targets;
    QTemporaryDir dir;
    PtyPair pty; // the window's serial cable
    MainWindowBench bench;
    QString script;
    Heard sent; // what the window sent at its link

    // What reached the window's link since the last look.
    void collect(int timeoutMs = 20)
    {
        if (link == Link::Udp)
            sent.take(bench.receiver().drain(timeoutMs));
        else
            sent.serial += pty.drainMaster(timeoutMs);
    }

private:
    void selectTab(int index)
    {
        bench.find<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(index);
    }
    void click(const char *name) { bench.click(QLatin1String(name)); }
    void type(const char *box, const char *text)
    {
        bench.type(QLatin1String(box), QLatin1String(text));
    }
    void tick(std::initializer_list<const char *> boxes)
    {
        for (const char *box : boxes)
            click(box);
    }
    // Keys on a slider with the keyboard focus, as a user presses them.
    void keys(const char *slider, std::initializer_list<Qt::Key> pressed)
    {
        auto *bar = bench.find<QScrollBar>(QLatin1String(slider));
        bar->setFocus(Qt::TabFocusReason);
        QVERIFY2(QTest::qWaitFor([bar] { return bar->hasFocus(); }), slider);
        for (const Qt::Key key : pressed)
            QTest::keyClick(bar, key);
    }
    void tour();
};

void RecordedTour::record()
{
    QVERIFY(dir.isValid());
    QVERIFY(pty.isValid());
    bench.form().show();
    QVERIFY(QTest::qWaitForWindowActive(&bench.form()));
    if (link == Link::Udp)
        bench.connectUdp(targets);
    else
        bench.connectSerial(pty);
    script = dir.filePath(QStringLiteral("replay.txt"));
    bench.session().recorder().start(script, recordingHeader(bench.session(), script));
    QVERIFY(bench.session().recorder().isRecording());
    tour();
    bench.session().recorder().stop();
    collect(200);
    QVERIFY(bench.messages.errors.isEmpty());
    QVERIFY(bench.messages.messages.isEmpty());
    if (link == Link::Pty)
        QVERIFY(bench.receiver().drain(20).isEmpty());
}

void RecordedTour::tour()
{
    // KA: a row slider by keys, typed boxes (300 goes out as its low byte) through SEND, the
    // master moving the rows ticked for SEND, CH ON/OFF with lamps 1 and 8.
    selectTab(0);
    keys("ScrollBar3", {Qt::Key_Right, Qt::Key_Right, Qt::Key_End});
    type("Memo1", "300");
    type("Memo2", "7");
    tick({"CheckBox1", "CheckBox2"});
    click("Button8");
    keys("ScrollBar18", {Qt::Key_Up, Qt::Key_Up});
    click("Button4"); // ALL: every lamp unticked
    tick({"CheckBox9", "CheckBox16"});
    click("Button10");
    collect();

    // KB: a typed -1 goes out as FF FF, a level no command takes.
    selectTab(1);
    keys("ScrollBar22", {Qt::Key_Right, Qt::Key_End});
    type("Memo18", "-1");
    type("Memo23", "512");
    tick({"CheckBox34", "CheckBox38"});
    click("Button14");
    collect();

    // KC: the master over rows 1, 2 and 5 from its top, then SEND with row 4 typed as well,
    // CH ON/OFF with lamp 3 dark, COMFORM.
    selectTab(2);
    keys("ScrollBar17", {Qt::Key_Right, Qt::Key_End});
    tick({"CheckBox18", "CheckBox19", "CheckBox22"});
    keys("ScrollBar9", {Qt::Key_Home, Qt::Key_Down});
    type("Memo12", "250");
    tick({"CheckBox21"});
    click("Button9");
    click("Button12"); // ALL, the second press of the shared count: every lamp ticked
    tick({"CheckBox31"});
    click("Button13");
    click("Button7");
    collect();

    // A pause the script keeps as a wait, then the text level slider.
    QTest::qWait(2 * ScriptRecorder::ShortestWaitMs);
    keys("ScrollBar37", {Qt::Key_Right, Qt::Key_Right, Qt::Key_End});
    collect();

    // IP_Setup: the gateway read, then written with edited boxes; the server port and the
    // MAC address written; the MAC read, which goes out on serial (and TCP) only.
    TForm4 *ipSetup = bench.form().ipSetupWindow();
    QVERIFY(ipSetup);
    const auto ipClick = [ipSetup](const char *name) {
        clickControl(control<QWidget>(ipSetup, QLatin1String(name)));
    };
    const auto ipType = [ipSetup](const char *box, const char *text) {
        typeInto(control<QWidget>(ipSetup, QLatin1String(box)), QLatin1String(text));
    };
    ipClick("Button2");
    ipType("Edit5", "10");
    ipType("Edit6", "1");
    ipType("Edit7", "2");
    ipType("Edit8", "254");
    ipClick("Button9");
    ipType("Edit21", "60001");
    ipClick("Button13");
    ipType("Edit23", "0f");
    ipClick("Button14");
    ipClick("Button7");
    collect();

    // A blink of one cycle with short holds, run to its end.
    type("Memo41", "60");
    click("Button26");
    type("Memo40", "40");
    click("Button25");
    type("Memo39", "1");
    click("Button24");
    QTRY_COMPARE(bench.find<QLineEdit>(QStringLiteral("Memo44"))->text(), QStringLiteral("0"));
    collect();

    // A chase stopped while its first off pass runs: that pass goes on to its end, one whole
    // cycle in all.
    type("Memo43", "50");
    click("Button29");
    auto *chase = bench.form().findChild<ChaseRunner *>();
    QVERIFY(chase);
    QObject stopper;
    QObject::connect(chase, &ChaseRunner::passStarted, &stopper, [this, &stopper](bool on) {
        if (!on)
            QTimer::singleShot(0, &stopper, [this] { click("Button30"); });
    });
    click("Button28");
    QTRY_VERIFY(!chase->isRunning());
    collect();

    // KB-PAGE: pages 3 and 1 stored, page 2 edited but not stored, then "Data SEND" of three
    // pages of four channels, and one of no page at all.
    selectTab(3);
    const auto edit = [this](std::initializer_list<const char *> levels) {
        const char *boxes[] = {"Memo29", "Memo30", "Memo31", "Memo32"};
        int box = 0;
        for (const char *level : levels)
            type(boxes[box++], level);
    };
    click("RadioButton15");
    edit({"999", "256", "1", "42"});
    click("RadioButton13");
    edit({"5", "0", "600", "7"});
    click("RadioButton14");
    edit({"123", "321", "777", "888"});
    click("RadioButton11"); // CH4_Select
    type("Memo28", "3");
    click("Button21");
    type("Memo28", "0");
    click("Button21");
    collect();
}

QStringList RecordedTour::scriptLines() const
{
    QFile file(script);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

Q_DECLARE_METATYPE(Link)

void tst_Replay::recordingReplaysByteExact_data()
{
    QTest::addColumn<Link>("link");
    QTest::newRow("UDP to 127.0.0.2") << Link::Udp;
    QTest::newRow("serial pty") << Link::Pty;
}

// The script's header names the link and a command line that replays it there; its body
// is commands alone. Replayed to an equivalent peer, and by the header's own command line
// on the link it was recorded on, the script sends what the window sent.
void tst_Replay::recordingReplaysByteExact()
{
    QFETCH(Link, link);
    const QString target = QStringLiteral("127.0.0.2");
    RecordedTour tour(link, {target});
    tour.record();
    if (QTest::currentTestFailed())
        return;
    if (link == Link::Udp) {
        QCOMPARE(tour.sent.datagrams.keys(), QStringList{target});
        QVERIFY(!tour.sent.datagrams.value(target).isEmpty());
    } else {
        QVERIFY(!tour.sent.serial.isEmpty());
    }

    // The header: comments naming the link, and the replay command line.
    QStringList header;
    QStringList body;
    for (const QString &line : tour.scriptLines()) {
        if (line.startsWith(u'#'))
            header.append(line.mid(1).trimmed());
        else
            body.append(line);
    }
    const quint16 port = tour.bench.receiver().port();
    const QString linkLine =
        link == Link::Udp
            ? QStringLiteral("Recorded over UDP to %1, port %2.").arg(target).arg(port)
            : QStringLiteral("Recorded on the serial port %1, ").arg(tour.pty.slavePath());
    QVERIFY2(std::any_of(header.cbegin(), header.cend(),
                         [&](const QString &line) { return line.startsWith(linkLine); }),
             qPrintable(header.join(u'\n')));
    const qsizetype replayAt =
        header.indexOf(QStringLiteral("Replay it on the same link, from its folder:"));
    QVERIFY2(replayAt >= 0, qPrintable(header.join(u'\n')));
    const QString replayLine = header.value(replayAt + 1);
    QCOMPARE(replayLine,
             link == Link::Udp
                 ? QStringLiteral("kseries-cli --udp %1 --udp-port %2 --script replay.txt")
                       .arg(target)
                       .arg(port)
                 : QStringLiteral("kseries-cli --serial %1 --script replay.txt")
                       .arg(tour.pty.slavePath()));

    // The body: commands of kseries-cli, each kind the tour sends, and nothing of the link.
    const QSet<QString> linkOptions = {"--udp",  "--udp-port",  "--local-port", "--serial",
                                       "--baud", "--data-bits", "--parity",     "--stop-bits",
                                       "--flow", "--targets"};
    QSet<QString> commands;
    for (const QString &line : std::as_const(body)) {
        const QStringList words = line.split(u' ');
        commands.insert(words.first());
        for (const QString &word : words)
            QVERIFY2(!linkOptions.contains(word.section(u'=', 0, 0)), qPrintable(line));
        QVERIFY2(!line.contains(QLatin1String("127.0.0.")) &&
                     !line.contains(tour.pty.slavePath()) && !line.contains(tour.pty.devicePath()),
                 qPrintable(line));
    }
    QCOMPARE(commands, (QSet<QString>{"level", "send", "master", "onoff", "raw", "comform", "wait",
                                      "text-level", "ip", "blink", "chase", "pages"}));

    // Replayed to an equivalent peer.
    Heard heard;
    UdpReceiver peer({target});
    PtyPair peerPty;
    QVERIFY(peer.isValid() && peerPty.isValid());
    const QStringList linkArguments =
        link == Link::Udp
            ? QStringList{"--udp",        target, "--udp-port", QString::number(peer.port()),
                          "--local-port", "0"}
            : QStringList{"--serial", peerPty.slavePath()};
    CliResult result = replay(linkArguments + QStringList{"--script", tour.script}, [&] {
        if (link == Link::Udp)
            heard.take(peer.drain(20));
        else
            heard.serial += peerPty.drainMaster(20);
    });
    QVERIFY2(result.exitCode == 0, qPrintable(failureText(result)));
    compareHeard(heard, tour.sent);
    if (QTest::currentTestFailed())
        return;

    // The header's command line, run from the script's folder on the recorded link. The
    // window lets go of its serial port first. The local port is not part of the link; the
    // controllers' 50000 may be taken on this machine.
    QStringList words = QProcess::splitCommand(replayLine);
    QCOMPARE(words.value(0), QStringLiteral("kseries-cli"));
    words.removeFirst();
    if (link == Link::Udp) {
        words.prepend(QStringLiteral("0"));
        words.prepend(QStringLiteral("--local-port"));
    } else {
        tour.bench.click(QStringLiteral("Button2"));
        QVERIFY(!tour.bench.session().serial().isOpen());
    }
    Heard onLink;
    result = replay(
        words,
        [&] {
            if (link == Link::Udp)
                onLink.take(tour.bench.receiver().drain(20));
            else
                onLink.serial += tour.pty.drainMaster(20);
        },
        tour.dir.path());
    QVERIFY2(result.exitCode == 0, qPrintable(failureText(result)));
    compareHeard(onLink, tour.sent);
}

// Recorded over UDP to two targets, replayed over serial: the serial stream is what each
// target received, datagram after datagram.
void tst_Replay::udpRecordingReplaysOverSerial()
{
    const QStringList targets = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3")};
    RecordedTour tour(Link::Udp, targets);
    tour.record();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(tour.sent.datagrams.keys(), targets);
    QVERIFY(!tour.sent.stream(targets.first()).isEmpty());

    PtyPair peer;
    QVERIFY(peer.isValid());
    QByteArray serial;
    const CliResult result = replay(
        {QStringLiteral("--serial"), peer.slavePath(), QStringLiteral("--script"), tour.script},
        [&] { serial += peer.drainMaster(20); });
    QVERIFY2(result.exitCode == 0, qPrintable(failureText(result)));
    for (const QString &target : targets)
        QCOMPARE(rowsOf(serial), rowsOf(tour.sent.stream(target)));
}

QTEST_MAIN(tst_Replay)
#include "tst_replay.moc"
