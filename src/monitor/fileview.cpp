/*
 * Shows a file too large to hold in memory as a read-only wrapped text box with selection, find
 * and a screen reader interface. All text comes from m_text, which gives lines, character starts
 * and decoding by byte position. Each line is split into segments, and each segment is wrapped
 * into rows that are cached by the segment's start. Scrolling, painting, hit tests and the scroll
 * bar all work on these rows from m_top. Find searches the text one MiB piece at a time. A zero
 * timer counts the hits a few MiB per tick, and hitsBefore walks from the last position it was
 * asked about.
 */
#include "fileview.h"

#include "accessiblefactory.h"
#include "actionsaccessible.h"
#include "rowbreaker.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>
#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// Bytes decoded per piece when searching; counting takes eight pieces per timer tick.
constexpr qint64 FindPiece = 1 << 20;

} // namespace

// What a screen reader gets of the box: its name, its text through the text interface, read
// from the file where it lies, and the entries of its menu as actions. Offsets count the
// file's bytes after its mark, one a character in ASCII text; line ends come as they are in
// the file.
class FileViewAccessible : public ActionsAccessible, public QAccessibleTextInterface
{
public:
    explicit FileViewAccessible(FileView *view) : ActionsAccessible(view, QAccessible::EditableText)
    {
    }

