/*
 * Shows a growing TextLog as wrapped rows in a scroll area whose vertical bar counts rows, not
 * pixels. m_rows holds the start position of each row. Appended text is not wrapped at once:
 * logAppended() asks the shared FrameClock, and its tick calls takeIn(). takeIn() drops rows of
 * text the log let go, wraps the new text through RowBreaker, moves the bar and repaints only what
 * changed. rewrap() throws away every row and wraps the whole log again when the width, font, wrap
 * mode or times change. Painting lays out the rows on screen into glyph runs and keeps them for
 * the next paint. LogHold decides whether the bar follows the end; LogSearch and FindBar find.
 */
#include "logview.h"

#include "accessiblefactory.h"
#include "findbar.h"
#include "logfilewriter.h"
#include "loghold.h"
#include "logsearch.h"
#include "logviewaccessible.h"
#include "textlog.h"

#include <QAccessible>
#include <QApplication>
#include <QBasicTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Wrapping reads the log this many characters at a time, so a very long line is never copied whole
// into one string.
constexpr qsizetype WrapChunk = 4096;

// The faint box behind a character shown by its code is the text colour at a low alpha, so it
// works on light and dark palettes.
QColor codeBackground(const QPalette &palette)
{
    QColor color = palette.color(QPalette::Text);
    color.setAlpha(28);
    return color;
}

} // namespace

// A scroll bar that paints again only when it would look different: a log that grows at
// the end changes range and value every frame, mostly without moving the handle a pixel.
class LogView::ScrollBar : public QScrollBar
{
public:
    explicit ScrollBar(QWidget *parent) : QScrollBar(Qt::Vertical, parent) {}

    // Sets range and value while sliderChange() is muted. It then compares the handle rectangle
    // and the at-top and at-bottom flags with the last ones painted, and repaints once only if one
    // of them differs. For example, one more row in a log of 10,000 rows moves the handle less
    // than a pixel, so nothing repaints.
    void setRangeAndValue(int maximum, int value)
    {
        m_holding = true;
        setRange(0, maximum);
        setValue(value);
        m_holding = false;
        const Look now = look();
        if (now != m_look)
            QScrollBar::sliderChange(SliderValueChange);
        m_look = now;
    }

protected:
    // Changes made outside setRangeAndValue() repaint as usual and record the look they leave
    // behind.
    void sliderChange(SliderChange change) override
    {
        if (m_holding)
            return;
        m_look = look();
        QScrollBar::sliderChange(change);
    }

private:
    struct Look
    {
        QRect handle;
        bool atTop = false;
        bool atBottom = false;
        bool operator!=(const Look &other) const
        {
            return handle != other.handle || atTop != other.atTop || atBottom != other.atBottom;
        }
    };
    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        // The handle's rectangle as the current style lays it out for this range and value.
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider,
                                        this),
                value() == minimum(), value() == maximum()};
    }

    bool m_holding = false;
    Look m_look;
};

// One clock for all log boxes: the boxes with new text take it in on the same tick, so their
// window repaints once however many of them changed. Text after a quiet spell is taken in at
// the next frame of the screen; while text keeps coming, ticks are BusyFrameMs apart, since
// each costs every box a scroll and a paint and a log read by a person needs no more.
class LogView::FrameClock : public QObject
{
public:
    static FrameClock &instance()
    {
        // Made on first use as a child of the application. The QPointer lets a later call notice
        // that the clock was deleted and make a new one.
        static QPointer<FrameClock> clock;
        if (!clock)
            clock = new FrameClock(QCoreApplication::instance());
        return *clock;
    }

