/*
 * Drives kseries-cli as a separate process against a headless kseries-sim and checks what comes
 * out of both sides: the lines the simulator's decoder prints, the program's standard output and
 * error, and its exit code. Most tests build a SimBench, add its link arguments to a command, run
 * the program through runCli, and then require the exact decoded lines and nothing more. Data
 * functions build one row per entry of Wires through wireRow, so a row is tried on the serial pty
 * and over UDP alike. initTestCase writes the page stores that the pages rows read, so it has to
 * run before them.
 */
#include "cliprocess.h"
#include "e2erig.h"
#include "udpreceiver.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>

#include <csignal>

// kseries-cli as a script runs it, against kseries-sim --headless: what the simulator's
// decoder prints for each frame that arrives, and what the program prints and returns.
class tst_Cli : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void commandsArriveExactly_data();
    void commandsArriveExactly();
    void scriptStopsAtFirstBadLine_data();
    void scriptStopsAtFirstBadLine();
    void badInputSendsNothing_data();
    void badInputSendsNothing();
    void dryRunSendsNothing();
    void scriptLinesAreChecked_data();
    void scriptLinesAreChecked();
    void dryRunPrintsThePlan_data();
    void dryRunPrintsThePlan();
    void levelReachesEachTargetOnce();
    void listenPrintsAndEndsOnSigterm();
    void helpAndHints_data();
    void helpAndHints();

private:
    // Holds pages.ini, high.ini and the script file of the whole run; QTemporaryDir removes the
    // directory when the test object is destroyed.
    QTemporaryDir m_dir;
    // Full path of pages.ini, set in initTestCase and used by the pages rows of two data
    // functions.
    QString m_pageStore;
};

namespace {

// Any 127.x address is loopback on Linux, so the simulator can bind here while the receiver holds
// the same port on 127.0.0.1.
constexpr const char *SimAddress = "127.0.0.2";

// The simulator on SimAddress at the receiver's port and on a pty of its own; the receiver
// on 127.0.0.1 stands for every other address and must hear nothing.
struct SimBench
{
    // The --udp argument reads receiver.port(), which works only because receiver is declared
    // before simulator and so is built first.
    SimBench()
        : simulator({QStringLiteral("--headless"), QStringLiteral("--model"), QStringLiteral("KC"),
                     QStringLiteral("--udp"),
                     QStringLiteral("%1:%2").arg(QLatin1String(SimAddress)).arg(receiver.port()),
                     QStringLiteral("--pty")})
    {
    }

    // Both must hold; callers print the simulator's news() when this fails, so a bench that never
    // came up explains itself.
    bool ready() { return receiver.isValid() && simulator.waitReady(); }

    QStringList linkArguments(Wire wire)
    {
        // Over the pty the program talks to the simulator's own terminal, and the UDP path is not
        // used at all.
        if (wire == Wire::Pty)
            return {QStringLiteral("--serial"), simulator.ptyPath()};
        // The target port is the receiver's port, so a datagram sent to any address other than
        // SimAddress lands in the receiver, and tests require it to stay empty; --local-port 0
        // leaves the choice of source port to the system.
        return {QStringLiteral("--udp"),        QLatin1String(SimAddress),
                QStringLiteral("--udp-port"),   QString::number(receiver.port()),
                QStringLiteral("--local-port"), QStringLiteral("0")};
    }