    // Only the text interface is served from this class; every other interface comes from the
    // widget base.
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    // The box is read-only but its text can be selected, so a screen reader reads it as a
    // multi-line document.
    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.multiLine = true;
        state.selectableText = true;
        return state;
    }

    // Only selection index 0 exists. An empty selection reports none and leaves both offsets at 0.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex == 0 && selectionCount() == 1) {
            *startOffset = offsetOf(view()->selectionStart());
            *endOffset = offsetOf(view()->selectionEnd());
        }
    }
    int selectionCount() const override
    {
        return view()->selectionEnd() > view()->selectionStart() ? 1 : 0;
    }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    // Collapses the selection to its start rather than clearing the position.
    void removeSelection(int) override
    {
        view()->setSelection(view()->selectionStart(), view()->selectionStart());
    }
    // The selection index is ignored. Offsets outside the text are clamped by positionOf.
    void setSelection(int, int startOffset, int endOffset) override
    {
        view()->setSelection(positionOf(startOffset), positionOf(endOffset));
    }
    // The caret is taken to be the selection's end.
    int cursorPosition() const override { return offsetOf(view()->selectionEnd()); }
    void setCursorPosition(int position) override
    {
        view()->setSelection(positionOf(position), positionOf(position));
    }

    using QAccessibleWidget::text;
    QString text(int startOffset, int endOffset) const override
    {
        return fileText().text(positionOf(startOffset), positionOf(endOffset));
    }
    // Every boundary type is handled as lines. The first line has no line before it, so asking
    // from it gives an empty string at 0.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType, int *startOffset,
                             int *endOffset) const override
    {
        int start = 0;
        int end = 0;
        lineAt(offset, &start, &end);
        if (start == 0) {
            *startOffset = *endOffset = 0;
            return QString();
        }
        return lineAt(start - 1, startOffset, endOffset);
    }
    // On the last line, or in an empty file, the answer is an empty string at characterCount.
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType, int *startOffset,
                            int *endOffset) const override
    {
        const qsizetype line = fileText().lineAt(positionOf(offset));
        if (line + 1 >= fileText().lineCount()) {
            *startOffset = *endOffset = characterCount();
            return QString();
        }
        return lineAt(offsetOf(fileText().lineStart(line + 1)), startOffset, endOffset);
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int *startOffset,
                         int *endOffset) const override
    {
        // One offset is one byte, so offset 5 gives the range [5, 6). At the end the range is
        // empty.
        if (type == QAccessible::CharBoundary) {
            *startOffset = offset;
            *endOffset = std::min(offset + 1, characterCount());
            return text(*startOffset, *endOffset);
        }
        if (type == QAccessible::NoBoundary) {
            *startOffset = 0;
            *endOffset = characterCount();
            return text(0, *endOffset);
        }
        return lineAt(offset, startOffset, endOffset); // words and sentences by their line
    }
    // Accessibility offsets are ints, so a file holding more than INT_MAX bytes after its mark
    // reports INT_MAX.
    int characterCount() const override
    {
        return int(
            std::min<qint64>(INT_MAX, fileText().endPosition() - fileText().beginPosition()));
    }

    // No character geometry is given; the rectangle is empty.
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint &point) const override
    {
        return offsetOf(view()->positionAt(view()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int startIndex, int) override
    {
        view()->scrollToPosition(positionOf(startIndex));
    }
    // The text has no attributes, so the range is empty at the asked offset.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    FileView *view() const { return static_cast<FileView *>(widget()); }
    const FileText &fileText() const { return view()->fileText(); }
    // Turns a file position into an offset from beginPosition, capped at INT_MAX like
    // characterCount.
    int offsetOf(qint64 position) const
    {
        return int(std::min<qint64>(INT_MAX, position - fileText().beginPosition()));
    }
    // Clamps to [beginPosition, endPosition], so a negative offset or one past the end still names
    // a real position.
    qint64 positionOf(int offset) const
    {
        return std::clamp(fileText().beginPosition() + offset, fileText().beginPosition(),
                          fileText().endPosition());
    }
    // The line that holds the offset, its end included.
    QString lineAt(int offset, int *startOffset, int *endOffset) const
    {
        const qsizetype line = fileText().lineAt(positionOf(offset));
        // A negative line means the file has no lines.
        if (line < 0) {
            *startOffset = *endOffset = 0;
            return QString();
        }
        *startOffset = offsetOf(fileText().lineStart(line));
        *endOffset = line + 1 < fileText().lineCount() ? offsetOf(fileText().lineStart(line + 1))
                                                       : characterCount();
        return text(*startOffset, *endOffset);
    }
};

// The vertical bar is always shown so that the wrap width does not change when it would appear.
// Lines wrap, so there is no horizontal bar.
FileView::FileView(QWidget *parent) : TextBox(parent)
{
    installAccessibleFactory<FileView, FileViewAccessible>();
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    QScrollBar *bar = verticalScrollBar();
    // Steps and pages go by rows; a drag goes to the row at that place in the file.
    connect(bar, &QScrollBar::actionTriggered, this, [this, bar](int action) {
        switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            scrollRows(1);
            break;
        case QAbstractSlider::SliderSingleStepSub:
            scrollRows(-1);
            break;
        case QAbstractSlider::SliderPageStepAdd:
            scrollRows(rowsPerPage());
            break;
        case QAbstractSlider::SliderPageStepSub:
            scrollRows(-rowsPerPage());
            break;
        // Drags and other moves reach the valueChanged handler below instead.
        default:
            return;
        }
        // The bar has already moved its slider by its own step. Setting it here makes the step
        // match the row-based top, and the valueChanged this causes equals barValue(m_top), so it
        // is ignored.
        bar->setSliderPosition(barValue(m_top));
    });
    // m_settingBar keeps updateScrollBar's own changes out. A value maps back to a position by
    // undoing the shift: with m_barShift 2, value 100 gives beginPosition + 400, which setTop then
    // snaps to a row start.
    connect(bar, &QScrollBar::valueChanged, this, [this](int value) {
        if (!m_settingBar && value != barValue(m_top))
            setTop(m_text.beginPosition() + (qint64(value) << m_barShift));
    });

    m_copy = addKeyedAction(tr("&Copy"), QKeySequence::keyBindings(QKeySequence::Copy));
    connect(m_copy, &QAction::triggered, this, &FileView::copy);
    m_selectAll =
        addKeyedAction(tr("Select &All"), QKeySequence::keyBindings(QKeySequence::SelectAll));
    connect(m_selectAll, &QAction::triggered, this, &FileView::selectAll);
    m_find = addKeyedAction(QStringLiteral("&Find..."), {QKeySequence(Qt::CTRL | Qt::Key_F)});
    connect(m_find, &QAction::triggered, this, &FileView::openFind);
    m_findNext = addKeyedAction(QStringLiteral("Find &Next"), {QKeySequence(Qt::Key_F3)});
    m_findPrevious =
        addKeyedAction(QStringLiteral("Find Pre&vious"), {QKeySequence(Qt::SHIFT | Qt::Key_F3)});
    // Next and previous do nothing until the find bar has been opened once.
    connect(m_findNext, &QAction::triggered, this, [this] {
        if (m_findBar)
            m_findBar->findNext();
    });
    connect(m_findPrevious, &QAction::triggered, this, [this] {
        if (m_findBar)
            m_findBar->findPrevious();
    });
    // Measures now so that row layout works before the box is first shown.
    measure();
}

FileView::~FileView() = default;