    void request(LogView *view)
    {
        // A box already waiting is not queued twice, and a timer already running covers every box
        // added to the list. The wait is one screen frame or what is left of BusyFrameMs since the
        // last tick, whichever is longer. A frame comes from the refresh rate, or 60 Hz when that
        // is unknown, and is kept within 8–40 ms. At 60 Hz the frame is 17 ms: 20 ms after a tick
        // the wait is max(17, 50) = 50 ms, and after a quiet second it is 17 ms.
        if (isWaiting(view))
            return;
        m_waiting.emplace_back(view);
        if (m_timer.isActive())
            return;
        const QScreen *screen = view->screen();
        const qreal rate = screen && screen->refreshRate() > 0 ? screen->refreshRate() : 60;
        const int frame = qBound(8, qRound(1000 / rate), 40);
        const qint64 sinceTick = m_lastTick.isValid() ? m_lastTick.elapsed() : BusyFrameMs;
        m_timer.start(int(std::max<qint64>(frame, BusyFrameMs - sinceTick)), this);
    }
    bool isWaiting(const LogView *view) const
    {
        return std::any_of(m_waiting.begin(), m_waiting.end(),
                           [view](const QPointer<LogView> &waiting) { return waiting == view; });
    }

protected:
    void timerEvent(QTimerEvent *event) override
    {
        // Timer events that are not this clock's timer go on to QObject.
        if (event->timerId() != m_timer.timerId())
            return QObject::timerEvent(event);
        m_timer.stop();
        // The tick time restarts before the boxes take in, so the next request measures
        // BusyFrameMs from this tick.
        m_lastTick.start();
        // The list is swapped out before the loop, so a request made while taking in lands in a
        // fresh list. Boxes deleted since their request are skipped.
        for (const QPointer<LogView> &view : std::exchange(m_waiting, {})) {
            if (view)
                view->takeIn();
        }
    }

private:
    using QObject::QObject;

    // New text is on screen within this time and a paint (and, on a serial line, 10 ms
    // of gathering) after it arrives: within 100 ms.
    static constexpr qint64 BusyFrameMs = 70;

    QBasicTimer m_timer;
    QElapsedTimer m_lastTick;
    std::vector<QPointer<LogView>> m_waiting;
};

LogView::LogView(QWidget *parent) : TextBox(parent), m_bar(new ScrollBar(this))
{
    // The ScrollBar subclass goes in before anything sets a range or a step on the bar.
    setVerticalScrollBar(m_bar);
    installAccessibleFactory<LogView, LogViewAccessible>();

    // The bar is always shown, so the wrap width, taken from maximumViewportSize(), stays the same
    // whether or not the rows fill a page.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    // One step of the bar is one row.
    verticalScrollBar()->setSingleStep(1);
    m_hold = new LogHold(*this);
    connect(m_hold, &LogHold::followingChanged, this, [this] { updateActions(); });
    buildActions();
}

LogView::~LogView() = default;

void LogView::showLog(TextLog &log)
{
    // Stops taking the signals of the log shown before.
    if (m_log)
        m_log->disconnect(this);
    m_log = &log;
    connect(&log, &TextLog::appended, this, &LogView::logAppended);
    connect(&log, &TextLog::frontDropped, this, &LogView::logDropped);
    connect(&log, &TextLog::cleared, this, &LogView::logCleared);
    // The selection is reset to the new log's first position.
    resetSelection(log.beginPosition());
    m_hold->setLog(&log);
    // They searched the log shown before.
    delete std::exchange(m_findBar, nullptr);
    delete std::exchange(m_search, nullptr);
    m_fileWriter.reset();
    placeFindBar();
    rewrap();
    updateActions();
}

void LogView::setWrap(Wrap wrap)
{
    if (wrap == m_wrap)
        return;
    m_wrap = wrap;
    rewrap();
}

void LogView::setTimesShown(bool shown)
{
    if (shown == m_timesShown)
        return;
    m_timesShown = shown;
    rewrap();
    updateActions();
}

void LogView::logAppended()
{
    // Only a flag is set here; the wrap waits for the clock's tick, so many appends within one
    // frame are wrapped together.
    m_textArrived = true;
    if (isVisible()) // a hidden box takes in what it missed when it is shown
        FrameClock::instance().request(this);
}

void LogView::logDropped()
{
    const qint64 begin = m_log->beginPosition();
    // The selection keeps only what is left from the log's new beginning. The rows themselves are
    // trimmed in the next takeIn().
    keepSelectionFrom(begin);
    m_textDropped = true;
}

void LogView::logCleared()
{
    resetSelection(0);
    // setLog() makes the hold follow again.
    m_hold->setLog(m_log); // follows again
    rewrap();
}

bool LogView::framePending() const
{
    return FrameClock::instance().isWaiting(this);
}

