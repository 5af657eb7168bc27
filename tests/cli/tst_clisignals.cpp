/*
 * Drives the kseries-cli binary, either as a child process or inside bash pipelines, and checks
 * three things: its exit status, its standard-error text and the datagrams a loopback sink caught.
 * Signal tests first wait for a set number of datagrams or for a blocking point, so the stop lands
 * mid-work, and each expects status 128 plus the signal number. Stream tests close, fill or never
 * read the CLI's standard streams, or feed it a device, then check the message it prints and how
 * much still went out. One temporary folder, checked in initTestCase, holds the target lists and
 * named pipes the rows create.
 */
#include "cliprocess.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Ctrl-C, SIGTERM and SIGHUP in the middle of kseries-cli's work, closed and full streams, and
// inputs that trickle or never end: what goes out, what is said, and the exit status.
class tst_CliSignals : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Rows that write a target list or a named pipe put it in m_dir, so an invalid temporary
    // folder fails the run here.
    void initTestCase() { QVERIFY(m_dir.isValid()); }
    void stopEndsTheWorkAsItsKindEnds_data();
    void stopEndsTheWorkAsItsKindEnds();
    void closedOrFullStreams_data();
    void closedOrFullStreams();
    void stopIsHeardWhileOutputIsNotRead();
    void listenEndsWhenItsOutputIsGone();
    void stopWhileAnInputIsAwaited_data();
    void stopWhileAnInputIsAwaited();
    void scriptFromPipeRunsEachLineAsItArrives();
    void stopBetweenScriptLinesNamesTheLineAwaited();
    void endlessInputIsRefused_data();
    void endlessInputIsRefused();

private:
    QTemporaryDir m_dir;
};

namespace {

// The datagram the blink rows expect last and exactly once, compared byte for byte with what the
// sink caught.
const QByteArray blinkEndSet = QByteArray::fromHex("010001200F04010001280004");

QByteArray chaseStep(int channel, bool on)
{
    // A copy of one fixed step with two bytes replaced: byte 4 becomes the channel's bit and byte
    // 10 its level. Channel 3, on, puts 0x04 at index 4 and 0xFF at index 10. Only channels 1 to 8
    // are asked for.
    QByteArray bytes = QByteArray::fromHex("010001200004010001280004");
    bytes[4] = char(1 << (channel - 1));
    bytes[10] = on ? char(0xFF) : char(0);
    return bytes;
}

// A script read from standard input, sent to 127.0.0.2 at the sink's port.
QStringList scriptFromInputTo(const LoopbackSink &sink, const QString &option)
{
    // The option (--json or --quiet) stands before --script, and "-" makes the script standard
    // input, which the tests write line by line.
    return {QStringLiteral("--udp"),        QStringLiteral("127.0.0.2"),
            QStringLiteral("--udp-port"),   QString::number(sink.port()),
            QStringLiteral("--local-port"), QStringLiteral("0"),
            option,                         QStringLiteral("--script"),
            QStringLiteral("-")};
}

enum class After
{
    BlinkEnd,     // the last datagram is the blink's end set
    ChaseOffPass, // the last eight are an off pass, channel 1 to 8
    Nothing,      // nothing is sent after the stop
};

} // namespace

// Registers After with the meta-type system so that QTest::addColumn<After> and QFETCH can carry
// it.
Q_DECLARE_METATYPE(After)

