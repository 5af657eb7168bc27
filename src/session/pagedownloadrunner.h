#pragma once

#include <QStringList>
#include <functional>

class FrameSender;

// Where the page download takes its pages from. `levels` gives a page's level texts, CH1
// first, just before the page is sent; `sent` hears when its two frames went out. The window
// switches its page store there; kseries-cli reads a file.
struct PageSource
{
    std::function<QStringList(int page)> levels;
    std::function<void(int page)> sent = [](int) {};
};

// The page download: PageCount and PageOn, then for each page 1 .. maxPage PageSelect and
// the page's values, two frames a step (CommandSends::pageFrames). It runs to its end inside
// the call, with no pause: the frames leave back to back, as they always have.
class PageDownloadRunner
{
public:
    explicit PageDownloadRunner(FrameSender &sender);

    // Checks maxPage (PageDownload::checkMaxPage) and `channels` (2, 4 or 8) before anything
    // is sent. A level text that is not an integer ends the download at its page, before the
    // page is sent, as does a failed send; frames already sent stay sent.
    void run(int maxPage, int channels, const PageSource &source);

private:
    FrameSender &m_sender;
};
