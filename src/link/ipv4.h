#pragma once

#include <QString>

// True for exactly four dot-separated decimal parts of 1 to 3 digits, each 0..255, and
// nothing else: no blanks, no host names, none of the short forms ("127.1") that the
// system resolver would accept.
bool isDottedIPv4(const QString &text);
