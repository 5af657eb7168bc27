#include "displaycheck.h"

#include "programpath.h"

#include <QtGlobal>

QString missingDisplayMessage(const QString &program, const QStringList &arguments)
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {};
    // Qt's own option names the platform as the variable does, with one dash or two.
    if (arguments.contains(QLatin1String("-platform")) ||
        arguments.contains(QLatin1String("--platform")))
        return {};
    return QStringLiteral(
               "%1: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).\n"
               "This is a desktop program and needs a graphical session. To run it on a machine\n"
               "without one, start it under a virtual X server:\n"
               "    xvfb-run -a %2\n"
               "(xvfb-run comes with Debian's xvfb package: apt-get install xvfb xauth)\n")
        .arg(program, pasteableProgramPath(program));
}
