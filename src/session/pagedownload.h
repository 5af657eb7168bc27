#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVector>

// The checks and the page-values frame of the page download (PageDownloadRunner).
namespace PageDownload {

// Past page 4 there is no page to send: throws AppError, before anything is sent.
void checkMaxPage(int maxPage);

// The page-values frame of the first `channels` level texts (2, 4 or 8), CH1 first. A text
// that is not an integer throws AppError.
QByteArray pageValues(const QStringList &levelTexts, int channels);

} // namespace PageDownload
