#include "logview.h"

#include "textlog.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextLayout>
#include <algorithm>
#include <cmath>

namespace {

constexpr int Margin = 4;
constexpr char16_t ControlPictures = 0x2400; // U+2400 SYMBOL FOR NULL onwards
constexpr char16_t DeletePicture = 0x2421;

bool needsMapping(QChar c)
{
    return c.unicode() < 0x20 || c.unicode() == 0x7F;
}

} // namespace

LogView::LogView(QWidget *parent) : QAbstractScrollArea(parent)
{
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    verticalScrollBar()->setSingleStep(1);
}

LogView::~LogView() = default;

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
    connect(&log, &TextLog::appended, this, &LogView::logAppended);
    connect(&log, &TextLog::frontDropped, this, &LogView::logDropped);
    connect(&log, &TextLog::cleared, this, &LogView::logCleared);
    logCleared();
    logAppended();
}

void LogView::logAppended()
{
    QScrollBar *bar = verticalScrollBar();
    bar->setRange(0, int(qMax<qsizetype>(0, m_log->pieceCount() - 1)));
    bar->setValue(bar->maximum());
    viewport()->update();
}

void LogView::logDropped(qsizetype pieces)
{
    m_firstNumber += pieces;
    const Position first{m_firstNumber, 0};
    m_anchor = std::max(m_anchor, first);
    m_cursor = std::max(m_cursor, first);
}

void LogView::logCleared()
{
    m_firstNumber = 0;
    m_anchor = m_cursor = Position();
    m_selecting = false;
    verticalScrollBar()->setRange(0, 0);
    viewport()->update();
}

// The scroll bar's value is the piece at the bottom of the box. Pieces are laid out from
// there upwards until the box is full; near the start of the log, the first piece goes to
// the top and the box fills downwards instead.
std::vector<LogView::Placed> LogView::placePieces() const
{
    std::vector<Placed> placed;
    if (!m_log || m_log->pieceCount() == 0)
        return placed;
    const qsizetype count = m_log->pieceCount();
    const qsizetype bottom = std::clamp<qsizetype>(verticalScrollBar()->value(), 0, count - 1);
    const qreal boxHeight = viewport()->height() - Margin;
    qreal y = boxHeight;
    for (qsizetype i = bottom; i >= 0 && y > 0; --i) {
        qreal height = 0;
        auto layout = layOut(i, height);
        y -= height;
        placed.push_back({i, y, std::move(layout)});
    }
    std::reverse(placed.begin(), placed.end());
    if (y > Margin) {
        const qreal shift = y - Margin;
        for (Placed &piece : placed)
            piece.top -= shift;
        qreal next = boxHeight - shift;
        for (qsizetype i = bottom + 1; i < count && next < boxHeight; ++i) {
            qreal height = 0;
            auto layout = layOut(i, height);
            placed.push_back({i, next, std::move(layout)});
            next += height;
        }
    }
    return placed;
}

std::unique_ptr<QTextLayout> LogView::layOut(qsizetype index, qreal &height) const
{
    auto layout = std::make_unique<QTextLayout>(shownText(m_log->piece(index).text), font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    const qreal width = qMax(1, viewport()->width() - 2 * Margin);
    height = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout->endLayout();
    height = std::ceil(qMax<qreal>(height, fontMetrics().lineSpacing()));
    return layout;
}

void LogView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::Text));
    const Position from = std::min(m_anchor, m_cursor);
    const Position to = std::max(m_anchor, m_cursor);
    for (const Placed &piece : placePieces()) {
        QList<QTextLayout::FormatRange> selections;
        const qsizetype number = m_firstNumber + piece.index;
        if (from < to && from.number <= number && number <= to.number) {
            const int start = number == from.number ? from.offset : 0;
            const int end = number == to.number ? to.offset : int(piece.layout->text().size());
            QTextLayout::FormatRange range;
            range.start = start;
            range.length = end - start;
            range.format.setBackground(palette().brush(QPalette::Highlight));
            range.format.setForeground(palette().brush(QPalette::HighlightedText));
            selections.append(range);
        }
        piece.layout->draw(&painter, QPointF(Margin, piece.top), selections);
    }
}