void tst_CliSignals::stopEndsTheWorkAsItsKindEnds_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("targets");
    QTest::addColumn<int>("signal");
    QTest::addColumn<int>("stopAfter"); // datagrams received before the signal
    QTest::addColumn<int>("total");     // what the whole run would send
    QTest::addColumn<After>("after");
    QTest::addColumn<QString>("said");

    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    // Both blink rows stop after three datagrams. The "*" in the said text is the cycle count
    // reached, which the pattern below matches as any digits.
    QTest::newRow("blink, SIGTERM")
        << QStringList{s("blink"), s("--hold1"), s("30"), s("--hold2"), s("30"), s("--repeat"),
                       s("1000")}
        << 1 << SIGTERM << 3 << 2001 << After::BlinkEnd
        << s("stopped by SIGTERM: blink: * of 1000 cycles run; the end set was sent");
    QTest::newRow("blink, SIGHUP: the terminal closed")
        << QStringList{s("blink"), s("--hold1"), s("30"), s("--hold2"), s("30"), s("--repeat"),
                       s("1000")}
        << 1 << SIGHUP << 3 << 2001 << After::BlinkEnd
        << s("stopped by SIGHUP: blink: * of 1000 cycles run; the end set was sent");
    QTest::newRow("chase, SIGINT during an on pass")
        << QStringList{s("chase"), s("--interval"), s("20"), s("--cycles"), s("1000")} << 1
        << SIGINT << 3 << 16000 << After::ChaseOffPass << s("stopped by SIGINT: chase: ");
    // The total grows with the fifty targets, so 200 datagrams arrive long before the whole run
    // could end.
    QTest::newRow("sweep, SIGINT")
        << QStringList{s("sweep"), s("--passes"), s("1000"), s("--channels"), s("1")} << 50
        << SIGINT << 200 << 256000 * 50 << After::Nothing
        << s("stopped by SIGINT: sweep: after ");
    // Stopped after 100 of its 3000 targets, comform must end between two targets, well short of
    // the total.
    QTest::newRow("comform to 3000 targets, SIGTERM between two of them")
        << QStringList{s("comform")} << 3000 << SIGTERM << 100 << 3000 << After::Nothing
        << s("stopped by SIGTERM: comform: after ");
}

void tst_CliSignals::stopEndsTheWorkAsItsKindEnds()
{
    QFETCH(QStringList, command);
    QFETCH(int, targets);
    QFETCH(int, signal);
    QFETCH(int, stopAfter);
    QFETCH(int, total);
    QFETCH(After, after);
    QFETCH(QString, said);

    LoopbackSink sink;
    QVERIFY(sink.isValid());
    // --local-port 0 leaves the CLI's own UDP port to the system, and writeTargets puts a list of
    // the row's count of addresses in m_dir.
    CliProcess cli(QStringList{QStringLiteral("--targets"), writeTargets(m_dir.path(), targets),
                               QStringLiteral("--udp-port"), QString::number(sink.port()),
                               QStringLiteral("--local-port"), QStringLiteral("0"),
                               QStringLiteral("--quiet")} +
                   command);
    // Blocks until at least stopAfter datagrams have arrived, so the signal comes while the work
    // is underway rather than before it starts.
    QVERIFY(sink.receive(stopAfter).size() >= stopAfter);
    cli.signal(signal);
    // The count at the moment of the signal, which is the base for the ChaseOffPass and Nothing
    // checks.
    const qsizetype atSignal = sink.received().size();
    const CliResult result = cli.finish();
    // Keeps collecting for 300 ms, so datagrams sent after the signal are counted too.
    const auto &got = sink.settle(300);

    // Follows the shell convention of 128 plus the signal number: SIGTERM (15) gives 143 and
    // SIGINT (2) gives 130.
    QCOMPARE(result.exitCode, 128 + signal);
    // "*" stands for a count that depends on when the signal came.
    const QRegularExpression pattern(
        QRegularExpression::escape(said).replace(QLatin1String("\\*"), QLatin1String("\\d+")));
    // escape turns '*' into '\*', which the replace makes '\d+'. So "blink: * of 1000" matches
    // "blink: 37 of 1000".
    QVERIFY2(pattern.match(result.err).hasMatch(), qPrintable(result.err));
    // Fewer than the total shows that the signal cut the run short.
    QVERIFY2(got.size() < total, qPrintable(QString::number(got.size())));
    switch (after) {
    case After::BlinkEnd:
        // The end set must be the last datagram, and the count below shows it was not also sent
        // earlier.
        QCOMPARE(got.last().data, blinkEndSet);
        // The end set once, and no step after it.
        QCOMPARE(std::count_if(got.cbegin(), got.cend(),
                               [](const auto &d) { return d.data == blinkEndSet; }),
                 1);
        break;
    case After::ChaseOffPass:
        // The eight must come after the signal, so the off pass is sent as part of the stop.
        QVERIFY(got.size() >= atSignal + 8);
        // The index size - 9 + channel walks the last eight datagrams, from size-8 for channel 1
        // to size-1 for channel 8, each expected to be that channel's off step in order.
        for (int channel = 1; channel <= 8; ++channel)
            QCOMPARE(got.at(got.size() - 9 + channel).data, chaseStep(channel, false));
        break;
    case After::Nothing:
        // At most the write in progress when the signal came, and what was already on the way.
        QVERIFY2(got.size() <= atSignal + 50, qPrintable(QStringLiteral("%1 at the signal, %2 in all")
                                                              .arg(atSignal)
                                                              .arg(got.size())));
        break;
    }
}