void LogView::takeIn()
{
    if (!m_log || !(m_textArrived || m_textDropped))
        return;
    const bool dropped = std::exchange(m_textDropped, false);
    if (dropped) {
        const qint64 begin = m_log->beginPosition();
        qsizetype droppedRows = 0;
        // If even the wrapped text lies before the new beginning, every row is gone. Otherwise
        // leading rows are dropped while the next row starts at or before begin, and a first row
        // the drop cut into is moved to start at begin. For example, rows 0, 80, 160 with begin
        // 100 become rows 100 and 160, with 1 row dropped.
        if (m_wrapped <= begin) {
            droppedRows = m_rows.size();
            m_rows.clear();
            m_wrapped = begin;
        } else {
            while (m_rows.size() > 1 && m_rows.at(1) <= begin) {
                m_rows.pop_front();
                ++droppedRows;
            }
            if (!m_rows.empty() && m_rows.front() < begin)
                m_rows.setFront(begin);
        }
        // The rows on screen stay where they are.
        m_shiftingRows = true;
        m_hold->setQuiet(true);
        QScrollBar *bar = verticalScrollBar();
        // The bar's value is a row index, so it goes down by the number of rows dropped.
        // m_shiftingRows stops scrollContentsBy() from moving pixels, and quiet keeps LogHold from
        // treating this move as the user's.
        bar->setValue(int(std::max<qsizetype>(0, bar->value() - droppedRows)));
        m_hold->setQuiet(false);
        m_shiftingRows = false;
    }
    const bool arrived = std::exchange(m_textArrived, false);
    // Taken before wrapping, since the last row was the open one and may now hold more text. It is
    // -1 when there were no rows.
    const qsizetype openRow = m_rows.size() - 1;
    if (arrived)
        wrapNewText();
    // Jumps to the end only when text arrived and the box follows.
    updateScrollBar(arrived && following());
    // A holding box that follows its end updates its mark and the state it reports to
    // accessibility tools.
    if (arrived && m_followsEnd && !following()) {
        m_hold->textTakenIn();
        announceState();
    }
    // A drop shifts every row, and without new text or an earlier row there is no row to start a
    // partial repaint from, so the whole viewport is repainted.
    if (dropped || !arrived || openRow < 0) {
        viewport()->update();
    } else {
        // Scrolling moved what was on screen already; what is left to paint is the row that
        // took more text and the rows after it.
        const int top = std::max(0, rowTop(openRow));
        viewport()->update(0, top, viewport()->width(), viewport()->height() - top);
    }
    if (arrived)
        announceNewText();
}

void LogView::rewrap()
{
    // Holding, the box keeps the text it showed at its top.
    const qint64 top = m_log && !m_rows.empty() && !following() ? firstVisiblePosition() : -1;
    // The pending flags are cleared because the full wrap below covers everything the log holds
    // now.
    m_textArrived = m_textDropped = false;
    m_rows.clear();
    m_laidOut.clear();
    // At least 1 pixel, because rows per page and mouse positions are divided by the row height.
    m_rowHeight = std::max(1, fontMetrics().lineSpacing());
    const QFontMetricsF metrics(font());
    m_gutterWidth =
        m_timesShown ? qCeil(metrics.horizontalAdvance(QStringLiteral("00:00:00.000 "))) : 0;
    m_ascent = metrics.ascent();
    m_rawFont = QRawFont::fromFont(font());
    m_glyphs.fill(0);
    // Glyph indexes for 0x20–0xFF are looked up once. A 0 means there is no single glyph, and
    // makeRun() then falls back to QStaticText.
    for (char16_t c = 0x20; c < 256; ++c) {
        const QList<quint32> glyph = m_rawFont.glyphIndexesForString(QString(QChar(c)));
        if (glyph.size() == 1 && m_rawFont.supportsCharacter(QChar(c)))
            m_glyphs[c] = glyph.front();
    }
    m_advances = latin1Advances(metrics);
    // The box's own size, not the viewport's: a box never shown yet has its size, but its
    // viewport is laid out only when it is first shown.
    m_wrapWidth = std::max(1, maximumViewportSize().width() - 2 * Margin - m_gutterWidth);
    m_breaker.setWidth(m_wrapWidth);
    m_breaker.setBreaks(m_wrap == Wrap::AtBlanks ? RowBreaker::Breaks::AtBlanks
                                                 : RowBreaker::Breaks::BetweenCharacters);
    if (m_log) {
        // Wrapping starts at the log's first position. m_announced moves to the end so that a
        // rewrap is not announced as new text.
        m_wrapped = m_log->beginPosition();
        m_announced = m_log->endPosition();
        wrapNewText();
    }
    updateScrollBar(following());
    // Scrolls quietly to the row that now holds the old top position, so LogHold stays holding.
    if (top >= 0) {
        m_hold->setQuiet(true);
        verticalScrollBar()->setValue(int(rowAt(top)));
        m_hold->setQuiet(false);
    }
    viewport()->update();
}

