#include "clioptions.h"
#include "clioutput.h"
#include "clirun.h"
#include "commandjob.h"
#include "commandtable.h"
#include "conversion.h"
#include "framesender.h"
#include "scriptsource.h"
#include "seriallink.h"
#include "session.h"
#include "standardstreams.h"
#include "stopsignals.h"
#include "targetlist.h"
#include "transport.h"
#include "udplink.h"

#include <QCoreApplication>

#include <csignal>

namespace {

// The session is made before the run that shows its messages.
class ForwardedMessages : public MessageSink
{
public:
    void showMessage(const QString &text) override { to->showMessage(text); }
    void showError(const QString &text) override { to->showError(text); }
    MessageSink *to = nullptr;
};

// Opens what the options name; a link that does not come up throws AppError, with what to
// do about the usual causes.
void openLinks(Session &session, const CliOptions &options, bool udp)
{
    const LinkOptions &links = options.links;
    if (links.serialGiven()) {
        session.serial().setSettings(links.serial);
        try {
            session.serial().open();
        } catch (const AppError &error) {
            if (error.message().contains(QLatin1String("locking")))
                throw AppError(error.message() +
                               QStringLiteral(" (another program holds the port)"));
            throw;
        }
    }
    if (udp) {
        try {
            session.udp().activate(links.localPort);
        } catch (const AppError &error) {
            if (error.message().contains(QLatin1String("in use")) && links.localPort != 0)
                throw AppError(error.message() +
                               QStringLiteral(" (--local-port 0 lets the system choose a free "
                                              "port; replies then come to that port)"));
            throw;
        }
    }
}

// A stop signal before the first send: while the inputs were read or waited for.
int stoppedBeforeSending(CliOutput &output)
{
    output.note(QStringLiteral("stopped by %1 before anything was sent")
                    .arg(StopSignals::name(StopSignals::pending())));
    return 128 + StopSignals::pending();
}

} // namespace

int main(int argc, char *argv[])
{
    holdClosedStandardStreams();
    // A closed pipe on standard output is an output error, reported at the end; the sends
    // go on.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kseries-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KSERIES_VERSION));
    // Before any input is read: a signal while a pipe trickles is heard.
    StopSignals stop;

    const ParsedCli parsed = parseCli(QCoreApplication::arguments());
    CliOutput output(parsed.options.json);
    if (StopSignals::pending() != 0)
        return stoppedBeforeSending(output);
    switch (parsed.outcome) {
    case ParsedCli::Outcome::Help:
        output.line(parsed.text);
        return output.outputError().isEmpty() ? Success : Failed;
    case ParsedCli::Outcome::Version:
        output.line(QStringLiteral("kseries-cli %1").arg(QCoreApplication::applicationVersion()));
        return output.outputError().isEmpty() ? Success : Failed;
    case ParsedCli::Outcome::UsageError:
        output.error(parsed.text);
        return UsageError;
    case ParsedCli::Outcome::Run:
        break;
    }
    const CliOptions &options = parsed.options;
    for (const QString &warning : options.warnings)
        output.note(warning);

    ForwardedMessages messages;
    SessionOptions sessionOptions;
    sessionOptions.udpDestinationPort = options.links.udpPort;
    // Nothing shows the logs here: keep just enough for the line being printed.
    sessionOptions.logLimits = {64, qsizetype(4) << 20};
    Session session(messages, sessionOptions);
    CommandContext context{session, options.links, output, options.dryRun};

    // The whole command is checked before any link opens.
    std::unique_ptr<CommandJob> job;
    std::unique_ptr<ScriptSource> script;
    try {
        if (options.script.isEmpty()) {
            QString help;
            job = prepareCommand(options.command, context, &help);
            if (!job) {
                output.line(help);
                return Success;
            }
        } else {
            script = std::make_unique<ScriptSource>(options.script);
        }
    } catch (const AppError &error) {
        // A named pipe for a script waits for its writer when it is opened.
        if (StopSignals::pending() != 0)
            return stoppedBeforeSending(output);
        output.error(error.message());
        return UsageError;
    }

    // listen needs no target: without a link option it listens on the UDP local port.
    const bool listenOnly = job && options.command.value(0) == QLatin1String("listen");
    const bool udp = options.links.udpGiven() ||
                     (listenOnly && (!options.links.serialGiven() || options.localPortGiven));
    if (!options.links.serialGiven() && !udp) {
        output.error(QStringLiteral("no link: give --serial DEVICE, --udp ADDR or --targets FILE"));
        return UsageError;
    }

    for (const QString &target : options.links.targets)
        session.targets().append(target); // "IP ALL": every target, 1 ms apart
    if (options.dryRun) {
        session.sender().setTransport(std::make_unique<DryRunTransport>(
            options.links.serialGiven(), udp, session.serial(), session.udp(),
            session.tcpListener()));
    } else {
        try {
            openLinks(session, options, udp);
        } catch (const AppError &error) {
            output.error(error.message());
            return Failed;
        }
    }

    CliRun run(session, options, output, stop);
    messages.to = &run;
    const int status = script ? run.runScript(*script)
                              : run.runCommand(std::move(job), options.command.value(0));
    messages.to = nullptr;
    return status;
}