void tst_CliSignals::closedOrFullStreams_data()
{
    QTest::addColumn<QString>("shell"); // $0 is kseries-cli, $1 the sink's port
    QTest::addColumn<int>("datagrams");
    QTest::addColumn<QString>("said");
    // head exits after one line, so a later write to standard output fails. PIPESTATUS[0] gives
    // the CLI's status, not head's.
    QTest::newRow("closed pipe")
        << QStringLiteral("\"$0\" --udp 127.0.0.2 --udp-port \"$1\" --local-port 0 sweep "
                          "--channels 1 | head -1 >/dev/null; exit ${PIPESTATUS[0]}")
        << 256 << QStringLiteral("standard output: Broken pipe");
    // With --dry-run nothing reaches the sink, hence zero datagrams; /dev/full fails every write
    // with "No space left on device".
    QTest::newRow("full disk, dry run")
        << QStringLiteral("\"$0\" --udp 127.0.0.2 --udp-port \"$1\" --dry-run sweep --channels 1 "
                          ">/dev/full")
        << 0 << QStringLiteral("standard output: No space left on device");
    // A closed standard stream is not a descriptor for the next socket or pipe to take.
    QTest::newRow("closed standard output")
        << QStringLiteral("\"$0\" --udp 127.0.0.2 --udp-port \"$1\" --local-port 0 sweep "
                          "--channels 1 >&-")
        << 256 << QStringLiteral("standard output: Bad file descriptor");
    // "<&-" closes standard input before the CLI starts, so the script cannot be read and nothing
    // is sent.
    QTest::newRow("script from a closed standard input")
        << QStringLiteral("\"$0\" --udp 127.0.0.2 --udp-port \"$1\" --local-port 0 --script - "
                          "<&-")
        << 0 << QStringLiteral("-: Bad file descriptor");
}

void tst_CliSignals::closedOrFullStreams()
{
    QFETCH(QString, shell);
    QFETCH(int, datagrams);
    QFETCH(QString, said);
    LoopbackSink sink;
    QProcess bash;
    // bash -c takes the word after the script as $0 and the next as $1, which passes the CLI path
    // and the port without quoting them into the shell text.
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), shell,
                                        QStringLiteral(KSERIES_CLI_PATH),
                                        QString::number(sink.port())});
    QVERIFY(bash.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(bash.readAllStandardError());
    // Every row expects status 1 from the CLI itself, passed up by bash either as the last
    // command's status or through PIPESTATUS.
    QCOMPARE(bash.exitCode(), 1);
    QVERIFY2(err.contains(said), qPrintable(err));
    // Every frame went out, the printing stopped; or nothing could be read, so nothing went.
    QCOMPARE(sink.settle(datagrams ? 300 : 100).size(), datagrams);
}

void tst_CliSignals::stopIsHeardWhileOutputIsNotRead()
{
    // Standard output a pipe whose reader never reads: the writes block once it is full.
    const QString shell = QStringLiteral(
        "exec 3> >(exec sleep 30); reader=$!\n"
        "\"$0\" --udp 127.0.0.2 --dry-run sweep --passes 100000 --channels 1 >&3 & cli=$!\n"
        "exec 3>&-\n"
        "(sleep 10; kill -KILL $cli) 2>/dev/null & watchdog=$!\n"
        "sleep 0.5; kill -TERM $cli; wait $cli; status=$?\n"
        "kill $watchdog $reader; echo \"status $status\"");
    // The shell opens fd 3 to a process substitution that sleeps and never reads, and runs the CLI
    // in the background with its output there. It then drops its own fd 3 and starts a watchdog
    // that sends SIGKILL after 10 s. After 0.5 s it sends SIGTERM and echoes the CLI's status.
    QProcess bash;
    bash.start(QStringLiteral("bash"),
               {QStringLiteral("-c"), shell, QStringLiteral(KSERIES_CLI_PATH)});
    // The 20 s limit lies past the 10 s watchdog, so a CLI that ignores SIGTERM is killed and
    // shows a status other than 143 instead of timing out here.
    QVERIFY(bash.waitForFinished(20000));
    const QString err = QString::fromLocal8Bit(bash.readAllStandardError());
    QCOMPARE(QString::fromLocal8Bit(bash.readAllStandardOutput()).trimmed(),
             QStringLiteral("status 143"));
    QVERIFY2(err.contains(QLatin1String("stopped by SIGTERM: sweep: pass ")),
             qPrintable(err));
    // Besides the stop message, the CLI must report that its output stayed blocked beyond a grace
    // period after the signal.
    QVERIFY2(err.contains(QLatin1String("standard output: full, and not read within 1000 ms of "
                                        "the stop signal")),
             qPrintable(err));
}

