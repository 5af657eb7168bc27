#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVector>

// The page download without a window, over the pages of a PageStore. The download sends
// PageCount and PageOn, then each page's PageSelect and values, two frames a step
// (CommandSends::pageFrames).
namespace PageDownload {

// Past page 4 there is no page to send: throws AppError, before anything is sent.
void checkMaxPage(int maxPage);

// The page-values frame of the first `channels` level texts (2, 4 or 8), CH1 first. A text
// that is not an integer throws AppError.
QByteArray pageValues(const QStringList &levelTexts, int channels);

struct Step
{
    QByteArray first;
    QByteArray second;
};
// The whole download from pages read beforehand, one step per entry: PageCount and PageOn,
// then PageSelect and values for pages 1 .. maxPage. Every value is converted before the
// first step is returned.
QVector<Step> steps(int maxPage, const QVector<QStringList> &pages, int channels);

} // namespace PageDownload
