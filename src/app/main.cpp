#include "commandline.h"
#include "conversion.h"
#include "descriptorlimit.h"
#include "displaycheck.h"
#include "programnames.h"
#include "qtmessagesink.h"
#include "seriallink.h"
#include "serialsettingsstore.h"
#include "session.h"
#include "standardstreams.h"
#include "stopsignals.h"
#include "tform1.h"

#include <QApplication>
#include <QFileInfo>
#include <csignal>
#include <cstdio>

namespace {

QStringList argumentList(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

void print(std::FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
}

} // namespace

int main(int argc, char *argv[])
{
    holdClosedStandardStreams();
    setProgramNames(QStringLiteral("kseries"));
    const QStringList arguments = argumentList(argc, argv);
    switch (CommandLine::beforeApplication(arguments).request) {
    case CommandLine::Request::Help: {
        const QCoreApplication app(argc, argv); // for the usage line
        print(stdout, CommandLine::helpText());
        return 0;
    }
    case CommandLine::Request::Version:
        print(stdout, CommandLine::versionText());
        return 0;
    default:
        break;
    }

    const QString message =
        missingDisplayMessage(QFileInfo(arguments.constFirst()).fileName(), arguments);
    if (!message.isEmpty()) {
        print(stderr, message);
        return 2;
    }

    // A terminal or pipe that has gone away (`kseries 2>&1 | grep ...` whose grep ended)
    // must not end a bench session at its next warning: such writes just fail.
    std::signal(SIGPIPE, SIG_IGN);
    // Before any thread or window takes descriptors: every TCP connection needs one.
    raiseDescriptorLimit();
    QApplication app(argc, argv);
    // Ctrl-C in the terminal it was started from, or SIGTERM, ends it as closing its window
    // does (the port and the listener closed, what is being logged to files written out),
    // with 128 + the signal's number; a second one ends it at once.
    StopSignals stopSignals(StopSignals::SlowCalls::Restarted);
    const CommandLine commandLine = CommandLine::afterApplication(QCoreApplication::arguments());
    if (commandLine.request == CommandLine::Request::Unexpected) {
        print(stderr, QStringLiteral("kseries: %1 (see --help)\n").arg(commandLine.error));
        return 2;
    }
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8));

    // Made before any window and outliving them all.
    QtMessageSink messages(TForm1::caption());
    Session session(messages);

    SerialSettingsStore serialSettings;
    try {
        serialSettings.loadInto(session.serial());
    } catch (const AppError &error) {
        print(
            stderr,
            QStringLiteral("kseries: stored serial settings not taken: %1\n").arg(error.message()));
    }

    TForm1 mainWindow(session);
    messages.setParent(&mainWindow);
    QObject::connect(
        &mainWindow, &TForm1::serialSetupConfirmed, &mainWindow,
        [&serialSettings](const SerialSettings &settings) { serialSettings.save(settings); });
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &mainWindow,
                     [&mainWindow](int signal) {
                         print(stderr, QStringLiteral("kseries: ended by %1\n")
                                           .arg(StopSignals::name(signal)));
                         mainWindow.close();
                         QCoreApplication::exit(128 + signal);
                     });
    mainWindow.show();
    return app.exec();
}
