/*
 * Checks the page count and the channel count first, then sends the PageCount and PageOn pair and,
 * for each page, a PageSelect with that page's values. The source is asked for a page's levels
 * only just before that page goes out.
 */
#include "pagedownloadrunner.h"

#include "commandsends.h"
#include "conversion.h"
#include "frames.h"
#include "pagedownload.h"

PageDownloadRunner::PageDownloadRunner(FrameSender &sender) : m_sender(sender) {}

void PageDownloadRunner::run(int maxPage, int channels, const PageSource &source)
{
    PageDownload::checkMaxPage(maxPage);
    if (channels != 2 && channels != 4 && channels != 8)
        throw AppError(QStringLiteral("A page carries 2, 4 or 8 channels, not %1.").arg(channels));

    // The page count goes first.
    CommandSends::send(m_sender,
                       CommandSends::pageFrames(protocol::pageCount(maxPage), protocol::pageOn()));
    // Pages are numbered from 1. A short level list or a non-integer text throws at its page, and
    // pages sent before it stay sent.
    for (int page = 1; page <= maxPage; ++page) {
        const QStringList levels = source.levels(page);
        if (levels.size() < channels)
            throw AppError(QStringLiteral("Page %1 has %2 levels, not %3.")
                               .arg(page)
                               .arg(levels.size())
                               .arg(channels));
        const QByteArray values = PageDownload::pageValues(levels, channels);
        CommandSends::send(m_sender, CommandSends::pageFrames(protocol::pageSelect(page), values));
        source.sent(page);
    }
}
