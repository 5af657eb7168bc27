/*
 * Exposes a LogView to assistive tools through Qt's accessible text interface. The offsets that a
 * screen reader uses count from the log's first kept position (begin()), so each call adds or
 * subtracts that base to reach LogView positions. Text goes out through spokenText, which turns
 * breaks inside a line into spaces and control characters into Unicode control pictures. Lines and
 * paragraphs are whole log lines; words and sentences come from a QTextBoundaryFinder run over one
 * line's spoken text. The before and after queries chain two boundsAt calls: the first finds the
 * stretch at the offset, the second finds its neighbour.
 */
#include "logviewaccessible.h"

#include "logview.h"
#include "textlog.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace {

// A control character c maps to ControlPictures + c; for example, ESC (0x1B) becomes U+241B.
constexpr char16_t ControlPictures = 0x2400; // U+2400 SYMBOL FOR NULL onwards
// DEL's picture does not sit at ControlPictures + 0x7F, so it gets a constant of its own.
constexpr char16_t DeletePicture = 0x2421;

QChar spoken(QChar c)
{
    // Breaks inside a line become a space so that the words on either side stay apart when read.
    if (c == u'\r' || c == u'\n')
        return u' ';
    if (c.unicode() < 0x20)
        return QChar(char16_t(ControlPictures + c.unicode()));
    if (c.unicode() == 0x7F)
        return QChar(DeletePicture);
    return c;
}

// Only word and sentence types reach here from boundsAt, so every type but a sentence is treated
// as words.
QTextBoundaryFinder::BoundaryType finderType(QAccessible::TextBoundaryType type)
{
    return type == QAccessible::SentenceBoundary ? QTextBoundaryFinder::Sentence
                                                 : QTextBoundaryFinder::Word;
}

} // namespace

LogViewAccessible::LogViewAccessible(LogView *view)
    : ActionsAccessible(view, QAccessible::EditableText)
{
}

// Characters are replaced only in each line's own span, from lineStart to lineEnd, so the ending
// between lineEnd and the next line's start is passed through as stored.
QString LogViewAccessible::spokenText(const TextLog &log, qint64 from, qint64 to)
{
    // Positions before beginPosition() are no longer held; clamping keeps out[at - from] lined up
    // with the returned text.
    from = std::max(from, log.beginPosition());
    QString text = log.text(from, to);
    if (text.isEmpty())
        return text;
    QChar *out = text.data();
    // The loop stops at the first line that starts at or past to, so a short stretch of a long log
    // visits only the lines it touches.
    for (qsizetype line = log.lineAt(from);
         line < log.lineCount() && log.lineStart(line) < std::min(to, log.endPosition()); ++line) {
        const qint64 start = std::max(from, log.lineStart(line));
        const qint64 end = std::min(to, log.lineEnd(line));
        for (qint64 at = start; at < end; ++at)
            out[at - from] = spoken(out[at - from]);
    }
    return text;
}

LogView *LogViewAccessible::view() const
{
    return static_cast<LogView *>(widget());
}

qint64 LogViewAccessible::begin() const
{
    // With no log shown the base is 0, so offsets and positions coincide.
    return view()->log() ? view()->log()->beginPosition() : 0;
}

void *LogViewAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State LogViewAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.readOnly = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

void LogViewAccessible::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    // The box has at most one selection, index 0; with none, both offsets are 0.
    if (selectionIndex != 0 || selectionCount() == 0)
        return;
    *startOffset = int(view()->selectionStart() - begin());
    *endOffset = int(view()->selectionEnd() - begin());
}

int LogViewAccessible::selectionCount() const
{
    return view()->selectionStart() < view()->selectionEnd() ? 1 : 0;
}

void LogViewAccessible::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void LogViewAccessible::removeSelection(int selectionIndex)
{
    // Removing the selection collapses it onto the cursor rather than moving the cursor.
    if (selectionIndex == 0)
        view()->setSelection(view()->cursorPosition(), view()->cursorPosition());
}

void LogViewAccessible::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0)
        view()->setSelection(begin() + startOffset, begin() + endOffset);
}

int LogViewAccessible::cursorPosition() const
{
    return int(view()->cursorPosition() - begin());
}

void LogViewAccessible::setCursorPosition(int position)
{
    view()->setSelection(begin() + position, begin() + position);
}

QString LogViewAccessible::text(QAccessible::Text t) const
{
    const QString text = QAccessibleWidget::text(t);
    // Only the description gains the box's state, for example "Holding, 3 new lines below", joined
    // after any description already set.
    if (t != QAccessible::Description)
        return text;
    const QString state = view()->stateDescription();
    return text.isEmpty() ? state : text + QStringLiteral(". ") + state;
}

