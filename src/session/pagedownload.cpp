/*
 * Checks a page download's page count against the store, and encodes one page's channel levels
 * into a single bright-value frame.
 */
#include "pagedownload.h"

#include "conversion.h"
#include "frames.h"
#include "pagestore.h"

namespace PageDownload {

void checkMaxPage(int maxPage)
{
    // A count equal to PageStore::PageCount passes; only larger counts throw.
    if (maxPage > PageStore::PageCount)
        throw AppError(QStringLiteral("MAX PAGE %1: the page store holds %2 pages at most. "
                                      "Nothing was sent.")
                           .arg(maxPage)
                           .arg(PageStore::PageCount));
}

QByteArray pageValues(const QStringList &levelTexts, int channels)
{
    QVector<int> levels;
    // Only the first `channels` texts are used, CH1 first; channels 0 gives a frame with no data.
    for (int channel = 1; channel <= channels; ++channel)
        levels.append(toInt(levelTexts.at(channel - 1)));
    return protocol::brightValueList(levels);
}

} // namespace PageDownload