void LogView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updatePageStep();
}

void LogView::updatePageStep()
{
    verticalScrollBar()->setPageStep(
        qMax(1, viewport()->height() / qMax(1, fontMetrics().lineSpacing())));
}

void LogView::scrollContentsBy(int, int)
{
    viewport()->update();
}

QStringList LogView::visiblePieces() const
{
    QStringList pieces;
    const qreal height = viewport()->height();
    for (const Placed &piece : placePieces()) {
        if (piece.top < height && piece.top + piece.layout->boundingRect().height() > 0)
            pieces.append(piece.layout->text());
    }
    return pieces;
}

LogView::Position LogView::positionAt(const QPoint &point) const
{
    const std::vector<Placed> placed = placePieces();
    if (placed.empty())
        return Position{m_firstNumber, 0};
    const Placed *hit = &placed.front();
    for (const Placed &piece : placed) {
        if (piece.top <= point.y())
            hit = &piece;
    }
    const QTextLayout &layout = *hit->layout;
    if (layout.lineCount() == 0)
        return Position{m_firstNumber + hit->index, 0};
    const qreal y = point.y() - hit->top;
    QTextLine line = layout.lineAt(0);
    for (int i = 0; i < layout.lineCount(); ++i) {
        if (layout.lineAt(i).y() <= y)
            line = layout.lineAt(i);
    }
    const int offset = y >= layout.lineAt(layout.lineCount() - 1).rect().bottom()
                           ? int(layout.text().size())
                           : line.xToCursor(point.x() - Margin);
    return Position{m_firstNumber + hit->index, offset};
}

QString LogView::selectedText() const
{
    if (!m_log)
        return QString();
    const Position from = std::max(std::min(m_anchor, m_cursor), Position{m_firstNumber, 0});
    const Position to = std::max(m_anchor, m_cursor);
    QString text;
    for (qsizetype number = from.number; number <= to.number && from < to; ++number) {
        const qsizetype index = number - m_firstNumber;
        if (index >= m_log->pieceCount())
            break;
        const TextLog::Piece &piece = m_log->piece(index);
        const QString shown = shownText(piece.text);
        const int start = number == from.number ? from.offset : 0;
        const int end = number == to.number ? to.offset : int(shown.size());
        text += QStringView(shown).mid(start, end - start);
        if (number < to.number && piece.endsLine)
            text += u'\n';
    }
    return text;
}

void LogView::selectAll()
{
    if (!m_log || m_log->pieceCount() == 0)
        return;
    const qsizetype last = m_log->pieceCount() - 1;
    m_anchor = Position{m_firstNumber, 0};
    m_cursor = Position{m_firstNumber + last, int(shownText(m_log->piece(last).text).size())};
    viewport()->update();
}

void LogView::copy() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void LogView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    m_anchor = m_cursor = positionAt(event->position().toPoint());
    m_selecting = true;
    viewport()->update();
}

void LogView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting)
        return QAbstractScrollArea::mouseMoveEvent(event);
    m_cursor = positionAt(event->position().toPoint());
    viewport()->update();
}

void LogView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_selecting = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void LogView::keyPressEvent(QKeyEvent *event)
{
    QScrollBar *bar = verticalScrollBar();
    if (event->matches(QKeySequence::Copy))
        copy();
    else if (event->matches(QKeySequence::SelectAll))
        selectAll();
    else if (event->matches(QKeySequence::MoveToStartOfDocument))
        bar->setValue(bar->minimum());
    else if (event->matches(QKeySequence::MoveToEndOfDocument))
        bar->setValue(bar->maximum());
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void LogView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("&Copy"), this, &LogView::copy);
    copyAction->setEnabled(!selectedText().isEmpty());
    menu.addAction(tr("Select &All"), this, &LogView::selectAll);
    menu.exec(event->globalPos());
}
