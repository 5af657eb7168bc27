#include "clicommands.h"
#include "clioptions.h"
#include "conversion.h"
#include "framesender.h"
#include "hex.h"
#include "messagesink.h"
#include "seriallink.h"
#include "session.h"
#include "stopsignals.h"
#include "targetlist.h"
#include "textlog.h"
#include "udplink.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cstdio>

namespace {

enum ExitStatus
{
    Success = 0,
    Failed = 1,     // a send or a script line failed
    UsageError = 2, // the command line is wrong; nothing was sent
};

void printLine(std::FILE *stream, const QString &line)
{
    const QByteArray bytes = (line + u'\n').toLocal8Bit();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

void printError(const QString &message)
{
    printLine(stderr, QStringLiteral("kseries-cli: ") + message);
}

// The program's message boxes, as lines on standard error. Any of them means a send did not
// go out as asked ("Not Connected!!", a lost port).
class StderrMessages : public MessageSink
{
public:
    void showMessage(const QString &text) override { report(text); }
    void showError(const QString &text) override { report(text); }
    bool failed() const { return m_failed; }

private:
    void report(const QString &text)
    {
        m_failed = true;
        printError(text);
    }
    bool m_failed = false;
};

// Opens what the options name; a link that does not come up throws AppError.
void openLinks(Session &session, const LinkOptions &links)
{
    if (links.serialGiven()) {
        session.serial().setSettings(links.serial);
        session.serial().open();
    }
    if (links.udpGiven())
        session.udp().activate(links.localPort);
}

// Each frame the dry run would send, and where.
void printDelivery(const Delivery &delivery, const LinkOptions &links)
{
    QString where;
    switch (delivery.link) {
    case DeliveryLink::Serial:
        where = QStringLiteral("serial %1").arg(links.serialDevice);
        break;
    case DeliveryLink::Udp:
        where = QStringLiteral("udp %1:%2").arg(delivery.address).arg(links.udpPort);
        break;
    case DeliveryLink::Broadcast:
        where = QStringLiteral("broadcast %1:%2").arg(delivery.address).arg(links.udpPort);
        break;
    case DeliveryLink::Tcp:
        where = QStringLiteral("tcp %1").arg(delivery.address);
        break;
    }
    printLine(stdout, where + QStringLiteral(" : ") + protocol::hexRendering(delivery.bytes));
}

struct ScriptLine
{
    int number;
    QStringList arguments;
};

// The script's commands: blank lines and '#' comments left out.
QVector<ScriptLine> scriptLines(const QByteArray &text)
{
    QVector<ScriptLine> lines;
    const QList<QByteArray> rawLines = text.split('\n');
    for (int i = 0; i < rawLines.size(); ++i) {
        const QString line = QString::fromUtf8(rawLines.at(i)).trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        lines.append({i + 1, QProcess::splitCommand(line)});
    }
    return lines;
}

int runScript(CliCommands &commands, const QString &fileName, StderrMessages &messages,
              StopSignals &stop)
{
    QFile file;
    const bool opened = fileName == QLatin1String("-")
                            ? file.open(stdin, QIODevice::ReadOnly)
                            : (file.setFileName(fileName), file.open(QIODevice::ReadOnly));
    if (!opened) {
        printError(QStringLiteral("--script: %1: %2").arg(fileName, file.errorString()));
        return UsageError;
    }
    for (const ScriptLine &line : scriptLines(file.readAll())) {
        try {
            const PreparedCommand command = commands.prepare(line.arguments);
            if (!command.help.isEmpty())
                printLine(stdout, command.help);
            else
                command.run();
        } catch (const AppError &error) {
            printLine(
                stderr,
                QStringLiteral("%1:%2: %3").arg(fileName).arg(line.number).arg(error.message()));
            return Failed;
        }
        if (messages.failed() || stop.stopped())
            return Failed;
    }
    return Success;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kseries-cli"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KSERIES_VERSION));

    const ParsedCli parsed = parseCli(QCoreApplication::arguments());
    switch (parsed.outcome) {
    case ParsedCli::Outcome::Help:
        printLine(stdout, parsed.text);
        return Success;
    case ParsedCli::Outcome::Version:
        printLine(stdout,
                  QStringLiteral("kseries-cli %1").arg(QCoreApplication::applicationVersion()));
        return Success;
    case ParsedCli::Outcome::UsageError:
        printError(parsed.text);
        return UsageError;
    case ParsedCli::Outcome::Run:
        break;
    }
    const CliOptions &options = parsed.options;

    StderrMessages messages;
    SessionOptions sessionOptions;
    sessionOptions.udpDestinationPort = options.links.udpPort;
    Session session(messages, sessionOptions);
    StopSignals stop;
    CliCommands commands(session, stop);

    // The whole command is checked before any link opens.
    PreparedCommand command;
    if (options.script.isEmpty()) {
        try {
            command = commands.prepare(options.command);
        } catch (const AppError &error) {
            printError(error.message());
            return UsageError;
        }
        if (!command.help.isEmpty()) {
            printLine(stdout, command.help);
            return Success;
        }
    }
    if (!options.links.serialGiven() && !options.links.udpGiven()) {
        printError(QStringLiteral("no link: give --serial DEVICE, --udp ADDR or --targets FILE"));
        return UsageError;
    }

    for (const QString &target : options.links.targets)
        session.targets().append(target); // "IP ALL": every target, 1 ms apart
    if (!options.quiet) {
        TextLog &txLog = session.txLog();
        QObject::connect(&txLog, &TextLog::appended, &txLog, [&txLog] {
            const QString line = txLog.lineText(txLog.lineCount() - 1);
            if (!line.isEmpty() && line != QLatin1String("\n"))
                printLine(stdout, line);
        });
    }
    QObject::connect(&session.serial(), &SerialLink::lost, &session,
                     [&messages](const QString &message) { messages.showError(message); });

    if (options.dryRun) {
        session.sender().startDryRun(
            options.links.serialGiven(), options.links.udpGiven(),
            [&options](const Delivery &delivery) { printDelivery(delivery, options.links); });
    } else {
        try {
            openLinks(session, options.links);
        } catch (const AppError &error) {
            printError(error.message());
            return Failed;
        }
    }

    if (!options.script.isEmpty())
        return runScript(commands, options.script, messages, stop);
    try {
        command.run();
    } catch (const AppError &error) {
        printError(error.message());
        return Failed;
    }
    return messages.failed() ? Failed : Success;
}
