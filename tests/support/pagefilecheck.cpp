#include "pagefilecheck.h"

#include <QFile>
#include <QList>

namespace {

QList<QByteArray> linesBesidesChannels(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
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
    if (!bytes.endsWith("\r\n") || bytes.count('\n') != bytes.count("\r\n"))
        return QStringLiteral("line ends changed");
    if (linesBesidesChannels(bytes) != linesBesidesChannels(original))
        return QStringLiteral("lines besides the channel keys changed");
    qsizetype channelLines = 0;
    for (const QByteArray &line : bytes.split('\n')) {
        if (!line.startsWith("CH"))
            continue;
        if (!line.startsWith(pageChannelKeys().at(channelLines % 8).toLatin1() + '='))
            return QStringLiteral("channel line out of order: ") + QString::fromUtf8(line);
        ++channelLines;
    }
    if (channelLines != 32)
        return QStringLiteral("%1 channel lines").arg(channelLines);
    return QString();
}

quint32 settingFromEnvironment(const char *name, quint32 fallback)
{
    bool ok = false;
    const quint32 value = qEnvironmentVariable(name).toUInt(&ok);
    return ok ? value : fallback;
}