// Cached rows hold positions in the old file, so they must go before any layout happens.
void FileView::showFile(const QString &fileName)
{
    m_text.open(fileName);
    m_segmentRows.clear();
    resetSelection(m_text.beginPosition());
    if (m_findBar)
        restartCount();
    // Finds the smallest shift that brings the end position into int range for the scroll bar. For
    // an end of 5,000,000,000 the shift is 2, since 1,250,000,000 fits in INT_MAX and
    // 2,500,000,000 does not.
    m_barShift = 0;
    while ((m_text.endPosition() >> m_barShift) > INT_MAX)
        ++m_barShift;
    m_top = m_text.beginPosition();
    setTop(m_top);
}

void FileView::clear()
{
    // Closes the text, then runs the same reset of selection, count, bar and top that showFile
    // does.
    m_text.close();
    showFile(QString());
}

// Joins the lines with '\n'. The last line gets one only when bytes follow its end, that is, when
// a line end closes the file.
QString FileView::text() const
{
    QString text;
    for (qsizetype line = 0; line < m_text.lineCount(); ++line) {
        text += m_text.text(m_text.lineStart(line), m_text.lineEnd(line));
        if (line + 1 < m_text.lineCount() || m_text.lineEnd(line) < m_text.endPosition())
            text += u'\n';
    }
    return text;
}

void FileView::measure()
{
    // Must run before any layout and again whenever the font or wrap width changes, because row
    // starts depend on both.
    const QFontMetricsF metrics(font());
    // The row height is at least 1, so rowsPerPage and positionAt never divide by zero.
    m_rowHeight = std::max(1, fontMetrics().lineSpacing());
    m_ascent = metrics.ascent();
    m_advances = latin1Advances(metrics);
    // Cached wide advances belong to the old font.
    m_wideAdvances.clear();
    // The box's own size, not the viewport's: a box never shown yet has its size, but its
    // viewport is laid out only when it is first shown.
    m_wrapWidth = std::max(1, maximumViewportSize().width() - 2 * Margin);
    m_segmentRows.clear();
}

// Widths of UTF-16 units. A low surrogate has width 0 and the high surrogate carries the width of
// the replacement character, so a pair is counted once. Units of 256 and above are measured once
// and then cached.
qreal FileView::advance(char16_t c) const
{
    if (c < 256)
        return m_advances[c];
    if (QChar::isLowSurrogate(c))
        return 0;
    const auto known = m_wideAdvances.constFind(c);
    if (known != m_wideAdvances.cend())
        return *known;
    const qreal width = QFontMetricsF(font()).horizontalAdvance(
        QChar::isHighSurrogate(c) ? QChar(QChar::ReplacementCharacter) : QChar(c));
    m_wideAdvances.insert(c, width);
    return width;
}

// Splits a line into pieces of about SegmentBytes, each starting at a character start, so that
// wrapping a very long line only decodes one piece. At lineStart + 2.5 × SegmentBytes, k is 2. It
// steps back while piece k's start is past the position, or at the line end, because moving the
// start to a character start can push it forward.
FileView::Segment FileView::segmentAt(qint64 position) const
{
    Segment segment;
    segment.line = m_text.lineAt(position);
    // When the file has no lines, the segment is empty at beginPosition.
    if (segment.line < 0) {
        segment.start = segment.end = m_text.beginPosition();
        return segment;
    }
    const qint64 lineStart = m_text.lineStart(segment.line);
    const qint64 lineEnd = m_text.lineEnd(segment.line);
    position = std::min(position, lineEnd);
    const auto startOf = [&](qint64 k) {
        return k == 0 ? lineStart
                      : std::min(lineEnd, m_text.characterStartFrom(lineStart + k * SegmentBytes));
    };
    qint64 k = (position - lineStart) / SegmentBytes;
    while (k > 0 && (startOf(k) > position || startOf(k) >= lineEnd))
        --k;
    segment.start = startOf(k);
    // The last piece runs to the line end; any other piece runs to the start of the next one.
    segment.end = lineStart + (k + 1) * SegmentBytes < lineEnd ? startOf(k + 1) : lineEnd;
    return segment;
}

// As a log box wraps, with the row starts its file's positions.
const std::vector<qint64> &FileView::rowStarts(const Segment &segment) const
{
    // The returned reference points into the cache. Callers use it before calling again, because a
    // later call may clear the cache or insert into it.
    const auto known = m_segmentRows.constFind(segment.start);
    if (known != m_segmentRows.cend())
        return *known;
    // Keeps the cache small by dropping all of it once it passes 256 segments.
    if (m_segmentRows.size() > 256)
        m_segmentRows.clear();
    QString text;
    std::vector<qint64> starts;
    m_text.decode(segment.start, segment.end, text, starts);
    std::vector<qint64> rows{segment.start};
    RowBreaker breaker;
    breaker.setWidth(m_wrapWidth);
    breaker.startLine(0);
    // The breaker reports break points as indexes into the decoded text, and starts maps each
    // index back to its file position.
    breaker.take(
        0, text, [this](char16_t c) { return advance(c); },
        [&](qint64 at) { rows.push_back(starts[size_t(at)]); });
    return *m_segmentRows.insert(segment.start, std::move(rows));
}

