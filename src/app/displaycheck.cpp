#include "displaycheck.h"

#include "programpath.h"

#include <QtGlobal>

#ifdef KSERIES_HAVE_XCB
#include <xcb/xcb.h>
#endif

namespace {

// The value of Qt's option `name` (one dash or two), if given.
bool optionValue(const QStringList &arguments, const QString &name, QString *value)
{
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == u'-' + name || argument == QLatin1String("--") + name) {
            *value = arguments.at(i + 1);
            return true;
        }
    }
    return false;
}

QString hint(const QString &program, const QString &problem)
{
    return QStringLiteral(
               "%1: %2.\n"
               "This is a desktop program and needs a graphical session. To run it on a machine\n"
               "without one, start it under a virtual X server:\n"
               "    xvfb-run -a %3\n"
               "(xvfb-run comes with Debian's xvfb package: apt-get install xvfb xauth)\n")
        .arg(program, problem, pasteableProgramPath(program));
}

} // namespace

bool canConnectToX(const QByteArray &display)
{
#ifdef KSERIES_HAVE_XCB
    // The connection's set-up is the one exchange: it fails as Qt's own would.
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    const bool connected = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return connected;
#else
    Q_UNUSED(display);
    return true;
#endif
}

QString missingDisplayMessage(const QString &program, const QStringList &arguments,
                              const DisplayProbe &reachable)
{
    // The platform chosen, by Qt's option or by the variable; X only when it is xcb.
    QString platform;
    if (!optionValue(arguments, QStringLiteral("platform"), &platform))
        platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    const bool chosen = !platform.isEmpty() || qEnvironmentVariableIsSet("QT_QPA_PLATFORM");
    const bool x = platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("xcb:"));
    if (chosen && !x)
        return {};

    QString display;
    if (!optionValue(arguments, QStringLiteral("display"), &display))
        display = qEnvironmentVariable("DISPLAY");
    if (!x && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return {}; // Qt may take Wayland, and falls back to X by itself
    if (display.isEmpty()) {
        return hint(program, QStringLiteral(
                                 "no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)"));
    }
    if (!reachable(display.toLocal8Bit()))
        return hint(program, QStringLiteral("cannot connect to the X display \"%1\"").arg(display));
    return {};
}