    UdpReceiver receiver;
    SimProcess simulator;
};

// The simulators here are KB/KC controllers: a one-byte level (a KA's) is marked as one
// they do not take, which shows it arrived as sent.
QStringList pair(const QString &select, const QString &level)
{
    // For example, "level=200 (1 byte)" gets "  (ignored)" appended, while "level=999 (2 bytes)"
    // is left as it is.
    const QString mark = level.endsWith(QLatin1String("(1 byte)")) ? QStringLiteral("  (ignored)")
                                                                   : QString();
    return {QStringLiteral("ChannelSelect ") + select,
            QStringLiteral("BrightValue ") + level + mark};
}

// Expected decoder lines for one chase pass: channels 1 to 8 in turn, with mask 1 << (channel - 1)
// in two upper-case hex digits (channel 5 gives 0x10, channel 8 gives 0x80), each set to 255 or 0,
// which makes 16 lines.
QStringList chasePass(bool on)
{
    QStringList lines;
    for (int channel = 1; channel <= 8; ++channel)
        lines += pair(
            QStringLiteral("mask=0x%1 (CH%2)")
                .arg(
                    QStringLiteral("%1").arg(1 << (channel - 1), 2, 16, QLatin1Char('0')).toUpper())
                .arg(channel),
            on ? QStringLiteral("level=255 (1 byte)") : QStringLiteral("level=0 (1 byte)"));
    return lines;
}

// One sweep pass on channels 1 and 2 (mask 0x03), with levels 0 through 255 in order: 256 pairs,
// 512 lines.
QStringList sweepPass()
{
    QStringList lines;
    for (int level = 0; level <= 255; ++level)
        lines += pair(QStringLiteral("mask=0x03 (CH1 CH2)"),
                      QStringLiteral("level=%1 (1 byte)").arg(level));
    return lines;
}

} // namespace

// Runs once before every test, and the pages rows depend on the files it writes.
void tst_Cli::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // pages.ini mixes CRLF endings, a comment, an upper-case [PAGE1] and a lower-case [page2] with
    // a spaced key, levels of 999 and 256, and a non-integer CH5, so the rows show which of these
    // the reader accepts.
    m_pageStore = m_dir.filePath(QStringLiteral("pages.ini"));
    QFile store(m_pageStore);
    QVERIFY(store.open(QIODevice::WriteOnly));
    store.write("; bench pages\r\n[PAGE1]\r\nCH1=999\r\nCH2=0\r\nCH3=256\r\nCH4=5\r\nCH5=x\r\n"
                "[page2]\r\nch1 = 1\r\n");
    // In high.ini, page 1 stays within 0-999 and only PAGE2 CH3=1000 is out of range, so the error
    // has to name page 2.
    QFile high(m_dir.filePath(QStringLiteral("high.ini")));
    QVERIFY(high.open(QIODevice::WriteOnly));
    high.write("[PAGE1]\nCH1=999\n[PAGE2]\nCH3=1000\n");
}

