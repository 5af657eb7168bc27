#pragma once

#include <QHostAddress>
#include <QString>
#include <optional>

// The address of a target entry: exactly four dot-separated decimal parts of 1 to 3 digits,
// each 0..255, and nothing else: no blanks, no host names, none of the short forms
// ("127.1") that the system resolver would accept. A leading zero is decimal, as the user
// reads it: "127.0.0.010" is 127.0.0.10, never octal. Empty for anything else.
std::optional<QHostAddress> dottedIPv4(const QString &text);
