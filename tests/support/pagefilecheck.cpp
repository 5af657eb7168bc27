/*
 * Helpers for tests that kill a writer of the page store. KilledStore puts the original in a
 * temporary directory. runUntilKilled starts the process, waits for its ready text and kills it
 * after a delay. pageFileDefect then judges the file that was left, and strayFiles lists anything
 * else the kill left behind.
 */
#include "pagefilecheck.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QThread>

namespace {

QList<QByteArray> linesBesidesChannels(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    // Channel lines are dropped so that the comparison ignores their values, which the writer may
    // change.
    lines.removeIf([](const QByteArray &line) { return line.startsWith("CH"); });
    return lines;
}

} // namespace

const QStringList &pageChannelKeys()
{
    static const QStringList keys{"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"};
    return keys;
}

QString pageFileDefect(const QString &path, const QByteArray &original)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read: ") + file.errorString();
    const QByteArray bytes = file.readAll();
    // Every LF must belong to a CR LF and the file must end with one; an empty file fails here.
    if (!bytes.endsWith("\r\n") || bytes.count('\n') != bytes.count("\r\n"))
        return QStringLiteral("line ends changed");
    if (linesBesidesChannels(bytes) != linesBesidesChannels(original))
        return QStringLiteral("lines besides the channel keys changed");
    qsizetype channelLines = 0;
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.startsWith("CH"))
            continue;
        // The key cycles with the count modulo 8, so the 9th channel line must start with "CH1="
        // again. The "=" keeps a longer key with the same prefix from passing.
        if (!line.startsWith(pageChannelKeys().at(channelLines % 8).toLatin1() + '='))
            return QStringLiteral("channel line out of order: ") + QString::fromUtf8(line);
        ++channelLines;
    }
    // Exactly 32 channel lines are required, which is four full runs of the eight keys.
    if (channelLines != 32)
        return QStringLiteral("%1 channel lines").arg(channelLines);
    return QString();
}

quint32 settingFromEnvironment(const char *name, quint32 fallback)
{
    bool ok = false;
    // An unset, empty or non-numeric variable fails toUInt and yields the fallback; "0" is
    // accepted as 0.
    const quint32 value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}

KilledStore::KilledStore(const QByteArray &original)
    : m_path(m_dir.filePath(QStringLiteral("default.ini")))
{
    QFile file(m_path);
    // The store counts as valid only if the directory was made and the whole original was written
    // and flushed.
    m_valid = m_dir.isValid() && file.open(QIODevice::WriteOnly) &&
              file.write(original) == original.size() && file.flush();
}

QStringList KilledStore::strayFiles() const
{
    QStringList paths;
    const QStringList entries =
        QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry != QStringLiteral("default.ini"))
            paths << m_dir.filePath(entry);
    }
    return paths;
}

QByteArray runUntilKilled(QProcess &process, const QByteArray &ready, unsigned long delayUs,
                          QString *error)
{
    const QString name = QFileInfo(process.program()).fileName();
    const auto failed = [&](const QString &what) {
        *error = QStringLiteral("%1 %2: %3")
                     .arg(name, what, QString::fromLocal8Bit(process.readAllStandardError()));
    };
    error->clear();
    process.start();
    if (!process.waitForStarted()) {
        failed(QStringLiteral("did not start (%1)").arg(process.errorString()));
        return QByteArray();
    }
    QByteArray output;
    // Each wait lasts up to 10 seconds, so the loop gives up only after that long with no new
    // output.
    while (!output.contains(ready) && process.waitForReadyRead(10000))
        output += process.readAllStandardOutput();
    if (!output.contains(ready)) {
        failed(QStringLiteral("did not come up"));
        process.kill();
        process.waitForFinished(5000);
        return output;
    }
    QThread::usleep(delayUs);
    process.kill();
    if (!process.waitForFinished(5000)) {
        failed(QStringLiteral("did not end when killed"));
        return output;
    }
    // Output written after the last read and before the kill is collected once the process has
    // ended.
    output += process.readAllStandardOutput();
    // A killed process ends with CrashExit, so a normal exit means it finished before the kill.
    if (process.exitStatus() != QProcess::CrashExit)
        failed(QStringLiteral("stopped on its own"));
    return output;
}