void tst_Cli::commandsArriveExactly_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("received");

    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    // Each row exists once per wire, with the same command and the same expected lines.
    for (Wire wire : Wires) {
        wireRow("comform", wire) << QStringList{s("comform")}
                                 << QStringList{s("ComForm data=0x04")};
        // Channel 3 gives mask 1 << 2 = 0x04. The KA level of 200 goes out as one byte, which the
        // KC simulator marks as ignored.
        wireRow("level KA", wire) << QStringList{s("level"), s("--model"), s("KA"), s("3"),
                                                 s("200")}
                                  << pair(s("mask=0x04 (CH3)"), s("level=200 (1 byte)"));
        // A model given as "kc" is still taken. Channel 8 gives mask 0x80, and 999 needs two
        // bytes.
        wireRow("level KC, model in lower case", wire)
            << QStringList{s("level"), s("--model"), s("kc"), s("8"), s("999")}
            << pair(s("mask=0x80 (CH8)"), s("level=999 (2 bytes)"));
        // The pairs are given as 4 then 2 but must arrive as channel 2 first and then channel 4.
        wireRow("send, in channel order", wire)
            << QStringList{s("send"), s("--model"), s("KB"), s("4=123"), s("2=5")}
            << pair(s("mask=0x02 (CH2)"), s("level=5 (2 bytes)")) +
                   pair(s("mask=0x08 (CH4)"), s("level=123 (2 bytes)"));
        // Channels 1, 2 and 5 set bits 0, 1 and 4: 0x01 + 0x02 + 0x10 = 0x13, which goes out as
        // one select and one level for all three.
        wireRow("master", wire) << QStringList{s("master"),     s("--model"), s("KA"),
                                               s("--channels"), s("1,2,5"),   s("77")}
                                << pair(s("mask=0x13 (CH1 CH2 CH5)"), s("level=77 (1 byte)"));
        // The bits for channels 1, 2 and 8 give 0x01 + 0x02 + 0x80 = 0x83; "none" gives a mask of
        // 0.
        wireRow("onoff", wire) << QStringList{s("onoff"), s("1,2,8")}
                               << QStringList{s("OnOffSelect mask=0x83 (CH1 CH2 CH8)")};
        wireRow("onoff none", wire)
            << QStringList{s("onoff"), s("none")} << QStringList{s("OnOffSelect mask=0x00 (none)")};
        // Page 1 keeps 999 and 256 as written, and page 2 has only ch1 = 1, so CH2 to CH4 come out
        // as 0. With group 4 the bad CH5 does not stop the send.
        wireRow("pages, group 4", wire)
            << QStringList{s("pages"), m_pageStore, s("--max-page"), s("2"), s("--group"), s("4")}
            << QStringList{
                   s("PageCount pages=2"), s("PageOn data=0x01"),
                   s("PageSelect page=1"), s("BrightValue levels CH1=999 CH2=0 CH3=256 CH4=5"),
                   s("PageSelect page=2"), s("BrightValue levels CH1=1 CH2=0 CH3=0 CH4=0")};
        // With --max-page 0, only the page count and PageOn are sent, and no page follows.
        wireRow("pages, none", wire)
            << QStringList{s("pages"), m_pageStore, s("--max-page"), s("0")}
            << QStringList{s("PageCount pages=0"), s("PageOn data=0x01")};
        // Parameter names match in any letter case: gateway_address here, Client_IP_Address and
        // MAC_ADDRESS below.
        wireRow("ip read", wire) << QStringList{s("ip"), s("read"), s("gateway_address")}
                                 << QStringList{s("ParamSelect index=1 (Gateway)"),
                                                s("ParamData read length=4")};
        // Each octet becomes one byte: 192 = C0, 168 = A8, 0 = 00, 230 = E6.
        wireRow("ip write address", wire)
            << QStringList{s("ip"), s("write"), s("Client_IP_Address"), s("192.168.0.230")}
            << QStringList{s("ParamSelect index=0 (Client IP)"),
                           s("ParamData write value=C0 A8 00 E6")};
        // 50000 is 0xC350, so the port goes out as C3 50, high byte first.
        wireRow("ip write port", wire)
            << QStringList{s("ip"), s("write"), s("Server_Port_Number"), s("50000")}
            << QStringList{s("ParamSelect index=5 (Server Port)"),
                           s("ParamData write value=C3 50")};
        // A MAC in mixed case is accepted, and its six bytes are decoded in upper case.
        wireRow("ip write MAC", wire)
            << QStringList{s("ip"), s("write"), s("MAC_ADDRESS"), s("aa:BB:cc:DD:ee:0F")}
            << QStringList{s("ParamSelect index=6 (MAC)"),
                           s("ParamData write value=AA BB CC DD EE 0F")};
        // The MAC read goes to the serial port only, as the window's.
        wireRow("ip read MAC", wire)
            << QStringList{s("ip"), s("read"), s("Mac_Address")}
            << (wire == Wire::Pty
                    ? QStringList{s("ParamSelect index=6 (MAC)"), s("ParamData read length=4 data=00")}
                    : QStringList{});
        // text-level is the one command here whose value goes above 999.
        wireRow("text-level", wire)
            << QStringList{s("text-level"), s("4095")} << QStringList{s("TextLevel value=4095")};
        // With hold times of 1 and one repeat, CH1/CH3 (0x05) and CH2/CH4 (0x0A) swap between 255
        // and 0, and then all four (0x0F) end at 0.
        wireRow("blink", wire) << QStringList{s("blink"), s("--hold1"),  s("1"), s("--hold2"),
                                              s("1"),     s("--repeat"), s("1")}
                               << pair(s("mask=0x05 (CH1 CH3)"), s("level=255 (1 byte)")) +
                                      pair(s("mask=0x0A (CH2 CH4)"), s("level=0 (1 byte)")) +
                                      pair(s("mask=0x05 (CH1 CH3)"), s("level=0 (1 byte)")) +
                                      pair(s("mask=0x0A (CH2 CH4)"), s("level=255 (1 byte)")) +
                                      pair(s("mask=0x0F (CH1 CH2 CH3 CH4)"), s("level=0 (1 byte)"));
        // A single cycle turns each channel on in turn and then each channel off in turn.
        wireRow("chase", wire) << QStringList{s("chase"), s("--interval"), s("1"), s("--cycles"),
                                              s("1")}
                               << chasePass(true) + chasePass(false);
        wireRow("sweep", wire) << QStringList{s("sweep"), s("--passes"), s("1"), s("--channels"),
                                              s("1,2")}
                               << sweepPass();
        // The two hex arguments are joined into one frame, which the decoder reads as one
        // ChannelSelect of mask 0x05.
        wireRow("raw", wire) << QStringList{s("raw"), s("0100012005"), s("04")}
                             << QStringList{s("ChannelSelect mask=0x05 (CH1 CH3)")};
    }
}