void LogView::wrapNewText()
{
    // Resumes at m_wrapped, the first position not yet wrapped. A row starts at each line's start,
    // or mid-line when every row was dropped. The breaker is fed the line in WrapChunk pieces and
    // adds a row wherever it breaks. A line still open at the log's end stops the loop with
    // m_wrapped at its current end; the next call continues the same line without starting a row,
    // so the breaker's state carries over from one frame to the next.
    const qint64 end = m_log->endPosition();
    while (m_wrapped < end) {
        const qsizetype line = m_log->lineAt(m_wrapped);
        const qint64 lineEnd = m_log->lineEnd(line);
        if (m_wrapped == m_log->lineStart(line) || m_rows.empty()) {
            m_breaker.startLine(m_wrapped);
            m_rows.push_back(m_wrapped);
        }
        const auto advance = [this](char16_t c) { return this->advance(c); };
        const auto rowStarted = [this](qint64 at) { m_rows.push_back(at); };
        while (m_wrapped < lineEnd) {
            const qint64 to = std::min(lineEnd, m_wrapped + WrapChunk);
            m_breaker.take(m_wrapped, m_log->text(m_wrapped, to), advance, rowStarted);
            m_wrapped = to;
        }
        if (!m_log->lineClosed(line))
            break;
        m_wrapped = m_log->lineNext(line);
    }
}

qreal LogView::advance(char16_t c) const
{
    // Characters below 256 come from the table. A low surrogate adds nothing, so a surrogate pair
    // is as wide as one replacement character, measured for its high half.
    if (c < 256)
        return m_advances[c];
    if (QChar::isLowSurrogate(c))
        return 0;
    return QFontMetricsF(font()).horizontalAdvance(
        QChar::isHighSurrogate(c) ? QChar(QChar::ReplacementCharacter) : QChar(c));
}

void LogView::updateScrollBar(bool toEnd)
{
    m_hold->setQuiet(true);
    // The page step changes only when the number of rows per page does.
    const int page = rowsPerPage();
    if (m_bar->pageStep() != page)
        m_bar->setPageStep(page);
    // The maximum is the number of rows beyond one page, so the last row sits at the bottom: 250
    // rows with a page of 40 give 210. Without toEnd, the value is kept but clamped to that
    // maximum.
    const int maximum = int(std::max<qsizetype>(0, m_rows.size() - page));
    m_bar->setRangeAndValue(maximum, toEnd ? maximum : std::min(m_bar->value(), maximum));
    m_hold->setQuiet(false);
}

void LogView::announceNewText()
{
    const qint64 end = m_log->endPosition();
    if (QAccessible::isActive()) {
        const qint64 begin = m_log->beginPosition();
        // Announces the text added since the last announcement, but not before the log's
        // beginning, since that text has been dropped. Offsets count from that beginning.
        // m_announced moves on even while accessibility is off.
        const qint64 from = std::max(m_announced, begin);
        QAccessibleTextInsertEvent event(this, int(from - begin),
                                         LogViewAccessible::spokenText(*m_log, from, end));
        QAccessible::updateAccessibility(&event);
    }
    m_announced = end;
}

QString LogView::stateDescription() const
{
    QString text;
    if (m_followsEnd) {
        const QString waiting = m_hold->waiting();
        text = following()         ? QStringLiteral("Following new lines")
               : waiting.isEmpty() ? QStringLiteral("Holding")
                                   : QStringLiteral("Holding, ") + waiting;
    }
    if (m_timesShown)
        text += text.isEmpty() ? QStringLiteral("Times shown") : QStringLiteral(", times shown");
    return text;
}

