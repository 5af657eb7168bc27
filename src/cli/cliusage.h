#pragma once

#include <QString>

// Checking of command-line values: each failure throws AppError naming the argument.

// The program's text-to-integer conversion, its error prefixed with the argument's name.
int checkedNumber(const QString &argument, const QString &text);
// The same, and within minimum..maximum.
int checkedNumber(const QString &argument, const QString &text, int minimum, int maximum);

// One line per command, for the program's --help.
QString commandSummary();
