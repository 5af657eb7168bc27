/*
 * Turns kseries-cli's global options into a ParsedCli: either an outcome of Help, Version or
 * UsageError with its text, or a filled CliOptions. parseCli registers every option on a
 * QCommandLineParser, returns early for parse failures, help and version, then hands each value to
 * a helper in the anonymous namespace. The helpers check values and throw AppError, and parseCli
 * turns that into a usage error. UDP targets come from --udp lists and --targets files together. A
 * repeated target only produces a warning, and exactly one of --script or a command must be
 * present.
 */
#include "clioptions.h"

#include "clioutput.h"
#include "commandtable.h"
#include "conversion.h"
#include "ipv4.h"
#include "scriptsource.h"
#include "targetfile.h"

#include <QCommandLineParser>
#include <QFile>

namespace {

// Passes the option's name with its dashes to checkedNumber, so any error it raises names the
// option as the user typed it; minimum and maximum go through unchanged.
int numberOption(const QCommandLineParser &parser, const QString &name, int minimum, int maximum)
{
    return checkedNumber(QStringLiteral("--") + name, parser.value(name), minimum, maximum);
}

// Matches case-insensitively and returns the first entry that fits, so --parity EVEN gives
// EvenParity. The names are gathered only for the error, which on no match lists every choice in
// table order, e.g. "none, even, odd, mark, space".
template <typename Enum>
Enum choiceOption(const QCommandLineParser &parser, const QString &name,
                  const QList<std::pair<QString, Enum>> &choices)
{
    const QString text = parser.value(name);
    QStringList names;
    for (const auto &[choiceName, value] : choices) {
        if (text.compare(choiceName, Qt::CaseInsensitive) == 0)
            return value;
        names.append(choiceName);
    }
    throw AppError(
        QStringLiteral("--%1: '%2' is not one of %3").arg(name, quoted(text), names.join(u", ")));
}

// Every field except the port name has a parser default, so each one is overwritten here even when
// the user gave only --serial.
SerialSettings serialSettings(const QCommandLineParser &parser)
{
    SerialSettings settings;
    // A bare name is a device in /dev, as the serial port itself would take it; say so.
    settings.portName = parser.value(QStringLiteral("serial"));
    // Any slash keeps the text as a path: "ttyUSB0" becomes "/dev/ttyUSB0", while "./tty0" and
    // "/dev/ttyS1" stay as given.
    if (!settings.portName.contains(u'/'))
        settings.portName.prepend(QStringLiteral("/dev/"));
    settings.baudRate = numberOption(parser, QStringLiteral("baud"), 1, 4000000);
    settings.dataBits = choiceOption<QSerialPort::DataBits>(parser, QStringLiteral("data-bits"),
                                                            {{"5", QSerialPort::Data5},
                                                             {"6", QSerialPort::Data6},
                                                             {"7", QSerialPort::Data7},
                                                             {"8", QSerialPort::Data8}});
    settings.parity = choiceOption<QSerialPort::Parity>(parser, QStringLiteral("parity"),
                                                        {{"none", QSerialPort::NoParity},
                                                         {"even", QSerialPort::EvenParity},
                                                         {"odd", QSerialPort::OddParity},
                                                         {"mark", QSerialPort::MarkParity},
                                                         {"space", QSerialPort::SpaceParity}});
    // Checked before choiceOption so "1.5" gets this specific message instead of the generic "not
    // one of 1, 2".
    if (parser.value(QStringLiteral("stop-bits")) == QLatin1String("1.5"))
        throw AppError(QStringLiteral("--stop-bits: 1.5 stop bits are not supported by this "
                                      "system's serial ports; choose 1 or 2"));
    settings.stopBits = choiceOption<QSerialPort::StopBits>(parser, QStringLiteral("stop-bits"),
                                                            {{"1", QSerialPort::OneStop},
                                                             {"2", QSerialPort::TwoStop}});
    settings.flowControl =
        choiceOption<QSerialPort::FlowControl>(parser, QStringLiteral("flow"),
                                               {{"none", QSerialPort::NoFlowControl},
                                                {"hardware", QSerialPort::HardwareControl},
                                                {"software", QSerialPort::SoftwareControl}});
    return settings;
}

QStringList udpTargets(const QCommandLineParser &parser)
{
    QStringList targets;
    for (const QString &list : parser.values(QStringLiteral("udp"))) {
        for (const QString &entry : list.split(u',')) {
            if (!dottedIPv4(entry))
                throw AppError(QStringLiteral("--udp: '%1' is not a dotted IPv4 address")
                                   .arg(quoted(entry)));
            targets.append(entry);
        }
    }
    for (const QString &fileName : parser.values(QStringLiteral("targets"))) {
        // The file is read up to TargetFile::MaxSize, and its name is passed on so parse errors
        // can point at it.
        InputFile file(QStringLiteral("--targets"), fileName);
        targets += TargetFile::parse(QString::fromUtf8(file.readAll(TargetFile::MaxSize)), fileName);
    }
    return targets;
}

// A target named twice gets each send twice, as in the window's list; say so once.
QStringList duplicateWarnings(const QStringList &targets)
{
    // Counts by the address dottedIPv4 prints back, so differently written forms of one address
    // count together; this dereferences without a check, so every target must parse. The order
    // list keeps first appearance, since QMap would iterate sorted.
    QMap<QString, int> counts;
    QStringList order;
    for (const QString &target : targets) {
        const QString address = dottedIPv4(target)->toString();
        if (counts[address]++ == 0)
            order.append(address);
    }
    QStringList warnings;
    for (const QString &address : std::as_const(order)) {
        if (counts.value(address) > 1)
            warnings.append(QStringLiteral("warning: target %1 is given %2 times and gets "
                                           "each send %2 times")
                                .arg(address)
                                .arg(counts.value(address)));
    }
    return warnings;
}

QString programHelp(const QCommandLineParser &parser)
{
    QString help = parser.helpText();
    // The first line names the program as the user runs it, not the path it was built at.
    const qsizetype lineEnd = help.indexOf(u'\n');
    // Only the text before the first newline is replaced; the option list below stays as the
    // parser wrote it.
    help.replace(0, lineEnd,
                 QStringLiteral("Usage: kseries-cli [options] COMMAND [ARGS]"));
    return help + QStringLiteral("\nCommands (each takes --help):\n") + commandSummary() +
           QStringLiteral("\nExit status: 0 done; 1 a send, a script line or the output failed; "
                          "2 usage error, nothing sent;\n3 no reply (--expect-reply); 130, 143 "
                          "and 129 stopped by SIGINT, SIGTERM and SIGHUP.\n");
}

} // namespace