void LogView::announceState()
{
    if (!QAccessible::isActive())
        return;
    const QString now = stateDescription();
    // An event goes out only when the description actually changed.
    if (now == m_announcedState)
        return;
    m_announcedState = now;
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

qint64 LogView::rowEnd(qsizetype row) const
{
    const qint64 start = m_rows.at(row);
    const qint64 lineEnd = m_log->lineEnd(m_log->lineAt(start));
    // A row ends where the next row starts, but never past its own line's end. The last row ends
    // at what is wrapped so far.
    if (row + 1 < m_rows.size())
        return std::min(m_rows.at(row + 1), lineEnd);
    return std::min(lineEnd, m_wrapped);
}

qsizetype LogView::rowAt(qint64 position) const
{
    // The last row starting at or before the position, or 0 for positions before the first row.
    // With rows 0, 80, 160, position 100 gives row 1.
    return std::max<qsizetype>(0, m_rows.upperBound(position) - 1);
}

int LogView::rowsPerPage() const
{
    // Whole rows that fit below the top margin: 400 px with a 4 px margin and 16 px rows gives 24.
    return std::max(1, (maximumViewportSize().height() - Margin) / m_rowHeight);
}

int LogView::rowTop(qsizetype row) const
{
    // Measured from the row at the bar's value, so rows above the screen get a negative top.
    return Margin + int(row - verticalScrollBar()->value()) * m_rowHeight;
}

bool LogView::startsLine(qsizetype row) const
{
    const qint64 start = m_rows.at(row);
    return start == m_log->lineStart(m_log->lineAt(start));
}

LogView::LaidOutRow LogView::layOutRow(qsizetype row) const
{
    LaidOutRow laidOut;
    laidOut.start = m_rows.at(row);
    laidOut.end = rowEnd(row);
    laidOut.endsLine = laidOut.end == m_log->lineEnd(m_log->lineAt(laidOut.start));
    const QString text = m_log->text(laidOut.start, laidOut.end);
    laidOut.x.reserve(size_t(text.size()) + 1);
    QString run;
    qreal runX = 0;
    qreal x = 0;
    // Consecutive ordinary characters gather into one run. A character shown by its code gets its
    // own marked run, and a hidden character takes its advance but draws nothing. x holds the left
    // edge of each character, plus one final entry for the row's right edge.
    const auto endRun = [&] {
        if (!run.isEmpty())
            laidOut.runs.push_back(makeRun(runX, 0, false, run));
        run.clear();
    };
    for (const QChar c : text) {
        laidOut.x.push_back(x);
        const qreal width = advance(c.unicode());
        if (shownByCode(c.unicode())) {
            endRun();
            laidOut.runs.push_back(makeRun(x, width, true, codeText(c.unicode())));
        } else if (!hiddenInLine(c.unicode())) {
            if (run.isEmpty())
                runX = x;
            run += c;
        }
        x += width;
    }
    endRun();
    laidOut.x.push_back(x);
    return laidOut;
}

LogView::Run LogView::makeRun(qreal x, qreal width, bool marked, const QString &text) const
{
    // Builds glyph indexes placed on the baseline by the cached advances, as long as each
    // character is in the Latin-1 table and has a glyph. The first character that does not turns
    // the whole run into a prepared QStaticText instead.
    Run run{x, width, marked, QGlyphRun(), QStaticText()};
    QList<quint32> glyphs;
    QList<QPointF> positions;
    glyphs.reserve(text.size());
    positions.reserve(text.size());
    qreal at = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 256 || m_glyphs[u] == 0) {
            run.text = QStaticText(text);
            run.text.setTextFormat(Qt::PlainText);
            run.text.prepare(QTransform(), font());
            return run;
        }
        glyphs.append(m_glyphs[u]);
        positions.append(QPointF(at, m_ascent));
        at += m_advances[u];
    }
    run.glyphs.setRawFont(m_rawFont);
    run.glyphs.setGlyphIndexes(glyphs);
    run.glyphs.setPositions(positions);
    return run;
}

void LogView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    painter.setFont(font());
    QHash<qint64, LaidOutRow> onScreen;
    const int height = viewport()->height();
    const std::vector<qint64> hits = hitsOnScreen();
    const qsizetype hitLength = hits.empty() ? 0 : highlighted()->length();
    // Every row on screen is laid out, even outside the paint region, so that m_laidOut ends up
    // holding exactly the rows on screen. A kept layout is reused only if its end still matches;
    // the open last row may have grown, and then it is laid out again.
    for (qsizetype row = verticalScrollBar()->value(); row < m_rows.size(); ++row) {
        const int top = rowTop(row);
        if (top >= height)
            break;
        const auto kept = m_laidOut.find(m_rows.at(row));
        LaidOutRow laidOut =
            kept != m_laidOut.end() && kept->end == rowEnd(row) ? std::move(*kept) : layOutRow(row);
        if (event->region().intersects(QRect(0, top, viewport()->width(), m_rowHeight))) {
            drawHits(painter, laidOut, top, hits, hitLength);
            drawRow(painter, laidOut, top);
            drawTime(painter, row, top);
        }
        onScreen.insert(laidOut.start, std::move(laidOut));
    }
    m_laidOut = std::move(onScreen);
}