// Finds the wrapped row that holds a position. With row starts {100, 180, 260}, position 200 makes
// upper_bound point at 260, so index 1 and the row is [180, 260). A position before the first
// start is taken as index 0.
FileView::Row FileView::rowAt(qint64 position) const
{
    const Segment segment = segmentAt(position);
    const std::vector<qint64> &starts = rowStarts(segment);
    const auto after = std::upper_bound(starts.begin(), starts.end(), position);
    const size_t index = size_t(std::max<std::ptrdiff_t>(1, after - starts.begin()) - 1);
    Row row;
    row.start = starts[index];
    row.end = index + 1 < starts.size() ? starts[index + 1] : segment.end;
    // A row ends its line only when it reaches the line end, not at a segment break.
    row.endsLine = segment.line >= 0 && row.end == m_text.lineEnd(segment.line);
    return row;
}

// Inside a line, the next row starts where this one ends. After a line's last row comes the first
// row of the next line. Returns false after the file's last row.
bool FileView::nextRow(const Row &row, Row &next) const
{
    if (!row.endsLine) {
        next = rowAt(row.end);
        return true;
    }
    const qsizetype line = m_text.lineAt(row.start);
    if (line < 0 || line + 1 >= m_text.lineCount())
        return false;
    next = rowAt(m_text.lineStart(line + 1));
    return true;
}

bool FileView::previousRow(const Row &row, Row &previous) const
{
    const qsizetype line = m_text.lineAt(row.start);
    if (line < 0)
        return false;
    // Not the first row of its line, so the byte before its start lies in the row above.
    if (row.start > m_text.lineStart(line)) {
        previous = rowAt(row.start - 1);
        return true;
    }
    if (line == 0)
        return false;
    // The line end of the previous line falls in that line's last row.
    previous = rowAt(m_text.lineEnd(line - 1));
    return true;
}

// Gives up to count rows, starting with the one that holds the position, and fewer at the end of
// the file. It is empty for an empty file or a count of zero or less.
std::vector<FileView::Row> FileView::rowsFrom(qint64 position, int count) const
{
    std::vector<Row> rows;
    if (m_text.lineCount() == 0 || count <= 0)
        return rows;
    rows.push_back(rowAt(position));
    Row next;
    while (int(rows.size()) < count && nextRow(rows.back(), next))
        rows.push_back(next);
    return rows;
}

// x has one more entry than the text: x[i] is the left edge of unit i and the last entry is the
// row's width. An empty row still gets its start, so xAt can look it up.
FileView::LaidOutRow FileView::layOut(const Row &row) const
{
    LaidOutRow laidOut;
    m_text.decode(row.start, row.end, laidOut.text, laidOut.starts);
    if (laidOut.starts.empty())
        laidOut.starts.push_back(row.start);
    laidOut.x.reserve(size_t(laidOut.text.size()) + 1);
    qreal x = 0;
    for (const QChar c : std::as_const(laidOut.text)) {
        laidOut.x.push_back(x);
        x += advance(c.unicode());
    }
    laidOut.x.push_back(x);
    return laidOut;
}

// Full rows below the top margin, at least one.
int FileView::rowsPerPage() const
{
    return std::max(1, (maximumViewportSize().height() - Margin) / m_rowHeight);
}

int FileView::barValue(qint64 position) const
{
    return int((position - m_text.beginPosition()) >> m_barShift);
}

// Snaps the position to the start of its row. If fewer than a page of rows lie below it, the top
// moves back until the page is full: with a page of 20 and 5 rows left, it moves back 15 rows.
void FileView::setTop(qint64 position)
{
    Row top = rowAt(std::clamp(position, m_text.beginPosition(), m_text.endPosition()));
    // The last page stays full.
    const int page = rowsPerPage();
    // Any change of top goes through here, so the bar and the painting follow it.
    const int below = int(rowsFrom(top.start, page).size());
    Row previous;
    for (int i = below; i < page && previousRow(top, previous); ++i)
        top = previous;
    m_top = m_text.lineCount() > 0 ? top.start : m_text.beginPosition();
    updateScrollBar();
    viewport()->update();
}