QString LogViewAccessible::text(int startOffset, int endOffset) const
{
    const TextLog *log = view()->log();
    if (!log)
        return QString();
    // A negative end means the end of the text; a negative start is clamped to 0 below.
    if (endOffset < 0)
        endOffset = characterCount(); // to the end
    return spokenText(*log, begin() + std::max(0, startOffset), begin() + endOffset);
}

int LogViewAccessible::characterCount() const
{
    const TextLog *log = view()->log();
    return log ? int(log->endPosition() - log->beginPosition()) : 0;
}

bool LogViewAccessible::boundsAt(int offset, QAccessible::TextBoundaryType boundaryType, int *start,
                                 int *end) const
{
    const TextLog *log = view()->log();
    const int count = characterCount();
    // An offset outside the text gives false, and the callers then return empty text at that
    // offset.
    if (!log || offset < 0 || offset >= count)
        return false;
    switch (boundaryType) {
    case QAccessible::NoBoundary:
        *start = 0;
        *end = count;
        return true;
    case QAccessible::CharBoundary:
        *start = offset;
        *end = offset + 1;
        return true;
    // A line reaches up to lineNext, so it includes its own ending.
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary: {
        // A log line, with its end.
        const qsizetype line = log->lineAt(begin() + offset);
        *start = int(log->lineStart(line) - begin());
        *end = int(log->lineNext(line) - begin());
        return true;
    }
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary: {
        // Looked for within the line, so a long log costs no more than a long line.
        const qsizetype line = log->lineAt(begin() + offset);
        const int lineStart = int(log->lineStart(line) - begin());
        const QString lineText = text(lineStart, int(log->lineNext(line) - begin()));
        QTextBoundaryFinder finder(finderType(boundaryType), lineText);
        finder.setPosition(offset - lineStart);
        const qsizetype at = finder.position();
        // Off a boundary, the finder steps back to the previous one; -1 (none) is clamped to 0.
        // For the line "ab cd" with offset 4, previous is 3 and next is 5, so the word is "cd".
        const qsizetype previous = finder.isAtBoundary() ? at : finder.toPreviousBoundary();
        finder.setPosition(at);
        const qsizetype next = finder.toNextBoundary();
        *start = lineStart + int(std::max<qsizetype>(0, previous));
        *end = lineStart + int(next < 0 ? lineText.size() : next);
        return true;
    }
    }
    return false;
}

QString LogViewAccessible::textOf(int start, int end, int *startOffset, int *endOffset) const
{
    *startOffset = start;
    *endOffset = end;
    return text(start, end);
}

QString LogViewAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int *startOffset, int *endOffset) const
{
    int start = 0, end = 0;
    // One past the last character reports the last stretch; for example, with 10 characters,
    // offset 10 is read as 9.
    if (offset == characterCount() && offset > 0)
        --offset; // at the very end: the last stretch
    if (!boundsAt(offset, boundaryType, &start, &end))
        return textOf(offset, offset, startOffset, endOffset);
    return textOf(start, end, startOffset, endOffset);
}

QString LogViewAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int *startOffset, int *endOffset) const
{
    int start = 0, end = 0;
    // When the current stretch starts at 0, start - 1 is -1, boundsAt fails and the result is
    // empty.
    if (!boundsAt(std::min(offset, characterCount() - 1), boundaryType, &start, &end) ||
        !boundsAt(start - 1, boundaryType, &start, &end))
        return textOf(offset, offset, startOffset, endOffset);
    return textOf(start, end, startOffset, endOffset);
}

QString LogViewAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int *startOffset, int *endOffset) const
{
    int start = 0, end = 0;
    // The stretch after is the one holding the current stretch's end; at the end of the text that
    // fails.
    if (!boundsAt(offset, boundaryType, &start, &end) || !boundsAt(end, boundaryType, &start, &end))
        return textOf(offset, offset, startOffset, endOffset);
    return textOf(start, end, startOffset, endOffset);
}

QRect LogViewAccessible::characterRect(int offset) const
{
    // positionRect is in viewport coordinates and null when the position is off screen; assistive
    // tools want screen coordinates.
    const QRect rect = view()->positionRect(begin() + offset);
    if (rect.isNull())
        return rect;
    return QRect(view()->viewport()->mapToGlobal(rect.topLeft()), rect.size());
}

int LogViewAccessible::offsetAtPoint(const QPoint &point) const
{
    const QPoint local = view()->viewport()->mapFromGlobal(point);
    // Points outside the viewport give -1, meaning no character.
    if (!view()->viewport()->rect().contains(local))
        return -1;
    return int(view()->positionAt(local) - begin());
}

void LogViewAccessible::scrollToSubstring(int startIndex, int)
{
    view()->scrollToPosition(begin() + startIndex);
}

QString LogViewAccessible::attributes(int offset, int *startOffset, int *endOffset) const
{
    // No attributes are given: one empty run covers the whole text.
    Q_UNUSED(offset);
    *startOffset = 0;
    *endOffset = characterCount();
    return QString();
}
