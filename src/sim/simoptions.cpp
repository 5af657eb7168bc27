/*
 * Turns the command line into ParsedOptions. A Parser bundles a QCommandLineParser with its option
 * objects, so parsing and the help text share one definition. parseSimOptions checks the options
 * in a fixed order and returns at the first problem with the error set. Help and version skip all
 * further checks. When no link is named, a UDP listener on loopback at the default port is filled
 * in.
 */
#include "simoptions.h"

#include "ipv4.h"
#include "udpendpoint.h"

#include <QCommandLineParser>

namespace sim {

namespace {

const QString LoopbackText = QStringLiteral("127.0.0.1");

struct Parser
{
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            QStringLiteral("Show these options and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Show the simulator's version and exit.")};
    QCommandLineOption model{QStringLiteral("model"),
                             QStringLiteral("Controller model: KA (levels 0-255), KB or KC "
                                            "(levels 0-999). Default KC."),
                             QStringLiteral("KA|KB|KC"), QStringLiteral("KC")};
    QCommandLineOption udp{QStringLiteral("udp"),
                           QStringLiteral("Listen for datagrams on this IPv4 address and port; "
                                          "the address defaults to 127.0.0.1, port 0 takes a "
                                          "free one."),
                           QStringLiteral("[addr:]port")};
    QCommandLineOption pty{QStringLiteral("pty"),
                           QStringLiteral("Create a pseudo-terminal and print its path, for the "
                                          "program's \"Setup\" dialog.")};
    QCommandLineOption serial{QStringLiteral("serial"),
                              QStringLiteral("Read a serial device, e.g. the far end of a "
                                             "null-modem cable."),
                              QStringLiteral("path")};
    QCommandLineOption baud{QStringLiteral("baud"),
                            QStringLiteral("Baud rate of --serial (8N1, no flow control). "
                                           "Default 19200."),
                            QStringLiteral("rate"),
                            QString::number(SerialDeviceLink::DefaultBaudRate)};
    QCommandLineOption tcp{QStringLiteral("tcp"),
                           QStringLiteral("Connect to the program's TCP listener as a "
                                          "controller does, retrying until it is up."),
                           QStringLiteral("host:port")};
    QCommandLineOption headless{QStringLiteral("headless"),
                                QStringLiteral("No window: print one line per frame and per "
                                               "decode error to standard output.")};

    Parser()
    {
        parser.setApplicationDescription(
            QStringLiteral("A simulated K-Series LED controller. It receives the bench "
                           "program's frames and shows what a controller would do with them; "
                           "it never answers.\nWith no link option it listens on UDP "
                           "127.0.0.1:50000. Link messages go to standard error."));
        // An option must be added here for parse(), isSet() and helpText() to know it.
        parser.addOptions({help, version, model, udp, pty, serial, baud, tcp, headless});
    }
};

std::optional<quint16> portFrom(const QString &text, int lowest)
{
    bool ok = false;
    // Empty or non-numeric text fails toUInt. lowest is 0 for UDP, where 0 asks for a free port,
    // and 1 for TCP. 70000 fails the upper bound.
    const uint port = text.toUInt(&ok);
    if (!ok || port < uint(lowest) || port > 65535)
        return std::nullopt;
    return quint16(port);
}

std::optional<UdpAddress> udpAddressFrom(const QString &text)
{
    const int colon = text.lastIndexOf(u':');
    const QString address = colon < 0 ? LoopbackText : text.left(colon);
    const auto port = portFrom(text.mid(colon + 1), 0);
    const std::optional<QHostAddress> host = dottedIPv4(address);
    if (!port || !host)
        return std::nullopt;
    return UdpAddress{*host, *port};
}

std::optional<TcpAddress> tcpAddressFrom(const QString &text)
{
    const int colon = text.lastIndexOf(u':');
    // colon <= 0 rejects both a missing colon and an empty host such as ":80". The host text
    // itself is taken as written, with no check here.
    if (colon <= 0)
        return std::nullopt;
    const auto port = portFrom(text.mid(colon + 1), 1);
    if (!port)
        return std::nullopt;
    return TcpAddress{text.left(colon), *port};
}

} // namespace

ParsedOptions parseSimOptions(const QStringList &arguments)
{
    Parser p;
    ParsedOptions parsed;
    // fail records the message and returns the options as far as they were filled. The caller goes
    // by error alone.
    const auto fail = [&parsed](const QString &error) {
        parsed.error = error;
        return parsed;
    };
    // A parse failure, such as an unknown option, is reported before help, so "--bogus -h" is an
    // error.
    if (!p.parser.parse(arguments))
        return fail(p.parser.errorText());
    if (p.parser.isSet(p.help)) {
        parsed.helpRequested = true;
        return parsed;
    }
    if (p.parser.isSet(p.version)) {
        parsed.versionRequested = true;
        return parsed;
    }
    // Only the first stray argument is named in the message.
    if (!p.parser.positionalArguments().isEmpty())
        return fail(QStringLiteral("unexpected argument '%1'")
                        .arg(p.parser.positionalArguments().constFirst()));

    SimOptions &options = parsed.options;
    // value() gives the "KC" default when --model is absent, so a model is always checked here.
    const auto model = modelFromName(p.parser.value(p.model));
    if (!model)
        return fail(
            QStringLiteral("--model takes KA, KB or KC, not '%1'").arg(p.parser.value(p.model)));
    options.model = *model;

    if (p.parser.isSet(p.udp)) {
        options.udp = udpAddressFrom(p.parser.value(p.udp));
        if (!options.udp)
            return fail(QStringLiteral("--udp takes [dotted IPv4 address:]port, not '%1'")
                            .arg(p.parser.value(p.udp)));
    }
    options.pty = p.parser.isSet(p.pty);
    options.serialPath = p.parser.value(p.serial);
    // value() is also empty when --serial is absent, so isSet() is what separates an empty path
    // from no option at all.
    if (p.parser.isSet(p.serial) && options.serialPath.isEmpty())
        return fail(QStringLiteral("--serial takes a device path"));

    bool baudOk = false;
    // --baud is checked even without --serial. When it is absent it falls back to DefaultBaudRate.
    options.baudRate = p.parser.value(p.baud).toInt(&baudOk);
    if (!baudOk || options.baudRate <= 0)
        return fail(
            QStringLiteral("--baud takes a positive number, not '%1'").arg(p.parser.value(p.baud)));

    if (p.parser.isSet(p.tcp)) {
        options.tcp = tcpAddressFrom(p.parser.value(p.tcp));
        if (!options.tcp)
            return fail(
                QStringLiteral("--tcp takes host:port, not '%1'").arg(p.parser.value(p.tcp)));
    }
    options.headless = p.parser.isSet(p.headless);

    // The default applies only when no link option at all is given, so --headless on its own still
    // gets the UDP listener.
    if (!options.udp && !options.pty && options.serialPath.isEmpty() && !options.tcp)
        options.udp = UdpAddress{QHostAddress(LoopbackText), UdpEndpoint::DefaultPort};
    return parsed;
}

QString simHelpText()
{
    // A fresh Parser is built so the help lists exactly the options that parseSimOptions accepts.
    return Parser().parser.helpText();
}

} // namespace sim
