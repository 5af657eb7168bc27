#include "pagedownload.h"

#include "conversion.h"
#include "frames.h"
#include "inistore.h"

#include <QVector>

namespace PageDownload {

QString sectionOf(int page)
{
    return QStringLiteral("PAGE%1").arg(page);
}

const QStringList &channelKeys()
{
    static const QStringList keys{"CH1", "CH2", "CH3", "CH4", "CH5", "CH6", "CH7", "CH8"};
    return keys;
}

QString defaultLevel()
{
    return QStringLiteral("000");
}

QStringList readPage(const QString &storeFile, int page)
{
    return IniStore(storeFile).readSection(sectionOf(page), channelKeys(), defaultLevel());
}

void checkMaxPage(int maxPage)
{
    if (maxPage > PageCount)
        throw AppError(QStringLiteral("MAX PAGE %1: the page store holds %2 pages at most. "
                                      "Nothing was sent.")
                           .arg(maxPage)
                           .arg(PageCount));
}

QByteArray pageValues(const QStringList &levelTexts, int channels)
{
    QVector<int> levels;
    for (int channel = 1; channel <= channels; ++channel)
        levels.append(toInt(levelTexts.at(channel - 1)));
    return protocol::brightValueList(levels);
}

QVector<Step> steps(int maxPage, const QVector<QStringList> &pages, int channels)
{
    checkMaxPage(maxPage);
    QVector<Step> steps{{protocol::pageCount(maxPage), protocol::pageOn()}};
    for (int page = 1; page <= maxPage; ++page)
        steps.append({protocol::pageSelect(page), pageValues(pages.at(page - 1), channels)});
    return steps;
}

} // namespace PageDownload
