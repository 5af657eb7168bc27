#include "programpath.h"

#include <QFileInfo>
#include <QRegularExpression>

QString pasteableProgramPath(const QString &fallback)
{
    QString path = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (path.isEmpty())
        path = fallback;
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+,:@%=-]+$"));
    if (plain.match(path).hasMatch())
        return path;
    // Single quotes keep every character but the single quote itself.
    path.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + path + u'\'';
}