void tst_CliSignals::listenEndsWhenItsOutputIsGone()
{
    // A port found free beforehand, so the controller socket knows where the CLI listens.
    const quint16 localPort = freeUdpPort();
    QVERIFY(localPort != 0);
    // The time limit only ends a listen that would otherwise run on.
    QProcess bash;
    // timeout passes on the CLI's own status when the CLI ends first. head -1 leaves after one
    // line, so the next write fails.
    bash.start(QStringLiteral("bash"),
               {QStringLiteral("-c"),
                QStringLiteral("timeout 8 \"$0\" --local-port \"$1\" listen | head -1 "
                               ">/dev/null; echo \"${PIPESTATUS[0]}\""),
                QStringLiteral(KSERIES_CLI_PATH), QString::number(localPort)});
    QVERIFY(bash.waitForStarted());
    QUdpSocket controller;
    // A datagram goes every 50 ms until bash ends. Early ones may arrive before the CLI has bound
    // the port, and one printed line is not enough, since only a write after head has gone fails.
    QVERIFY(QTest::qWaitFor(
        [&] {
            controller.writeDatagram(QByteArray::fromHex("0601"), QHostAddress::LocalHost,
                                     localPort);
            return bash.waitForFinished(50);
        },
        15000));
    const QString err = QString::fromLocal8Bit(bash.readAllStandardError());
    // 1 is the CLI's status; had the 8 s limit ended it, timeout would report 124.
    QCOMPARE(QString::fromLocal8Bit(bash.readAllStandardOutput()).trimmed(), QStringLiteral("1"));
    QVERIFY2(err.contains(QLatin1String("standard output: Broken pipe")), qPrintable(err));
}

void tst_CliSignals::stopWhileAnInputIsAwaited_data()
{
    QTest::addColumn<QStringList>("arguments"); // FIFO stands for the named pipe
    QTest::addColumn<bool>("writerOpen");       // else opening the pipe waits for a writer
    QTest::addColumn<int>("signal");
    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    QTest::newRow("--script, a named pipe nobody opens")
        << QStringList{s("--udp"), s("127.0.0.2"), s("--script"), s("FIFO")} << false << SIGTERM;
    QTest::newRow("--targets, a named pipe never written")
        << QStringList{s("--targets"), s("FIFO"), s("comform")} << true << SIGINT;
}

void tst_CliSignals::stopWhileAnInputIsAwaited()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, writerOpen);
    QFETCH(int, signal);
    // The name carries writerOpen, so the two rows' pipes in the shared folder differ as input0
    // and input1.
    const QString fifo = m_dir.filePath(QStringLiteral("input%1").arg(writerOpen));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Read and write: holds a writer without waiting for a reader.
    const int writer = writerOpen ? ::open(QFile::encodeName(fifo).constData(), O_RDWR) : -1;
    LoopbackSink sink;
    arguments.replaceInStrings(QStringLiteral("FIFO"), fifo);
    CliProcess cli(QStringList{QStringLiteral("--udp-port"), QString::number(sink.port()),
                               QStringLiteral("--local-port"), QStringLiteral("0")} +
                   arguments);
    // Until it waits in the pipe's open or read.
    const QString wchan = QStringLiteral("/proc/%1/wchan").arg(cli.process().processId());
    // Polls the child's kernel wait channel until it names a wait in the pipe's open or read, so
    // the signal reaches a CLI blocked there rather than one still starting.
    QVERIFY(QTest::qWaitFor(
        [&] {
            QFile file(wchan);
            const QByteArray in = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return in.contains("partner") || in.contains("pipe_read");
        },
        10000));
    cli.signal(signal);
    const CliResult result = cli.finish();
    // The writer end stays open until the CLI has ended, so its read keeps waiting instead of
    // seeing end of file.
    if (writer >= 0)
        ::close(writer);
    QCOMPARE(result.exitCode, 128 + signal);
    // Only SIGINT and SIGTERM are named, the two signals the rows use.
    QVERIFY2(result.err.contains(QStringLiteral("stopped by %1 before anything was sent")
                                     .arg(QLatin1String(signal == SIGINT ? "SIGINT" : "SIGTERM"))),
             qPrintable(result.err));
    // Nothing may be sent when the input never came.
    QCOMPARE(sink.settle(100).size(), 0);
}

