#pragma once

#include "filetext.h"
#include "textbox.h"

#include <QBasicTimer>
#include <QColor>
#include <QHash>
#include <array>
#include <vector>

class QAction;

// A read-only box that shows one file's text, however large, without holding it: it keeps the
// file open (FileText) and reads, decodes and lays out only the rows on screen, working out
// the rows of a line as it scrolls to them. It wraps as a log box does with LogView::Wrap::
// AtBlanks: a row ends after a blank where it has one, a word wider than the row breaks
// between characters, a quoted run of hex digits between two bytes. A line longer than
// SegmentBytes also starts a new row at each SegmentBytes of it, so that its rows can be
// worked out from any of those points: a line of 50 MB scrolls without wrapping all of it.
// Characters that fonts draw alike or not at all show as their code in a box, "<1B>".
//
// The scroll bar stands for the position in the file. Wheel, arrows, page keys, Home and End
// scroll by rows; the mouse selects; the context menu and its keys copy, select all and find
// (FindBar, as in a log box).
class FileView : public TextBox
{
    Q_OBJECT
public:
    static constexpr qint64 SegmentBytes = 64 * 1024;

    explicit FileView(QWidget *parent = nullptr);
    ~FileView() override;

    // Shows the file's text from its top, replacing what was shown; no file, no text.
    void showFile(const QString &fileName);
    void clear();
    const FileText &fileText() const { return m_text; }
    // The whole text, each line ended by a line feed but an open last line: for tests and
    // small files.
    QString text() const;

    // The rows on screen, top to bottom, as shown.
    QStringList visibleRows() const;
    qint64 firstVisiblePosition() const { return m_top; }
    void scrollToPosition(qint64 position);
    void scrollRows(qint64 rows);

    // Selected text as shown; the rows of one line join, lines end with a line feed.
    QString selectedText() const override;
    void selectAll();

    // The find bar, made when first opened.
    void openFind();
    FindBar *findBar() const { return m_findBar; }
    // From the hit selected, or the cursor, round the ends. A hit found is selected and
    // brought into view; false when there is none.
    bool find(const QString &text, Qt::CaseSensitivity sensitivity, bool forward);
    QString findStatus() const;

    qint64 positionAt(const QPoint &point) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void timerEvent(QTimerEvent *event) override;

private:
    struct Segment
    {
        qsizetype line = 0;
        qint64 start = 0;
        qint64 end = 0;
    };
    struct Row
    {
        qint64 start = 0;
        qint64 end = 0;
        bool endsLine = false;
    };
    struct LaidOutRow
    {
        QString text;
        std::vector<qint64> starts; // of each character, and the row's end
        std::vector<qreal> x;       // left edge of each character, and the row's right edge
    };

    void measure();
    qreal advance(char16_t c) const;
    Segment segmentAt(qint64 position) const;
    const std::vector<qint64> &rowStarts(const Segment &segment) const;
    Row rowAt(qint64 position) const;
    bool nextRow(const Row &row, Row &next) const;
    bool previousRow(const Row &row, Row &previous) const;
    std::vector<Row> rowsFrom(qint64 position, int count) const;
    LaidOutRow layOut(const Row &row) const;
    int rowsPerPage() const;
    void setTop(qint64 position);
    void updateScrollBar();
    int barValue(qint64 position) const;
    Hit findHit(const QString &query, Qt::CaseSensitivity sensitivity, qint64 from,
                bool forward) const;
    template <typename OnHit>
    void scanHits(const QString &query, Qt::CaseSensitivity sensitivity, qint64 from, qint64 to,
                  OnHit onHit) const;
    qint64 countHits(qint64 from, qint64 to) const;
    void restartCount();

    // Finding, for the find bar.
    void setFindQuery(const QString &text, Qt::CaseSensitivity sensitivity) override;
    Hit findNextHit(qint64 from) override;
    Hit findPreviousHit(qint64 before) override;
    void showHit(qint64 from, qint64 to) override;
    qint64 findOrigin() const override { return selectionStart(); }
    qint64 firstPosition() const override { return m_text.beginPosition(); }
    qint64 endPosition() const override { return m_text.endPosition(); }
    qint64 hitCount() override { return m_count.hits; }
    bool hitsCounted() const override { return m_count.done; }
    qint64 hitsBefore(qint64 position) override;
    void updateHitMarks() override;
    void reserveTop(int height) override;

    static constexpr int Margin = 4;

    FileText m_text;
    qint64 m_top = 0;
    int m_barShift = 0; // the scroll bar's value is the position shifted right by this
    bool m_settingBar = false;
    qreal m_wrapWidth = 1;
    int m_rowHeight = 1;
    qreal m_ascent = 0;
    std::array<qreal, 256> m_advances{};
    mutable QHash<char16_t, qreal> m_wideAdvances;
    // The rows of the segments worked out lately, by where they start.
    mutable QHash<qint64, std::vector<qint64>> m_segmentRows;

    FindBar *m_findBar = nullptr;
    // The hits of the find bar's text, as counted so far.
    struct Count
    {
        QString query;
        Qt::CaseSensitivity sensitivity = Qt::CaseInsensitive;
        qint64 countedTo = 0;
        qint64 hits = 0;
        bool done = true;
        qint64 beforeAt = -1; // the last position hitsBefore() was asked for
        qint64 hitsBeforeAt = 0;
    } m_count;
    QBasicTimer m_countTimer;
    QAction *m_copy;
    QAction *m_selectAll;
    QAction *m_find;
    QAction *m_findNext;
    QAction *m_findPrevious;
};
