#pragma once

#include "seriallink.h"

#include <QString>
#include <QStringList>

// How kseries-cli reaches the controllers: the serial port, the UDP targets, or both.
struct LinkOptions
{
    static constexpr quint16 DefaultPort = 50000;

    QString serialDevice; // empty: no serial link
    SerialSettings serial;
    QStringList targets; // dotted IPv4 addresses, as given; empty: no UDP link
    quint16 localPort = DefaultPort;
    quint16 udpPort = DefaultPort; // where datagrams go

    bool serialGiven() const { return !serialDevice.isEmpty(); }
    bool udpGiven() const { return !targets.isEmpty(); }
};

struct CliOptions
{
    LinkOptions links;
    bool localPortGiven = false; // --local-port on the command line
    bool dryRun = false;
    bool quiet = false;
    bool json = false;      // one JSON object a line for each frame, reply and error
    bool keepGoing = false; // every target gets its try; failures summed up at the end
    int waitMs = 0;         // after each command, print what arrives within this long
    bool expectReply = false;
    QStringList warnings; // said on standard error before anything is sent
    QString script;      // a file name, "-" for standard input; empty: one command
    QStringList command; // the command's name and arguments
};

struct ParsedCli
{
    enum class Outcome
    {
        Run,
        Help,
        Version,
        UsageError
    };
    Outcome outcome = Outcome::Run;
    CliOptions options;
    QString text; // the help, or what is wrong with the command line
};

// `arguments` as QCoreApplication::arguments() gives them, the program's name first. The
// program's options come before the command; what follows the command is its own.
ParsedCli parseCli(const QStringList &arguments);