void tst_Cli::commandsArriveExactly()
{
    QFETCH(Wire, wire);
    QFETCH(QStringList, command);
    QFETCH(QStringList, received);
    SimBench bench;
    // On failure the simulator's news is printed, so a start-up problem is visible in the log.
    QVERIFY2(bench.ready(), qPrintable(bench.simulator.news().join(u'\n')));

    const CliResult run = runCli(bench.linkArguments(wire) + command);
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Exactly as many lines as the row expects are read, and rest() must then be empty, so an
    // extra or repeated frame fails the row.
    QCOMPARE(bench.simulator.readLines(int(received.size()), 10000), received);
    QCOMPARE(bench.simulator.rest(), QStringList());
    QCOMPARE(bench.receiver.drain(300).size(), 0);
}

void tst_Cli::scriptStopsAtFirstBadLine_data()
{
    QTest::addColumn<Wire>("wire");
    QTest::addColumn<bool>("fromStdin");
    // The same script is fed from a file and from standard input on each wire.
    for (Wire wire : Wires) {
        wireRow("file", wire) << false;
        wireRow("standard input", wire) << true;
    }
}

void tst_Cli::scriptStopsAtFirstBadLine()
{
    QFETCH(Wire, wire);
    QFETCH(bool, fromStdin);
    SimBench bench;
    QVERIFY2(bench.ready(), qPrintable(bench.simulator.news().join(u'\n')));

    // The comment and blank lines count toward the line number, so the bad channel sits on the
    // sixth line. The comform after it must never be sent.
    const QByteArray script = "# set up\n"
                              "level --model KA 1 10\n"
                              "\n"
                              "wait 5\n"
                              "onoff 1,2\n"
                              "level --model KA 9 10\n" // line 6: no channel 9
                              "comform\n";
    // "-" makes the program read the script from standard input, and the name also prefixes the
    // error message.
    QString scriptName = QStringLiteral("-");
    if (!fromStdin) {
        scriptName = m_dir.filePath(QStringLiteral("line.txt"));
        QFile file(scriptName);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script);
    }
    // Bytes go to the program's standard input only in the stdin row; the file row passes an empty
    // array.
    const CliResult run =
        runCli(bench.linkArguments(wire) + QStringList{QStringLiteral("--script"), scriptName},
               fromStdin ? script : QByteArray());
    // An error inside a script exits with 1, while the same kind of error on the command line
    // exits with 2 in badInputSendsNothing.
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.err.trimmed(), scriptName + QStringLiteral(":6: CH: 9 is out of range (1-8)"));
    const QStringList sent =
        pair(QStringLiteral("mask=0x01 (CH1)"), QStringLiteral("level=10 (1 byte)")) +
        QStringList{QStringLiteral("OnOffSelect mask=0x03 (CH1 CH2)")};
    // The level pair and the onoff give three decoded lines, and the wait produces none.
    QCOMPARE(bench.simulator.readLines(3), sent);
    QCOMPARE(bench.simulator.rest(), QStringList());
    // One TX log line is printed per frame: level 10 is 0x0A, and channels 1 and 2 give mask 0x03.
    QCOMPARE(run.out, (QStringList{QStringLiteral("CH Select    : 01 00 01 20 01 04"),
                                   QStringLiteral("Bright Value : 01 00 01 28 0A 04"),
                                   QStringLiteral("ON/OFF Select : 01 00 01 34 03 04")}));
}

