#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

// Whether an X server answers at `display` (a DISPLAY value): one connection, closed again.
bool canConnectToX(const QByteArray &display);

using DisplayProbe = std::function<bool(const QByteArray &display)>;

// Empty when a window can be shown; otherwise what to tell the user instead of letting
// the toolkit fail. Looks at the environment and at Qt's -platform and -display among the
// arguments; where the window would go to an X display, asks `reachable` whether it answers.
// `program` is how to start the program again.
QString missingDisplayMessage(const QString &program, const QStringList &arguments,
                              const DisplayProbe &reachable = canConnectToX);
