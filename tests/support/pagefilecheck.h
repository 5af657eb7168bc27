#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Checks shared by the tests that kill a process while it writes the page store.

// The keys of one page, "CH1" .. "CH8".
const QStringList &pageChannelKeys();

// Why the file at `path` is not a whole page store grown from `original` (CR LF line ends,
// every line but the channel keys as it was, 32 channel keys in order); empty when it is.
QString pageFileDefect(const QString &path, const QByteArray &original);

// A number from the environment (a kill count, a seed), or the fallback.
quint32 settingFromEnvironment(const char *name, quint32 fallback);
