#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class QProcess;

// Checks shared by the tests that kill a process while it writes the page store.

// The keys of one page, "CH1" .. "CH8".
const QStringList &pageChannelKeys();

// Why the file at `path` is not a whole page store grown from `original` (CR LF line ends,
// every line but the channel keys as it was, 32 channel keys in order); empty when it is.
QString pageFileDefect(const QString &path, const QByteArray &original);

// A number from the environment (a kill count, a seed), or the fallback.
quint32 settingFromEnvironment(const char *name, quint32 fallback);

// A page store named "default.ini" in a directory of its own, first holding `original`.
class KilledStore
{
public:
    explicit KilledStore(const QByteArray &original);

    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }
    // Paths of everything else in the directory: what a kill left beside the store.
    QStringList strayFiles() const;

private:
    QTemporaryDir m_dir;
    QString m_path;
    bool m_valid = false;
};

// Starts `process`, waits until its output holds `ready`, kills it `delayUs` microseconds
// later and returns all it wrote. `error` says why not when it did not come up or ended on
// its own.
QByteArray runUntilKilled(QProcess &process, const QByteArray &ready, unsigned long delayUs,
                          QString *error);
