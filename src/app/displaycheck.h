#pragma once

#include <QString>

#include <QStringList>

// Empty when a window can be shown; otherwise what to tell the user instead of letting
// the toolkit fail. Looks at the environment and at a -platform among the arguments;
// `program` is how to start the program again.
QString missingDisplayMessage(const QString &program, const QStringList &arguments);