void tst_Cli::badInputSendsNothing_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    // Every row expects exit code 2, and message only has to appear somewhere in standard error.
    QTest::newRow("KA level above 255")
        << QStringList{s("level"), s("--model"), s("KA"), s("1"), s("256")} << 2
        << s("LEVEL: 256 is out of range (0-255)");
    QTest::newRow("no model") << QStringList{s("level"), s("1"), s("2")} << 2
                              << s("--model is missing");
    QTest::newRow("one bad pair of several")
        << QStringList{s("send"), s("--model"), s("KB"), s("1=5"), s("2=x")} << 2
        << s("LEVEL: 'x' is not an integer");
    QTest::newRow("channel twice")
        << QStringList{s("onoff"), s("1,2,1")} << 2 << s("LIST: channel 1 is named twice");
    QTest::newRow("odd hex") << QStringList{s("raw"), s("01"), s("0G")} << 2
                             << s("HEX: '0G' is not hex pairs");
    QTest::newRow("short address")
        << QStringList{s("ip"), s("write"), s("Gateway_Address"), s("1.2.3")} << 2
        << s("VALUE: '1.2.3' is not four numbers");
    QTest::newRow("unknown parameter") << QStringList{s("ip"), s("read"), s("Gateway")} << 2
                                       << s("PARAM: 'Gateway' is not one of");
    // The message gives the range as 0-4.
    QTest::newRow("page beyond the store")
        << QStringList{s("pages"), m_pageStore, s("--max-page"), s("5")} << 2
        << s("--max-page: 5 is out of range (0-4)");
    QTest::newRow("bad level in a page, found before the first frame")
        << QStringList{s("pages"), m_pageStore, s("--max-page"), s("1")} << 2
        << s("[PAGE1] CH5: 'x' is not an integer");
    QTest::newRow("bad target") << QStringList{s("--udp"), s("127.1"), s("comform")} << 2
                                << s("--udp: '127.1' is not a dotted IPv4 address");
    QTest::newRow("unknown command") << QStringList{s("dim")} << 2 << s("'dim' is not a command");
    // A negative number is an argument, not an option.
    QTest::newRow("negative level")
        << QStringList{s("level"), s("--model"), s("KA"), s("1"), s("-1")} << 2
        << s("LEVEL: -1 is out of range (0-255)");
    QTest::newRow("negative wait") << QStringList{s("wait"), s("-1")} << 2
                                   << s("MS: -1 is out of range (0-3600000)");
    QTest::newRow("negative port")
        << QStringList{s("ip"), s("write"), s("Server_Port_Number"), s("-1")} << 2
        << s("VALUE (Server_Port_Number): -1 is out of range (0-65535)");
    QTest::newRow("not an integer")
        << QStringList{s("level"), s("--model"), s("KA"), s("1"), s("1e9")} << 2
        << s("LEVEL: '1e9' is not an integer");
    // The message names the store file and the section, and page 1 is loaded without complaint
    // before page 2 fails.
    QTest::newRow("page level above 999")
        << QStringList{s("pages"), m_dir.filePath(s("high.ini")), s("--max-page"), s("2")} << 2
        << s("high.ini [PAGE2] CH3: 1000 is out of range (0-999)");
    QTest::newRow("pages from a device")
        << QStringList{s("pages"), s("/dev/zero"), s("--max-page"), s("1")} << 2
        << s("FILE: /dev/zero: not a regular file");
    // A file that opens but cannot be read, even by root: not a store of zero levels.
    QTest::newRow("pages from a file that cannot be read")
        << QStringList{s("pages"), s("/proc/self/mem"), s("--max-page"), s("1")} << 2
        << s("FILE: /proc/self/mem: Input/output error");
    // Both options read standard input, so the program refuses the pair instead of letting one of
    // them take what the other expects.
    QTest::newRow("targets and script both from standard input")
        << QStringList{s("--targets"), s("-"), s("--script"), s("-")} << 2
        << s("--targets - and --script - cannot both read standard input");
    // The port path does not exist, so the message shows that the stop bits are checked before any
    // open is tried.
    QTest::newRow("1.5 stop bits, refused before the port is tried")
        << QStringList{s("--serial"), s("/nonexistent"), s("--stop-bits"), s("1.5"),
                       s("comform")}
        << 2 << s("--stop-bits: 1.5 stop bits are not supported");
}

