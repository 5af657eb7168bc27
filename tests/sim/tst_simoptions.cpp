/*
 * Checks parseSimOptions on whole command lines. Accepted lines must give no error and the
 * expected SimOptions. Refused lines must give an error that names the offending option or
 * argument. --help must set helpRequested, and the help text must list every option. Rows compare
 * the UDP and TCP links as "address:port" text, so an absent link is an empty string.
 */
#include "simoptions.h"

#include <QTest>

using namespace sim;

// The command line of kseries-sim: what it binds, opens and connects, and what it refuses.
class tst_SimOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void understood_data();
    void understood();
    void refused_data();
    void refused();
    void helpListsEveryOption();
};

namespace {

QStringList commandLine(const QString &arguments)
{
    // Prepends the program name as the first argument; splitting on spaces with SkipEmptyParts
    // turns "" into no arguments at all.
    return QStringList{QStringLiteral("kseries-sim")} + arguments.split(u' ', Qt::SkipEmptyParts);
}

} // namespace

void tst_SimOptions::understood_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<Model>("model");
    QTest::addColumn<QString>("udp"); // "address:port", empty for none
    QTest::addColumn<bool>("pty");
    QTest::addColumn<QString>("serial");
    QTest::addColumn<int>("baud");
    QTest::addColumn<QString>("tcp");
    QTest::addColumn<bool>("headless");

    QTest::newRow("nothing: UDP on loopback port 50000")
        << "" << Model::KC << "127.0.0.1:50000" << false << "" << 19200 << "" << false;
    // A bare port number takes the loopback address, and model names match in either case ("ka",
    // "KB").
    QTest::newRow("port alone: loopback")
        << "--udp 50001 --model ka" << Model::KA << "127.0.0.1:50001" << false << "" << 19200 << ""
        << false;
    // Port 0 is kept as given, for the system to choose at bind time.
    QTest::newRow("address and free port") << "--udp 127.0.0.7:0 --headless" << Model::KC
                                           << "127.0.0.7:0" << false << "" << 19200 << "" << true;
    // Naming any other link drops the default UDP, as the serial and TCP rows also show.
    QTest::newRow("pty only: no UDP")
        << "--pty --model KB" << Model::KB << "" << true << "" << 19200 << "" << false;
    QTest::newRow("serial with its rate") << "--serial /dev/ttyUSB0 --baud 9600" << Model::KC << ""
                                          << false << "/dev/ttyUSB0" << 9600 << "" << false;
    // TCP accepts a host name, which the UDP rows refuse.
    QTest::newRow("TCP by host name") << "--tcp localhost:3000 --model KC" << Model::KC << ""
                                      << false << "" << 19200 << "localhost:3000" << false;
    QTest::newRow("every link")
        << "--udp 127.0.0.2:50000 --pty --serial /dev/ttyS1 --tcp 127.0.0.1:3000 --headless"
        << Model::KC << "127.0.0.2:50000" << true << "/dev/ttyS1" << 19200 << "127.0.0.1:3000"
        << true;
}

void tst_SimOptions::understood()
{
    QFETCH(QString, arguments);
    const ParsedOptions parsed = parseSimOptions(commandLine(arguments));
    QCOMPARE(parsed.error, QString());
    QVERIFY(!parsed.helpRequested);
    const SimOptions &options = parsed.options;

    QTEST(options.model, "model");
    // options.udp is optional; the empty string is its absent case.
    const QString udp =
        options.udp
            ? QStringLiteral("%1:%2").arg(options.udp->address.toString()).arg(options.udp->port)
            : QString();
    QTEST(udp, "udp");
    QTEST(options.pty, "pty");
    QTEST(options.serialPath, "serial");
    QTEST(int(options.baudRate), "baud");
    const QString tcp = options.tcp
                            ? QStringLiteral("%1:%2").arg(options.tcp->host).arg(options.tcp->port)
                            : QString();
    QTEST(tcp, "tcp");
    QTEST(options.headless, "headless");
}

void tst_SimOptions::refused_data()
{
    QTest::addColumn<QString>("arguments");
    QTest::addColumn<QString>("mentions");

    // mentions is a substring the error must contain, so each row shows which option was blamed.
    QTest::newRow("unknown model") << "--model KD"
                                   << "--model";
    QTest::newRow("UDP short address form") << "--udp 127.1:50000"
                                            << "--udp";
    QTest::newRow("UDP host name") << "--udp localhost:50000"
                                   << "--udp";
    QTest::newRow("UDP port too large") << "--udp 65536"
                                        << "--udp";
    QTest::newRow("UDP port not a number") << "--udp 127.0.0.1:x"
                                           << "--udp";
    QTest::newRow("TCP without port") << "--tcp 127.0.0.1"
                                      << "--tcp";
    // Port 0 is refused for TCP, though the UDP rows accept it.
    QTest::newRow("TCP port 0") << "--tcp 127.0.0.1:0"
                                << "--tcp";
    QTest::newRow("TCP without host") << "--tcp :3000"
                                      << "--tcp";
    QTest::newRow("baud not a number") << "--serial /dev/ttyS0 --baud fast"
                                       << "--baud";
    QTest::newRow("unknown option") << "--broadcast"
                                    << "broadcast";
    // --pty takes no value, so "50000" is left over as a stray argument.
    QTest::newRow("stray argument") << "--pty 50000"
                                    << "50000";
}

void tst_SimOptions::refused()
{
    QFETCH(QString, arguments);
    QFETCH(QString, mentions);
    const ParsedOptions parsed = parseSimOptions(commandLine(arguments));
    QVERIFY2(parsed.error.contains(mentions), qPrintable(parsed.error));
}

void tst_SimOptions::helpListsEveryOption()
{
    // --help alongside another option is no error.
    const ParsedOptions parsed = parseSimOptions(commandLine(QStringLiteral("--pty --help")));
    QVERIFY(parsed.helpRequested);
    QCOMPARE(parsed.error, QString());
    const QString help = simHelpText();
    for (const char *option :
         {"--model", "--udp", "--pty", "--serial", "--baud", "--tcp", "--headless", "--help"})
        QVERIFY2(help.contains(QLatin1String(option)), option);
    QVERIFY(help.contains(QLatin1String("127.0.0.1:50000")));
}

QTEST_GUILESS_MAIN(tst_SimOptions)
#include "tst_simoptions.moc"
