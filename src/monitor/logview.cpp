#include "logview.h"

#include "textlog.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace {

constexpr char16_t ControlPictures = 0x2400; // U+2400 SYMBOL FOR NULL onwards
constexpr char16_t DeletePicture = 0x2421;

bool needsMapping(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

} // namespace

LogView::LogView(QWidget *parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    document()->setUndoRedoEnabled(false); // a log has nothing to undo, and undo would keep every append
    m_end = QTextCursor(document());
}

QString LogView::shownText(const QString &text)
{
    if (std::none_of(text.cbegin(), text.cend(), needsMapping))
        return text;
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (c == u'\r' || c == u'\n')
            continue;
        if (c.unicode() == 0x7F)
            shown += QChar(DeletePicture);
        else if (c.unicode() < 0x20)
            shown += QChar(char16_t(ControlPictures + c.unicode()));
        else
            shown += c;
    }
    return shown;
}

void LogView::showLog(TextLog &log)
{
    if (m_log)
        m_log->disconnect(this);
    m_log = &log;
    clearShown();
    for (qsizetype i = 0; i < log.pieceCount(); ++i) {
        if (i > 0)
            m_end.insertBlock();
        m_end.insertText(shownText(log.piece(i).text));
    }
    if (log.pieceCount() > 0 && !log.lastLineOpen())
        m_end.insertBlock();
    scrollToEnd();
    connect(&log, &TextLog::appended, this, &LogView::append);
    connect(&log, &TextLog::pieceEnded, this, &LogView::endPiece);
    connect(&log, &TextLog::frontDropped, this, &LogView::dropFront);
    connect(&log, &TextLog::cleared, this, &LogView::clearShown);
}

void LogView::append(const QString &text)
{
    m_end.movePosition(QTextCursor::End);
    m_end.insertText(shownText(text));
    scrollToEnd();
}

void LogView::endPiece()
{
    m_end.movePosition(QTextCursor::End);
    m_end.insertBlock();
    scrollToEnd();
}

void LogView::dropFront(qsizetype pieces)
{
    const QTextBlock keep = document()->findBlockByNumber(int(pieces));
    if (!keep.isValid())
        return;
    QTextCursor front(document());
    front.setPosition(keep.position(), QTextCursor::KeepAnchor);
    front.removeSelectedText();
}

void LogView::clearShown()
{
    document()->clear();
    m_end = QTextCursor(document());
}

void LogView::scrollToEnd()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setValue(bar->maximum());
}