// Walks row by row and stops quietly at either end of the file. Moving onto the last page is then
// undone in part by setTop keeping that page full.
void FileView::scrollRows(qint64 rows)
{
    Row row = rowAt(m_top);
    Row other;
    for (; rows > 0 && nextRow(row, other); --rows)
        row = other;
    for (; rows < 0 && previousRow(row, other); ++rows)
        row = other;
    setTop(row.start);
}

void FileView::scrollToPosition(qint64 position)
{
    // Does nothing when the position is already on screen. A row's end counts as on screen only
    // where it is the end of a line.
    const std::vector<Row> rows = rowsFrom(m_top, rowsPerPage());
    if (!rows.empty() && position >= rows.front().start &&
        (position < rows.back().end || (position == rows.back().end && rows.back().endsLine)))
        return;
    // Brings the position's row to the top, then moves back half a page so that the row sits near
    // the middle.
    setTop(position);
    scrollRows(-rowsPerPage() / 2);
}

void FileView::updateScrollBar()
{
    QScrollBar *bar = verticalScrollBar();
    // Setting range and value emits valueChanged, which must not move the top again.
    m_settingBar = true;
    bar->setRange(0, barValue(m_text.endPosition()));
    const std::vector<Row> rows = rowsFrom(m_top, rowsPerPage());
    // One page of the bar is the bytes shown on screen, shifted like every bar value, and at least
    // 1.
    bar->setPageStep(std::max(1, rows.empty() ? 1 : barValue(rows.back().end) - barValue(m_top)));
    bar->setValue(barValue(m_top));
    m_settingBar = false;
}

QStringList FileView::visibleRows() const
{
    QStringList shown;
    // One extra row allows for a row that is partly shown. A row is listed only if its top lies
    // inside the viewport.
    for (const Row &row : rowsFrom(m_top, rowsPerPage() + 1)) {
        if (Margin + int(shown.size()) * m_rowHeight >= maximumViewportSize().height())
            break;
        shown.append(shownText(m_text.text(row.start, row.end)));
    }
    return shown;
}

void FileView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setFont(font());
    // Hits are marked only while the find bar is shown.
    const QString query = m_findBar && m_findBar->isVisible() ? m_count.query : QString();
    const Qt::CaseSensitivity sensitivity = m_count.sensitivity;
    const qint64 from = selectionStart();
    const qint64 to = selectionEnd();
    int top = Margin;
    for (const Row &row : rowsFrom(m_top, rowsPerPage() + 1)) {
        if (top >= viewport()->height())
            break;
        const LaidOutRow laidOut = layOut(row);
        // Maps a file position in this row to x. A position past the row's last unit maps to the
        // row's right edge, through the cap at x's last index.
        const auto xAt = [&](qint64 position) {
            const auto at =
                std::lower_bound(laidOut.starts.begin(), laidOut.starts.end(), position);
            return Margin +
                   laidOut.x[size_t(std::min<std::ptrdiff_t>(
                       at - laidOut.starts.begin(), std::ptrdiff_t(laidOut.x.size()) - 1))];
        };
        // Hits of the find bar on screen, then the selection.
        for (qsizetype hit = query.isEmpty() ? -1 : laidOut.text.indexOf(query, 0, sensitivity);
             hit >= 0; hit = laidOut.text.indexOf(query, hit + 1, sensitivity)) {
            const qreal left = Margin + laidOut.x[size_t(hit)];
            const qreal right = Margin + laidOut.x[size_t(hit + query.size())];
            painter.fillRect(QRectF(left, top, right - left, m_rowHeight),
                             QColor(0xFF, 0xE0, 0x70));
        }
        const qint64 selectedFrom = std::max(from, row.start);
        const qint64 selectedTo = std::min(to, row.end);
        // When the selection goes on past the end of this row's line, a space's width is added so
        // that the selected line end can be seen.
        const bool lineEndSelected = row.endsLine && from <= row.end && to > row.end;
        if (selectedFrom < selectedTo || lineEndSelected) {
            const qreal left = xAt(selectedFrom);
            qreal right = xAt(std::max(selectedFrom, selectedTo));
            if (lineEndSelected)
                right += m_advances[u' ']; // the line's end is selected too
            painter.fillRect(QRectF(left, top, right - left, m_rowHeight),
                             palette().brush(QPalette::Highlight));
        }
        for (qsizetype i = 0; i < laidOut.text.size(); ++i) {
            const char16_t c = laidOut.text[i].unicode();
            // Low surrogates are drawn with their high half. The characters hiddenInLine reports
            // are skipped.
            if (QChar::isLowSurrogate(c) || hiddenInLine(c))
                continue;
            const qint64 at = laidOut.starts[size_t(i)];
            const bool selected = at >= from && at < to;
            painter.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
            const qreal x = Margin + laidOut.x[size_t(i)];
            // Characters shownByCode are drawn as codeText on a faint box the width of their
            // advance.
            if (shownByCode(c)) {
                QColor box = palette().color(QPalette::Text);
                box.setAlpha(28);
                painter.fillRect(QRectF(x + 0.5, top + 1, advance(c) - 1, m_rowHeight - 2), box);
                painter.drawText(QPointF(x + CodePadding, top + m_ascent), codeText(c));
            } else {
                const bool pair = QChar::isHighSurrogate(c) && i + 1 < laidOut.text.size();
                painter.drawText(QPointF(x, top + m_ascent), laidOut.text.mid(i, pair ? 2 : 1));
            }
        }
        top += m_rowHeight;
    }
}

