/*
 * Reads, checks and writes target-list files. load checks the file's kind and size, reads it and
 * passes the text to parse, which cuts comments, skips blank lines and throws at the first line
 * that is not a dotted IPv4 address. save runs the same check on every entry before format builds
 * the text and replaceFile writes it.
 */
#include "targetfile.h"

#include "conversion.h"
#include "filereplace.h"
#include "ipv4.h"

#include <QFile>
#include <QFileInfo>

namespace TargetFile {

QStringList parse(const QString &text, const QString &fileName)
{
    QStringList targets;
    // Splitting on LF alone still reads CR LF files, because trimmed() later drops the CR left at
    // each line's end.
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines.at(i);
        const qsizetype comment = line.indexOf(u'#');
        if (comment >= 0)
            line.truncate(comment);
        line = line.trimmed();
        if (line.isEmpty())
            continue;
        // The line number counts from 1 and includes blank and comment lines, so a bad entry on
        // the third line of text is reported as ":3".
        if (!dottedIPv4(line))
            throw AppError(QStringLiteral("%1:%2: '%3' is not a dotted IPv4 address")
                               .arg(fileName)
                               .arg(i + 1)
                               .arg(entryForMessage(line)));
        targets.append(line);
    }
    return targets;
}

QByteArray format(const QStringList &targets)
{
    QByteArray text = "# K-Series targets: one address a line (kseries-cli --targets FILE)\n";
    for (const QString &target : targets)
        text += target.toUtf8() + '\n';
    return text;
}

QStringList load(const QString &fileName)
{
    const QFileInfo info(fileName);
    // A missing file passes both checks (its size reads as 0) and fails at open with the system's
    // reason.
    if (info.exists() && !info.isFile())
        throw AppError(QStringLiteral("%1: not a regular file").arg(fileName));
    if (info.size() > MaxSize)
        throw AppError(QStringLiteral("%1: longer than %2 bytes").arg(fileName).arg(MaxSize));
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("%1: %2").arg(fileName, file.errorString()));
    return parse(QString::fromUtf8(file.read(MaxSize + 1)), fileName);
}

void save(const QString &fileName, const QStringList &targets)
{
    // A file that neither "Load Targets..." nor kseries-cli would take is not written.
    for (const QString &target : targets) {
        // All entries are checked before anything is written, so a refused list leaves the old
        // file as it was.
        if (!dottedIPv4(target))
            throw writeError(fileName, QStringLiteral("the list holds '%1', which is not a dotted "
                                                      "IPv4 address")
                                           .arg(entryForMessage(target)));
    }
    replaceFile(fileName, format(targets));
}

} // namespace TargetFile