void LogView::drawRow(QPainter &painter, const LaidOutRow &row, int top) const
{
    const auto drawRuns = [&](bool withBoxes) {
        for (const Run &run : row.runs) {
            qreal x = textLeft() + run.x;
            if (run.marked) {
                if (withBoxes)
                    painter.fillRect(QRectF(x + 0.5, top + 1, run.width - 1, m_rowHeight - 2),
                                     codeBackground(palette()));
                x += CodePadding;
            }
            if (run.glyphs.isEmpty())
                painter.drawStaticText(QPointF(x, top), run.text);
            else
                painter.drawGlyphRun(QPointF(x, top), run.glyphs);
        }
    };
    painter.setPen(palette().color(QPalette::Text));
    // The text is drawn twice: first in the normal colour with the code boxes, then clipped to the
    // selection in highlighted colours without boxes.
    drawRuns(true);

    const qint64 from = std::max(selectionStart(), row.start);
    const qint64 to = std::min(selectionEnd(), row.end);
    // When the selection runs past the end of the line this row ends, a space's width is added.
    // For a row 10..30 that ends its line and a selection 20..31, the highlight runs from x[10] to
    // x[20] plus a space.
    const bool lineEndSelected =
        row.endsLine && selectionStart() <= row.end && selectionEnd() > row.end;
    // Nothing is selected in this row.
    if (from > to || (from == to && !lineEndSelected))
        return;
    qreal left = row.x[size_t(from - row.start)];
    qreal right = row.x[size_t(to - row.start)];
    if (lineEndSelected)
        right += m_advances[u' ']; // the line's end is selected too
    const QRectF area(textLeft() + left, top, right - left, m_rowHeight);
    painter.save();
    painter.setClipRect(area);
    painter.fillRect(area, palette().brush(QPalette::Highlight));
    painter.setPen(palette().color(QPalette::HighlightedText));
    drawRuns(false);
    painter.restore();
}

void LogView::drawHits(QPainter &painter, const LaidOutRow &row, int top,
                       const std::vector<qint64> &hits, qsizetype length) const
{
    // Each hit has the search's fixed length and is clipped to the row, so a hit that spans rows
    // is drawn in pieces.
    for (const qint64 hit : hits) {
        const qint64 from = std::max(hit, row.start);
        const qint64 to = std::min(hit + length, row.end);
        if (from >= to)
            continue;
        const qreal left = row.x[size_t(from - row.start)];
        const qreal right = row.x[size_t(to - row.start)];
        painter.fillRect(QRectF(textLeft() + left, top, right - left, m_rowHeight),
                         QColor(0xFF, 0xE0, 0x70));
    }
}

void LogView::drawTime(QPainter &painter, qsizetype row, int top) const
{
    // The time appears only on a line's first row.
    if (!m_timesShown || !startsLine(row))
        return;
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const qsizetype line = m_log->lineAt(m_rows.at(row));
    painter.drawText(QPointF(Margin, top + m_ascent), TextLog::timeText(m_log->lineTime(line)));
}

void LogView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    // Takes in what arrived while the box was hidden, since logAppended() asks the clock only
    // while the box is visible.
    takeIn();
}

void LogView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    placeFindBar();
    // Only a change of wrap width rewraps; any other resize just recomputes the page and keeps the
    // bar's position.
    if (std::max(1, maximumViewportSize().width() - 2 * Margin - m_gutterWidth) != m_wrapWidth)
        rewrap();
    else
        updateScrollBar(following());
    m_hold->placeMark();
}

void LogView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        rewrap();
}

void LogView::scrollContentsBy(int, int dy)
{
    // While takeIn() lowers the value for dropped rows, the pixels are not moved; that pass
    // repaints everything itself.
    if (m_shiftingRows)
        return;
    // Rows sit whole rows apart, so what stays on screen can be moved rather than painted;
    // the margin above the first row takes whatever moved into it and is painted again.
    viewport()->scroll(0, dy * m_rowHeight);
    viewport()->update(0, 0, viewport()->width(), Margin);
}

QStringList LogView::visibleRows() const
{
    QStringList rows;
    if (!m_log)
        return rows;
    // Uses the box's own size, as rewrap() does, so that the result is also right before the box
    // is first shown.
    const int height = maximumViewportSize().height();
    // Blanks as wide as a time and its space, for rows that continue a line.
    const QString noTime(TextLog::timeText(0).size() + 1, u' ');
    for (qsizetype row = verticalScrollBar()->value(); row < m_rows.size(); ++row) {
        if (rowTop(row) >= height)
            break;
        QString shown;
        if (m_timesShown) {
            shown = startsLine(row)
                        ? TextLog::timeText(m_log->lineTime(m_log->lineAt(m_rows.at(row)))) + u' '
                        : noTime;
        }
        rows.append(shown + shownText(m_log->text(m_rows.at(row), rowEnd(row))));
    }
    return rows;
}