void tst_CliSignals::scriptFromPipeRunsEachLineAsItArrives()
{
    LoopbackSink sink;
    CliProcess cli(scriptFromInputTo(sink, QStringLiteral("--json")));
    cli.process().write("comform\n");
    QVERIFY(cli.process().waitForBytesWritten(5000));
    // The first line goes out while the input is still open, and its result can be read.
    QCOMPARE(sink.receive(1).size(), 1);
    // The result line is awaited while standard input is still open, which shows that each line is
    // reported before the input ends.
    QVERIFY(QTest::qWaitFor([&] { return cli.process().canReadLine(); }, 5000));
    const QByteArray first = cli.process().readLine();
    QVERIFY2(first.contains("\"event\":\"sent\"") && first.contains("\"line\":1"), first.constData());
    cli.process().write("onoff 1\n");
    QVERIFY(cli.process().waitForBytesWritten(5000));
    QCOMPARE(sink.receive(2).size(), 2);
    // Closing standard input ends the script, after which the CLI must exit with status 0.
    cli.process().closeWriteChannel();
    const CliResult result = cli.finish();
    QCOMPARE(result.exitCode, 0);
    // The second datagram is compared to the fixed bytes expected for "onoff 1".
    QCOMPARE(sink.received().at(1).data, QByteArray::fromHex("010001340104"));
}

void tst_CliSignals::stopBetweenScriptLinesNamesTheLineAwaited()
{
    LoopbackSink sink;
    CliProcess cli(scriptFromInputTo(sink, QStringLiteral("--quiet")));
    cli.process().write("comform\n# then the pipe stays open\n");
    QVERIFY(cli.process().waitForBytesWritten(5000));
    QCOMPARE(sink.receive(1).size(), 1);
    QTest::qWait(100); // the comment is read too
    cli.signal(SIGTERM);
    const CliResult result = cli.finish();
    QCOMPARE(result.exitCode, 128 + SIGTERM);
    // The finished comform is not what the signal stopped.
    QCOMPARE(result.err.trimmed(),
             QStringLiteral("kseries-cli: stopped by SIGTERM: -: waiting for line 3"));
    // Only comform's datagram is expected, since the comment line sends nothing.
    QCOMPARE(sink.settle(100).size(), 1);
}

void tst_CliSignals::endlessInputIsRefused_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("stdinFromZero");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    QTest::newRow("--targets a device")
        << QStringList{s("--targets"), s("/dev/zero"), s("comform")} << false << 2
        << s("--targets: /dev/zero: not a regular file or a pipe");
    QTest::newRow("--script a device")
        << QStringList{s("--udp"), s("127.0.0.2"), s("--script"), s("/dev/zero")} << false << 2
        << s("--script: /dev/zero: not a regular file or a pipe");
    QTest::newRow("--script - fed without end")
        << QStringList{s("--udp"), s("127.0.0.2"), s("--script"), s("-")} << true << 1
        << s("-:1: the line is longer than 1048576 bytes");
}

void tst_CliSignals::endlessInputIsRefused()
{
    QFETCH(QStringList, options);
    QFETCH(bool, stdinFromZero);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    LoopbackSink sink;
    QProcess cli;
    if (stdinFromZero)
        cli.setStandardInputFile(QStringLiteral("/dev/zero"));
    cli.start(QStringLiteral(KSERIES_CLI_PATH),
              QStringList{QStringLiteral("--udp-port"), QString::number(sink.port()),
                          QStringLiteral("--local-port"), QStringLiteral("0")} +
                  options);
    // The 20 s limit bounds the endless-input row in case the line limit is never reached.
    QVERIFY(cli.waitForFinished(20000));
    const QString err = QString::fromLocal8Bit(cli.readAllStandardError());
    QCOMPARE(cli.exitCode(), exitCode);
    QVERIFY2(err.contains(said), qPrintable(err));
    QCOMPARE(sink.settle(100).size(), 0);
}

QTEST_MAIN(tst_CliSignals)
#include "tst_clisignals.moc"
