/*
 * Entry point of kseries-sim. Before any Qt object exists, it decides whether a GUI application is
 * needed. It then parses the options and wires the simulator either to the headless printer on
 * standard output or to the window, starts the links and runs the event loop. Link news always
 * goes to standard error. Help and version exit 0 when printed and 1 when not; a bad command line
 * or a missing display exits 2, and a link that cannot start exits 1.
 */
#include "conversion.h"
#include "headlessprinter.h"
#include "programpath.h"
#include "programnames.h"
#include "simlaunch.h"
#include "simoptions.h"
#include "simulator.h"
#include "simwindow.h"
#include "standardstreams.h"

#include <QApplication>
#include <cstring>
#include <memory>

namespace {

// The window needs a display; the help and version texts and the headless mode do not.
bool wantsWindow(int argc, char *argv[])
{
    // This scans the raw argv because no QCoreApplication exists yet. A matching flag anywhere
    // after the program name skips the window, even when it stands as another option's value.
    for (int i = 1; i < argc; ++i) {
        for (const char *flag : {"--headless", "-h", "--help", "-v", "--version"}) {
            if (std::strcmp(argv[i], flag) == 0)
                return false;
        }
    }
    return true;
}

bool displayAvailable()
{
    // A set QT_QPA_PLATFORM counts as a display even when it is empty. DISPLAY and WAYLAND_DISPLAY
    // must be non-empty to count.
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") ||
           !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    holdClosedStandardStreams();
    const bool window = wantsWindow(argc, argv);
    if (window && !displayAvailable()) {
        sim::printNews(stderr,
                       QStringLiteral("no display found (neither DISPLAY nor WAYLAND_DISPLAY is "
                                      "set). Run with --headless, or under a virtual X server: "
                                      "xvfb-run -a %1")
                           .arg(pasteableProgramPath(QStringLiteral("kseries-sim"))));
        return 2;
    }
    // A QApplication is created only when a window will be shown, so help, version and headless
    // runs need no display.
    std::unique_ptr<QCoreApplication> app = window ? std::make_unique<QApplication>(argc, argv)
                                                   : std::make_unique<QCoreApplication>(argc, argv);
    setProgramNames(QStringLiteral("kseries-sim"));

    const sim::ParsedOptions parsed = sim::parseSimOptions(QCoreApplication::arguments());
    if (parsed.helpRequested) {
        // trimmed() strips surrounding whitespace, and printLine adds the single closing newline.
        return sim::printLine(stdout, sim::simHelpText().trimmed()) ? 0 : 1;
    }
    if (parsed.versionRequested) {
        return sim::printLine(stdout,
                              QStringLiteral("%1 %2").arg(QCoreApplication::applicationName(),
                                                          QCoreApplication::applicationVersion()))
                   ? 0
                   : 1;
    }
    // parseSimOptions returns at help, at version or at the first error, so at most one of these
    // three branches applies.
    if (!parsed.error.isEmpty()) {
        sim::printNews(stderr, parsed.error + QStringLiteral(" (see --help)"));
        return 2;
    }
    const sim::SimOptions &options = parsed.options;

    // The simulator is declared before printer and simWindow, so it is destroyed after both of
    // them, which connect to it or hold it.
    sim::Simulator simulator(options.model);
    QObject::connect(&simulator, &sim::Simulator::linkStatus,
                     [](const QString &text) { sim::printNews(stderr, text); });
    std::unique_ptr<sim::HeadlessPrinter> printer;
    std::unique_ptr<sim::SimWindow> simWindow;
    if (options.headless) {
        printer = std::make_unique<sim::HeadlessPrinter>(simulator, stdout);
        // Printing the frames is all a headless simulator is for.
        QObject::connect(printer.get(), &sim::HeadlessPrinter::outputFailed,
                         [](const QString &reason) {
                             sim::printNews(stderr, QStringLiteral("standard output: %1: the "
                                                                   "frames cannot be printed")
                                                        .arg(reason));
                             // The event loop ends with status 1 at the first failed write, since
                             // a headless run has no other output.
                             QCoreApplication::exit(1);
                         });
    } else {
        simWindow = std::make_unique<sim::SimWindow>(simulator);
    }

    // Links that started before a failing one stay up, but main returns 1 at once.
    try {
        sim::startLinks(simulator, options);
    } catch (const AppError &error) {
        sim::printNews(stderr, error.message());
        return 1;
    }
    // This goes out through linkStatus, so it reaches standard error and, when there is a window,
    // its news label too.
    simulator.announce(QStringLiteral("%1 controller ready").arg(sim::modelName(options.model)));
    if (simWindow)
        simWindow->show();
    return app->exec();
}