void tst_Cli::badInputSendsNothing()
{
    QFETCH(QStringList, command);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    SimBench bench;
    QVERIFY2(bench.ready(), qPrintable(bench.simulator.news().join(u'\n')));

    // Only UDP is used here, because these commands are meant to fail before anything is sent on
    // any link.
    const CliResult run = runCli(bench.linkArguments(Wire::Udp) + command);
    QCOMPARE(run.exitCode, exitCode);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    // A refused command prints no TX log line at all.
    QCOMPARE(run.out, QStringList());
    // rest(300) gives the simulator time to print anything that might still arrive; it must print
    // nothing.
    QCOMPARE(bench.simulator.rest(300), QStringList());
}

void tst_Cli::dryRunSendsNothing()
{
    SimBench bench;
    QVERIFY2(bench.ready(), qPrintable(bench.simulator.news().join(u'\n')));
    const QString pty = bench.simulator.ptyPath();

    // The pty is given with --serial next to the UDP link, so one run has two links.
    const CliResult run = runCli(
        bench.linkArguments(Wire::Udp) +
        QStringList{QStringLiteral("--serial"), pty, QStringLiteral("--dry-run"),
                    QStringLiteral("master"), QStringLiteral("--model"), QStringLiteral("KB"),
                    QStringLiteral("--channels"), QStringLiteral("8"), QStringLiteral("999")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // Both links, as the master slider: the serial port, then the target.
    const QString where =
        QStringLiteral("udp %1:%2 : ").arg(QLatin1String(SimAddress)).arg(bench.receiver.port());
    // 999 is 0x03E7 and appears as E7 03. Channel 8 is mask 0x80. The serial link prints each
    // frame on its own line, while the UDP target prints both frames joined on one line.
    QCOMPARE(run.out,
             (QStringList{QStringLiteral("serial %1 : 01 00 01 20 80 04").arg(pty),
                          QStringLiteral("serial %1 : 01 00 02 28 E7 03 04").arg(pty),
                          where + QStringLiteral("01 00 01 20 80 04 01 00 02 28 E7 03 04")}));
    // Neither link delivers anything in a dry run.
    QCOMPARE(bench.simulator.rest(300), QStringList());
}

void tst_Cli::scriptLinesAreChecked_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");
    QTest::newRow("a NUL byte, shown escaped")
        << QByteArray("level --model KA 1 \0x\n", 22) << 1
        << QStringLiteral("-:1: LEVEL: '\\x00x' is not an integer");
    // 21845 * 2 hex characters make 21845 bytes, which one datagram still holds, so the line is
    // taken with exit code 0.
    QTest::newRow("21845 hex pairs run on: taken")
        << "raw " + QByteArray(21845 * 2, '1') + '\n' << 0 << QString();
    // 65508 bytes are one more than 65507, the largest UDP payload over IPv4 (65535 minus the
    // 20-byte IP and 8-byte UDP headers).
    QTest::newRow("more than one datagram holds")
        << "raw " + QByteArray(65508 * 2, '1') + '\n' << 1
        << QStringLiteral("-:1: HEX: more than 65507 bytes do not fit in one datagram");
}

void tst_Cli::scriptLinesAreChecked()
{
    QFETCH(QByteArray, script);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    // A dry run checks as a real send does.
    const CliResult run = runCli({QStringLiteral("--udp"), QStringLiteral("127.0.0.2"),
                                  QStringLiteral("--dry-run"), QStringLiteral("--quiet"),
                                  QStringLiteral("--script"), QStringLiteral("-")},
                                 script);
    QCOMPARE(run.exitCode, exitCode);
    // On success standard error must be empty after trimming.
    QCOMPARE(run.err.trimmed(), said);
}

void tst_Cli::dryRunPrintsThePlan_data()
{
    QTest::addColumn<QStringList>("command");
    QTest::addColumn<QStringList>("plan");
    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    // The address as the system takes it; the waits printed, not slept.
    QTest::newRow("blink, a leading zero")
        << QStringList{s("--udp"), s("127.0.0.010"), s("--dry-run"), s("blink"), s("--repeat"),
                       s("1"), s("--hold1"), s("300000"), s("--hold2"), s("200000")}
        << QStringList{s("wait 200000 ms"),
                       s("udp 127.0.0.10:50000 : 01 00 01 20 05 04 01 00 01 28 FF 04 01 00 01 20 0A 04 01 00 01 28 00 04"),
                       s("wait 300000 ms"),
                       s("udp 127.0.0.10:50000 : 01 00 01 20 05 04 01 00 01 28 00 04 01 00 01 20 0A 04 01 00 01 28 FF 04"),
                       s("wait 200000 ms"),
                       s("udp 127.0.0.10:50000 : 01 00 01 20 0F 04 01 00 01 28 00 04")};
    // Starting at 254, a sweep sends only 254 (FE) and 255 (FF), with channels 1 and 3 as mask
    // 0x05.
    QTest::newRow("sweep from a level")
        << QStringList{s("--udp"), s("127.0.0.2"), s("--dry-run"), s("sweep"), s("--from"),
                       s("254"), s("--channels"), s("1,3")}
        << QStringList{s("udp 127.0.0.2:50000 : 01 00 01 20 05 04 01 00 01 28 FE 04"),
                       s("udp 127.0.0.2:50000 : 01 00 01 20 05 04 01 00 01 28 FF 04")};
    // This is the only row that reads the standard input passed by the test function.
    QTest::newRow("script with a long wait")
        << QStringList{s("--udp"), s("127.0.0.2"), s("--dry-run"), s("--script"), s("-")}
        << QStringList{s("udp 127.0.0.2:50000 : 01 00 01 2C 04 04"), s("wait 3600000 ms"),
                       s("udp 127.0.0.2:50000 : 01 00 01 34 81 04")};
}

void tst_Cli::dryRunPrintsThePlan()
{
    QFETCH(QStringList, command);
    QFETCH(QStringList, plan);
    // Every row gets the same standard input, and only the --script - row uses it.
    const CliResult run = runCli(command, "comform\nwait 3600000\nonoff 1,8\n");
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    QCOMPARE(run.out, plan);
}

void tst_Cli::levelReachesEachTargetOnce()
{
    // Three simulators, one on each address; the receiver on 127.0.0.1 hears the rest.
    UdpReceiver receiver;
    QVERIFY(receiver.isValid());
    // The simulators are kept in the list so that each one lives until the test ends.
    QList<std::shared_ptr<SimProcess>> simulators;
    const QStringList addresses{QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.3"),
                                QStringLiteral("127.0.0.4")};
    for (const QString &address : addresses) {
        simulators.append(std::make_shared<SimProcess>(
            QStringList{QStringLiteral("--headless"), QStringLiteral("--udp"),
                        QStringLiteral("%1:%2").arg(address).arg(receiver.port())}));
        // Each simulator must be ready before the next one starts, and its news is printed if it
        // is not.
        QVERIFY2(simulators.last()->waitReady(), qPrintable(simulators.last()->news().join(u'\n')));
    }

    // The three targets are given as one comma-separated --udp value.
    const CliResult run =
        runCli({QStringLiteral("--udp"), addresses.join(u','), QStringLiteral("--udp-port"),
                QString::number(receiver.port()), QStringLiteral("--local-port"),
                QStringLiteral("0"), QStringLiteral("level"), QStringLiteral("--model"),
                QStringLiteral("KA"), QStringLiteral("3"), QStringLiteral("200")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.err));
    // One set of TX log lines for the send, however many targets.
    QCOMPARE(run.out, (QStringList{QStringLiteral("CH Select    : 01 00 01 20 04 04"),
                                   QStringLiteral("Bright Value : 01 00 01 28 C8 04")}));
    for (int i = 0; i < simulators.size(); ++i) {
        // Each simulator decodes exactly one select and level pair, and the address names the one
        // that got something extra.
        QCOMPARE(simulators[i]->readLines(2),
                 pair(QStringLiteral("mask=0x04 (CH3)"), QStringLiteral("level=200 (1 byte)")));
        QVERIFY2(simulators[i]->rest().isEmpty(), qPrintable(addresses[i]));
    }
    QCOMPARE(receiver.drain(300).size(), 0);
}

void tst_Cli::listenPrintsAndEndsOnSigterm()
{
    // No target is needed to listen: the UDP local port is enough.
    QUdpSocket probe;
    // The probe's own port is needed for the expected PeerPort in the log line.
    QVERIFY(probe.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const quint16 localPort = freeUdpPort();
    QVERIFY(localPort != 0);
    QProcess cli;
    // The program is started directly instead of through runCli, because it has to keep running
    // until it is signalled.
    cli.start(QStringLiteral(KSERIES_CLI_PATH),
              {QStringLiteral("--local-port"), QString::number(localPort), QStringLiteral("listen")});
    QVERIFY(cli.waitForStarted());
    // Sent until the program listens: it prints one line per datagram.
    QByteArray out;
    // A datagram sent before the program has bound its port is lost, so one is sent again on every
    // poll, about every 100 ms, until a full line appears or 10 seconds pass.
    QVERIFY(QTest::qWaitFor(
        [&] {
            probe.writeDatagram(QByteArray::fromHex("0100012c0404"), QHostAddress::LocalHost,
                                localPort);
            cli.waitForReadyRead(100);
            out += cli.readAllStandardOutput();
            return out.contains('\n');
        },
        10000));
    // Later datagrams may add more lines, so only the first one is compared.
    const QString first = QString::fromLocal8Bit(out.left(out.indexOf('\n')));
    // The RX hex log's line of a datagram.
    QCOMPARE(first, QStringLiteral("PeerIP 127.0.0.1, PeerPort %1 recv Message : \"0100012C0404\"")
                        .arg(probe.localPort()));

    ::kill(pid_t(cli.processId()), SIGTERM);
    // A process killed by the signal would end with CrashExit; a normal exit with code 0 shows
    // that the program handles SIGTERM and ends cleanly.
    QVERIFY(cli.waitForFinished(5000));
    QCOMPARE(cli.exitStatus(), QProcess::NormalExit);
    QCOMPARE(cli.exitCode(), 0);
}

void tst_Cli::helpAndHints_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said"); // on standard output or standard error
    const auto s = [](const char *text) { return QString::fromLatin1(text); };
    QTest::newRow("--help names the program as typed")
        << QStringList{s("--help")} << 0 << s("Usage: kseries-cli [options] COMMAND [ARGS]\n");
    QTest::newRow("--help-all, as --help lists it") << QStringList{s("--help-all")} << 0
                                                    << s("Exit status: 0 done;");
    QTest::newRow("a command's help") << QStringList{s("blink"), s("--help")} << 0
                                      << s("Usage: kseries-cli [link options] blink");
    QTest::newRow("a target twice")
        << QStringList{s("--udp"), s("127.0.0.2,127.0.0.02"), s("--dry-run"), s("comform")} << 0
        << s("warning: target 127.0.0.2 is given 2 times and gets each send 2 times");
    // The bare name becomes a path under /dev; the open fails with exit code 1, and the message
    // starts with that path.
    QTest::newRow("a bare serial name is a device in /dev")
        << QStringList{s("--serial"), s("kseries-no-such-tty"), s("comform")} << 1
        << s("/dev/kseries-no-such-tty: ");
    // BUSY is replaced in the test function by the port of a socket that is already bound.
    QTest::newRow("the local port in use") << QStringList{s("--udp"), s("127.0.0.2"),
                                                          s("--local-port"), s("BUSY"),
                                                          s("comform")}
                                           << 1 << s("--local-port 0 lets the system choose");
}

void tst_Cli::helpAndHints()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, said);
    // The socket is bound on every address for each row, so a bind by the program on the same port
    // fails; only rows that contain BUSY use its port.
    QUdpSocket busy;
    QVERIFY(busy.bind(QHostAddress::AnyIPv4, 0));
    arguments.replaceInStrings(QStringLiteral("BUSY"), QString::number(busy.localPort()));
    const CliResult run = runCli(arguments);
    QCOMPARE(run.exitCode, exitCode);
    // The expected text may be on either stream, so both are joined before the search.
    const QString all = run.out.join(u'\n') + u'\n' + run.err;
    QVERIFY2(all.contains(said), qPrintable(all));
}

QTEST_MAIN(tst_Cli)
#include "tst_cli.moc"