void FileView::resizeEvent(QResizeEvent *event)
{
    // The find bar is placed again for the new size.
    QAbstractScrollArea::resizeEvent(event);
    if (m_findBar)
        m_findBar->place();
    // Rows are measured again only when the wrap width changes, since measure drops the row cache.
    // setTop still runs so the last page stays full at the new height.
    if (std::max(1, maximumViewportSize().width() - 2 * Margin) != m_wrapWidth)
        measure();
    setTop(m_top);
}

void FileView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        measure();
        setTop(m_top);
    }
}

void FileView::wheelEvent(QWheelEvent *event)
{
    // A notch of 120 gives 3 rows. A delta under 40, as small touchpad moves give, makes 0 steps
    // and goes to the base class.
    const int steps = event->angleDelta().y() / 40; // three rows a notch
    if (steps == 0)
        return QAbstractScrollArea::wheelEvent(event);
    scrollRows(-steps);
    event->accept();
}

void FileView::keyPressEvent(QKeyEvent *event)
{
    // Start and end of a line act on the whole file, since the box has no caret. Going to the end
    // lets setTop keep the last page full.
    if (event->matches(QKeySequence::MoveToStartOfDocument) ||
        event->matches(QKeySequence::MoveToStartOfLine))
        setTop(m_text.beginPosition());
    else if (event->matches(QKeySequence::MoveToEndOfDocument) ||
             event->matches(QKeySequence::MoveToEndOfLine))
        setTop(m_text.endPosition());
    else if (event->key() == Qt::Key_Down)
        scrollRows(1);
    else if (event->key() == Qt::Key_Up)
        scrollRows(-1);
    else if (event->key() == Qt::Key_PageDown)
        scrollRows(rowsPerPage());
    else if (event->key() == Qt::Key_PageUp)
        scrollRows(-rowsPerPage());
    else
        QAbstractScrollArea::keyPressEvent(event);
}

qint64 FileView::positionAt(const QPoint &point) const
{
    // The row under the point. A point above the first row counts as row 0, and one below the last
    // row of the file falls on that last row.
    const int index = std::max(0, int(std::floor(qreal(point.y() - Margin) / m_rowHeight)));
    const std::vector<Row> rows = rowsFrom(m_top, index + 1);
    if (rows.empty())
        return m_text.beginPosition();
    const LaidOutRow laidOut = layOut(rows.back());
    const qreal x = point.x() - Margin;
    // Returns the boundary nearest to x. Between edges at 10 and 18, an x below 14 gives the unit
    // at 10. Past every midpoint the row's end is returned.
    for (size_t i = 0; i + 1 < laidOut.x.size(); ++i) {
        if (x < (laidOut.x[i] + laidOut.x[i + 1]) / 2)
            return laidOut.starts[i];
    }
    return rows.back().end;
}

void FileView::contextMenuEvent(QContextMenuEvent *event)
{
    // These enabled states hold only while the menu is open. The actions are restored afterwards
    // so their shortcuts keep working.
    m_copy->setEnabled(selectionEnd() > selectionStart());
    const bool searching = m_findBar && !m_count.query.isEmpty();
    m_findNext->setEnabled(searching);
    m_findPrevious->setEnabled(searching);
    QMenu menu(this);
    menu.addActions({m_copy, m_selectAll});
    menu.addSeparator();
    menu.addActions({m_find, m_findNext, m_findPrevious});
    menu.exec(event->globalPos());
    m_copy->setEnabled(true);
    m_findNext->setEnabled(true);
    m_findPrevious->setEnabled(true);
}