QString LogView::selectedText() const
{
    QString text;
    if (!m_log || m_log->lineCount() == 0)
        return text;
    // Starts no earlier than the log's beginning, since dropped text is gone. The rows of one line
    // join without a break, and each line that the selection runs past ends with a line feed.
    const qint64 from = std::max(selectionStart(), m_log->beginPosition());
    const qint64 to = selectionEnd();
    for (qsizetype line = m_log->lineAt(from);
         from < to && line < m_log->lineCount() && m_log->lineStart(line) < to; ++line) {
        const qint64 lineEnd = m_log->lineEnd(line);
        text +=
            shownText(m_log->text(std::max(from, m_log->lineStart(line)), std::min(to, lineEnd)));
        if (lineEnd < to)
            text += u'\n';
    }
    return text;
}

void LogView::selectAll()
{
    if (!m_log || m_log->lineCount() == 0)
        return;
    // Selects up to the last line's end.
    setSelection(m_log->beginPosition(), m_log->lineEnd(m_log->lineCount() - 1));
}

qint64 LogView::positionAt(const QPoint &point) const
{
    if (!m_log || m_rows.empty())
        return m_log ? m_log->beginPosition() : 0;
    // The row comes from the height under the point, clamped to the rows that exist. The position
    // is that of the first character whose midpoint lies right of the point. With edges 0, 8, 16
    // and x = 5, the midpoint 4 fails and 12 passes, giving start + 1. Past every midpoint gives
    // the row's end.
    const qsizetype row =
        std::clamp<qsizetype>(verticalScrollBar()->value() +
                                  qsizetype(std::floor(qreal(point.y() - Margin) / m_rowHeight)),
                              0, m_rows.size() - 1);
    const LaidOutRow laidOut = layOutRow(row);
    const qreal x = point.x() - textLeft();
    for (size_t i = 0; i + 1 < laidOut.x.size(); ++i) {
        if (x < (laidOut.x[i] + laidOut.x[i + 1]) / 2)
            return laidOut.start + qint64(i);
    }
    return laidOut.end;
}

QRect LogView::positionRect(qint64 position) const
{
    if (!m_log || m_rows.empty())
        return QRect();
    const qsizetype row = rowAt(position);
    const int top = rowTop(row);
    // An empty rectangle for a position whose row is off screen.
    if (top < 0 || top >= viewport()->height())
        return QRect();
    const LaidOutRow laidOut = layOutRow(row);
    const size_t at =
        size_t(std::clamp<qint64>(position - laidOut.start, 0, qint64(laidOut.x.size()) - 1));
    const qreal left = laidOut.x[at];
    // At the row's end there is no next edge, so the rectangle is 1 px wide.
    const qreal right = at + 1 < laidOut.x.size() ? laidOut.x[at + 1] : left + 1;
    return QRectF(textLeft() + left, top, std::max<qreal>(1, right - left), m_rowHeight)
        .toAlignedRect();
}

void LogView::scrollToPosition(qint64 position)
{
    const qsizetype row = rowAt(position);
    QScrollBar *bar = verticalScrollBar();
    // Scrolls only when the row is off the page, and then centres it. With a page of 40, row 500
    // puts the bar at 480.
    if (row < bar->value() || row >= bar->value() + bar->pageStep())
        bar->setValue(int(row - bar->pageStep() / 2));
}

void LogView::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    // Both start keys go to the top. End follows the log's end again.
    if (event->matches(QKeySequence::MoveToStartOfDocument) ||
        event->matches(QKeySequence::MoveToStartOfLine))
        bar->setValue(bar->minimum());
    else if (event->matches(QKeySequence::MoveToEndOfDocument))
        follow();
    else
        QAbstractScrollArea::keyPressEvent(event);
}

bool LogView::following() const
{
    return m_followsEnd && m_hold->following();
}

void LogView::follow()
{
    if (!m_followsEnd)
        return;
    // Takes in first, so the end scrolled to includes text still waiting for the clock's tick.
    takeIn();
    m_hold->follow();
    updateActions();
}

void LogView::openFind()
{
    if (!m_log)
        return;
    // The search and the bar are made on the first open and deleted when another log is shown.
    if (!m_findBar) {
        m_search = new LogSearch(*m_log, this);
        m_findBar = new FindBar(*this, *this);
        connect(m_search, &LogSearch::countChanged, m_findBar, &FindBar::countChanged);
        // The viewport repaints as the count grows, because the hit marks on screen come from the
        // search.
        connect(m_search, &LogSearch::countChanged, viewport(), qOverload<>(&QWidget::update));
    }
    m_findBar->open();
    updateActions();
}