ParsedCli parseCli(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Sends the frames of the K-Series bench utility from the command line "
                       "or a script.\nThe options come before the command."));
    // Everything after the first positional argument, "--help" included, belongs to the command,
    // so "kseries-cli send --help" reaches the command's own help rather than this one.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsPositionalArguments);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption helpAll(QStringLiteral("help-all"));
    const QCommandLineOption version = parser.addVersionOption();
    // Used only to show the serial default baud rate in the option's value text.
    const SerialSettings defaults;
    parser.addOptions({
        {QStringLiteral("serial"), QStringLiteral("The serial port (a device path)."),
         QStringLiteral("DEVICE")},
        {QStringLiteral("baud"), QStringLiteral("Baud rate (19200)."), QStringLiteral("N"),
         QString::number(defaults.baudRate)},
        {QStringLiteral("data-bits"), QStringLiteral("5, 6, 7 or 8 (8)."), QStringLiteral("N"),
         QStringLiteral("8")},
        {QStringLiteral("parity"), QStringLiteral("none, even, odd, mark or space (none)."),
         QStringLiteral("P"), QStringLiteral("none")},
        {QStringLiteral("stop-bits"), QStringLiteral("1 or 2 (1)."), QStringLiteral("N"),
         QStringLiteral("1")},
        {QStringLiteral("flow"), QStringLiteral("none, hardware or software (none)."),
         QStringLiteral("F"), QStringLiteral("none")},
        {QStringLiteral("udp"),
         QStringLiteral("UDP targets, dotted IPv4, comma-separated; may be repeated."),
         QStringLiteral("ADDR[,ADDR...]")},
        {QStringLiteral("targets"),
         QStringLiteral("A file of UDP targets, one address a line, # comments."),
         QStringLiteral("FILE")},
        {QStringLiteral("local-port"),
         QStringLiteral("The UDP local port (50000; 0 lets the system choose)."),
         QStringLiteral("N"), QString::number(LinkOptions::DefaultPort)},
        {QStringLiteral("udp-port"), QStringLiteral("The port datagrams go to (50000)."),
         QStringLiteral("N"), QString::number(LinkOptions::DefaultPort)},
        {QStringLiteral("dry-run"),
         QStringLiteral("Print the frames and where each would go; send nothing.")},
        {QStringLiteral("quiet"), QStringLiteral("Print no TX log lines.")},
        {QStringLiteral("json"),
         QStringLiteral("Print one JSON object a line for each frame sent, reply and error.")},
        {QStringLiteral("keep-going"),
         QStringLiteral("Give every target its try when one fails; list the failures at the "
                        "end (exit status 1).")},
        {QStringLiteral("wait"),
         QStringLiteral("After each command, print what arrives within MS (0-3600000)."),
         QStringLiteral("MS")},
        {QStringLiteral("expect-reply"),
         QStringLiteral("With --wait: no reply within MS is an error (exit status 3).")},
        {QStringLiteral("script"),
         QStringLiteral("Run the commands of FILE (- for standard input), one a line."),
         QStringLiteral("FILE")},
    });
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("See below."));

    ParsedCli parsed;
    // Captures parsed by reference and returns a copy, so each early return carries the outcome
    // and text just set.
    const auto usageError = [&parsed](const QString &text) {
        parsed.outcome = ParsedCli::Outcome::UsageError;
        parsed.text = text;
        return parsed;
    };
    // Unknown options or an option missing its value fail here, before any value is checked.
    if (!parser.parse(arguments))
        return usageError(parser.errorText());
    // Help and version are tested before any value is validated, so "--baud x --help" still prints
    // help.
    if (parser.isSet(help) || parser.isSet(helpAll)) {
        parsed.outcome = ParsedCli::Outcome::Help;
        parsed.text = programHelp(parser);
        return parsed;
    }
    if (parser.isSet(version)) {
        parsed.outcome = ParsedCli::Outcome::Version;
        return parsed;
    }

    CliOptions &options = parsed.options;
    // The targets would read standard input to its end, and leave the script nothing.
    const QString standardInput = QStringLiteral("-");
    // Only the exact value "-" counts; a file path naming the same stream is not caught here.
    if (parser.value(QStringLiteral("script")) == standardInput &&
        parser.values(QStringLiteral("targets")).contains(standardInput))
        return usageError(QStringLiteral("--targets - and --script - cannot both read standard "
                                         "input"));
    // An AppError from any helper becomes a usage error, which the help text maps to exit status 2
    // with nothing sent.
    try {
        if (parser.isSet(QStringLiteral("serial"))) {
            options.links.serial = serialSettings(parser);
            options.links.serialDevice = options.links.serial.portName;
        }
        options.links.targets = udpTargets(parser);
        // A local port of 0 is accepted so the system can choose, while the destination port must
        // be 1 or more.
        options.links.localPort =
            quint16(numberOption(parser, QStringLiteral("local-port"), 0, 65535));
        options.links.udpPort = quint16(numberOption(parser, QStringLiteral("udp-port"), 1, 65535));
        // Without --wait, waitMs keeps whatever CliOptions starts with.
        if (parser.isSet(QStringLiteral("wait")))
            options.waitMs = numberOption(parser, QStringLiteral("wait"), 0, 3600000);
    } catch (const AppError &error) {
        return usageError(error.message());
    }
    // The value always has the 50000 default, so only isSet can tell whether the user chose the
    // port.
    options.localPortGiven = parser.isSet(QStringLiteral("local-port"));
    options.dryRun = parser.isSet(QStringLiteral("dry-run"));
    options.quiet = parser.isSet(QStringLiteral("quiet"));
    options.json = parser.isSet(QStringLiteral("json"));
    options.keepGoing = parser.isSet(QStringLiteral("keep-going"));
    options.expectReply = parser.isSet(QStringLiteral("expect-reply"));
    // Rejected after the values are checked, so a bad --udp is reported ahead of this.
    if (options.expectReply && !parser.isSet(QStringLiteral("wait")))
        return usageError(QStringLiteral("--expect-reply needs --wait MS"));
    // Warnings are built only after every target has passed its address check.
    options.warnings = duplicateWarnings(options.links.targets);
    options.script = parser.value(QStringLiteral("script"));
    options.command = parser.positionalArguments();

    // Equal emptiness means both or neither: no script and no command is "no command given", and
    // "--script f send" is refused as a command beside the script.
    if (options.script.isEmpty() == options.command.isEmpty())
        return usageError(options.script.isEmpty()
                              ? QStringLiteral("no command given (see --help)")
                              : QStringLiteral("--script takes no command beside it"));
    return parsed;
}