QString FileView::selectedText() const
{
    QString text;
    const qint64 from = selectionStart();
    const qint64 to = selectionEnd();
    // Each selected part of a line goes through shownText. A '\n' is added only where the
    // selection goes on past that line's end.
    for (qsizetype line = std::max<qsizetype>(0, m_text.lineAt(from));
         from < to && line < m_text.lineCount() && m_text.lineStart(line) < to; ++line) {
        const qint64 lineEnd = m_text.lineEnd(line);
        text +=
            shownText(m_text.text(std::max(from, m_text.lineStart(line)), std::min(to, lineEnd)));
        if (lineEnd < to)
            text += u'\n';
    }
    return text;
}

void FileView::selectAll()
{
    if (m_text.lineCount() == 0)
        return;
    // Selection ends at the last line's end, so a line end that closes the file is not included.
    setSelection(m_text.beginPosition(), m_text.lineEnd(m_text.lineCount() - 1));
}

void FileView::openFind()
{
    // The find bar is made on the first request and kept.
    if (!m_findBar)
        m_findBar = new FindBar(*this, *this);
    m_findBar->open();
}

void FileView::reserveTop(int height)
{
    // Reserves a strip above the rows through the viewport margin, so the rows start below it.
    setViewportMargins(0, height, 0, 0);
}

void FileView::updateHitMarks()
{
    viewport()->update();
}

// Typing finds from where the box is: the start of the selection.
void FileView::setFindQuery(const QString &text, Qt::CaseSensitivity sensitivity)
{
    // Collapsing the selection makes the next find begin at its start rather than after the
    // current hit.
    setSelection(selectionStart(), selectionStart());
    m_count.query = text;
    m_count.sensitivity = sensitivity;
    restartCount();
}

// Hits that start in [from, to), in order, to onHit(start, end) until it returns false. The
// text is read a MiB at a time, the pieces overlapping by the length of what is looked for.
template <typename OnHit>
void FileView::scanHits(const QString &query, Qt::CaseSensitivity sensitivity, qint64 from,
                        qint64 to, OnHit onHit) const
{
    // The overlap is four bytes for each UTF-16 unit of the query.
    const qint64 overlap = query.size() * 4;
    QString text;
    std::vector<qint64> starts;
    for (qint64 piece = from; piece < to;) {
        // Piece ends are moved to character starts. Hits starting at or after next are left to the
        // next piece, so a hit read in the overlap is not reported twice.
        const qint64 next = m_text.characterStartFrom(std::min(to, piece + FindPiece));
        const qint64 readTo =
            m_text.characterStartFrom(std::min(m_text.endPosition(), next + overlap));
        m_text.decode(piece, readTo, text, starts);
        for (qsizetype at = text.indexOf(query, 0, sensitivity); at >= 0;
             at = text.indexOf(query, at + 1, sensitivity)) {
            if (starts[size_t(at)] >= next)
                break;
            if (!onHit(starts[size_t(at)], starts[size_t(at + query.size())]))
                return;
        }
        // Stops when the piece could not move on, so the loop cannot run forever.
        if (next <= piece)
            break;
        piece = next;
    }
}

qint64 FileView::countHits(qint64 from, qint64 to) const
{
    qint64 count = 0;
    scanHits(m_count.query, m_count.sensitivity, from, to, [&count](qint64, qint64) {
        ++count;
        return true;
    });
    return count;
}

// The hits of the find bar's text are counted a few MiB at a time, between events.
void FileView::restartCount()
{
    m_count = Count{m_count.query, m_count.sensitivity};
    m_count.countedTo = m_text.beginPosition();
    m_count.done = m_count.query.isEmpty();
    if (!m_count.done)
        m_countTimer.start(0, this);
}

void FileView::timerEvent(QTimerEvent *event)
{
    if (event->timerId() != m_countTimer.timerId())
        return QAbstractScrollArea::timerEvent(event);
    // Counts 8 MiB per tick, ending at a character start, and tells the find bar after each tick.
    constexpr qint64 Step = 8 * FindPiece;
    const qint64 to = m_text.characterStartFrom(m_count.countedTo + Step);
    m_count.hits += countHits(m_count.countedTo, to);
    m_count.countedTo = to;
    if (to >= m_text.endPosition()) {
        m_count.done = true;
        m_countTimer.stop();
    }
    if (m_findBar)
        m_findBar->countChanged();
}