void LogView::placeFindBar()
{
    if (m_findBar)
        m_findBar->place();
    else
        reserveTop(0);
}

void LogView::reserveTop(int height)
{
    // Moves the viewport below the bar; the page, the bar and the mark then follow the new height.
    setViewportMargins(0, height, 0, 0);
    updateScrollBar(following());
    m_hold->placeMark();
}

const LogSearch *LogView::highlighted() const
{
    // There are no marks while the bar is hidden or the query is empty.
    return m_findBar && m_findBar->isVisibleTo(this) && !m_search->isEmpty() ? m_search : nullptr;
}

void LogView::setFindQuery(const QString &text, Qt::CaseSensitivity sensitivity)
{
    m_search->setQuery(text, sensitivity);
}

FindTarget::Hit LogView::findNextHit(qint64 from)
{
    const qint64 hit = m_search->findNext(from);
    // A hit ends at its start plus the query's length.
    return hit < 0 ? Hit{} : Hit{hit, hit + m_search->length()};
}

FindTarget::Hit LogView::findPreviousHit(qint64 before)
{
    const qint64 hit = m_search->findPrevious(before);
    return hit < 0 ? Hit{} : Hit{hit, hit + m_search->length()};
}

qint64 LogView::firstPosition() const
{
    return m_log ? m_log->beginPosition() : 0;
}

qint64 LogView::endPosition() const
{
    return m_log ? m_log->endPosition() : 0;
}

qint64 LogView::hitCount()
{
    return m_search->hitCount();
}

bool LogView::hitsCounted() const
{
    return m_search->counted();
}

qint64 LogView::hitsBefore(qint64 position)
{
    return m_search->hitsBefore(position);
}

void LogView::updateHitMarks()
{
    viewport()->update();
}

void LogView::showHit(qint64 from, qint64 to)
{
    // Takes in first, so the rows cover the hit before it is selected and scrolled to.
    takeIn();
    setSelection(from, to);
    scrollToPosition(from);
    if (m_followsEnd)
        m_hold->hold(); // the hit stays where it is shown, even at the end
    updateActions();
}

qint64 LogView::firstVisiblePosition() const
{
    if (!m_log)
        return 0;
    if (m_rows.empty())
        return m_log->beginPosition();
    // The bar's value is clamped to the last row.
    return m_rows.at(std::min<qsizetype>(verticalScrollBar()->value(), m_rows.size() - 1));
}

// The hits that touch the rows on screen.
std::vector<qint64> LogView::hitsOnScreen() const
{
    const LogSearch *search = highlighted();
    if (!search || m_rows.empty())
        return {};
    const qsizetype first = std::min<qsizetype>(verticalScrollBar()->value(), m_rows.size() - 1);
    const qsizetype last = std::min<qsizetype>(first + rowsPerPage(), m_rows.size() - 1);
    // Starts length - 1 before the first row, so a hit that begins above the screen and runs into
    // it is still marked. With length 5 and a first row at 200, the search starts at 196.
    return search->hitsIn(m_rows.at(first) - search->length() + 1, rowEnd(last));
}

QList<QList<int>> LogView::visibleHits() const
{
    QList<QList<int>> result;
    const std::vector<qint64> hits = hitsOnScreen();
    if (hits.empty())
        return result;
    const qsizetype length = highlighted()->length();
    // Each entry is the row on screen plus the left and right columns of the hit in shown
    // characters, counting the time gutter and its space when times are shown.
    const int gutter = m_timesShown ? int(TextLog::timeText(0).size() + 1) : 0;
    const int height = maximumViewportSize().height();
    for (qsizetype row = verticalScrollBar()->value(); row < m_rows.size(); ++row) {
        if (rowTop(row) >= height)
            break;
        const qint64 start = m_rows.at(row);
        const qint64 end = rowEnd(row);
        for (const qint64 hit : hits) {
            const qint64 from = std::max(hit, start);
            const qint64 to = std::min(hit + length, end);
            if (from >= to)
                continue;
            const int left = gutter + int(shownText(m_log->text(start, from)).size());
            const int right = left + int(shownText(m_log->text(from, to)).size());
            result.append({int(row - verticalScrollBar()->value()), left, right});
        }
    }
    return result;
}

#include "moc_logview.cpp"