// Hits before a position, from the last one asked for: going from hit to hit costs the text
// between them.
qint64 FileView::hitsBefore(qint64 position)
{
    const qint64 begin = m_text.beginPosition();
    // Counting starts again from the top when nothing has been asked yet (beforeAt negative) or
    // when the position is nearer the top than the last asked one. With beforeAt 900, position 100
    // and begin 0, the distance 800 is more than 100, so only [0, 100) is counted.
    const bool shorterFromTheTop =
        position < m_count.beforeAt && m_count.beforeAt - position > position - begin;
    if (m_count.beforeAt < 0 || shorterFromTheTop) {
        m_count.beforeAt = begin;
        m_count.hitsBeforeAt = 0;
    }
    if (position >= m_count.beforeAt)
        m_count.hitsBeforeAt += countHits(m_count.beforeAt, position);
    else
        m_count.hitsBeforeAt -= countHits(position, m_count.beforeAt);
    m_count.beforeAt = position;
    return m_count.hitsBeforeAt;
}

bool FileView::find(const QString &query, Qt::CaseSensitivity sensitivity, bool forward)
{
    // Going forward with a selection starts one past its start so that the selected hit is not
    // found again. Going back searches before the selection start.
    const qint64 from =
        forward && selectionEnd() > selectionStart() ? selectionStart() + 1 : selectionStart();
    const Hit hit = findHit(query, sensitivity, from, forward);
    if (hit.start < 0)
        return false;
    showHit(hit.start, hit.end);
    return true;
}

FindTarget::Hit FileView::findNextHit(qint64 from)
{
    return findHit(m_count.query, m_count.sensitivity, from, true);
}

FindTarget::Hit FileView::findPreviousHit(qint64 before)
{
    return findHit(m_count.query, m_count.sensitivity, before, false);
}

// Selects the hit and scrolls it into view only when it is off screen.
void FileView::showHit(qint64 from, qint64 to)
{
    setSelection(from, to);
    scrollToPosition(from);
}

// The first hit at or after `from` or the last one before it, going round the ends. The text is
// searched a MiB at a time, the pieces overlapping by the length of what is looked for; a hit
// never holds a line end, since what is looked for has none.
FindTarget::Hit FileView::findHit(const QString &query, Qt::CaseSensitivity sensitivity,
                                  qint64 from, bool forward) const
{
    // An empty query or an empty file gives the empty Hit, which callers test by its negative
    // start.
    if (query.isEmpty() || m_text.lineCount() == 0)
        return {};
    const qint64 begin = m_text.beginPosition();
    const qint64 end = m_text.endPosition();
    const qint64 overlap = query.size() * 4;
    QString text;
    std::vector<qint64> starts;
    // The first hit starting in [from, to), or the last one when going back.
    const auto search = [&](qint64 from, qint64 to, qint64 &hitStart, qint64 &hitEnd) {
        if (forward) {
            bool found = false;
            scanHits(query, sensitivity, from, to, [&](qint64 start, qint64 stop) {
                hitStart = start;
                hitEnd = stop;
                found = true;
                return false;
            });
            return found;
        }
        // Reads pieces backwards from the end of the range. Each piece is read past pieceEnd by
        // the overlap, so a hit that starts before pieceEnd and ends after it is still found. Hits
        // starting at or after pieceEnd are skipped because they belong to a later piece or lie
        // outside the range.
        for (qint64 pieceEnd = to; pieceEnd > from;) {
            const qint64 piece = m_text.characterStartFrom(std::max(from, pieceEnd - FindPiece));
            const qint64 readTo = m_text.characterStartFrom(std::min(end, pieceEnd + overlap));
            m_text.decode(piece, readTo, text, starts);
            for (qsizetype at = text.lastIndexOf(query, -1, sensitivity); at >= 0;
                 at = at > 0 ? text.lastIndexOf(query, at - 1, sensitivity) : -1) {
                if (starts[size_t(at)] >= pieceEnd)
                    continue;
                hitStart = starts[size_t(at)];
                hitEnd = starts[size_t(at + query.size())];
                return true;
            }
            if (piece <= from)
                break;
            pieceEnd = piece;
        }
        return false;
    };
    Hit hit;
    const qint64 start = m_text.characterStartFrom(from);
    // Wraps around: forward looks in [start, end) and then in [begin, start), and backward looks
    // in [begin, start) and then in [start, end).
    const bool found =
        forward
            ? search(start, end, hit.start, hit.end) || search(begin, start, hit.start, hit.end)
            : search(begin, start, hit.start, hit.end) || search(start, end, hit.start, hit.end);
    return found ? hit : Hit{};
}

QString FileView::findStatus() const
{
    return m_findBar ? m_findBar->status() : QString();
}

#include "moc_fileview.cpp"
