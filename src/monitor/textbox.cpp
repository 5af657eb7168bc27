/*
 * Holds what the log and file boxes share: how characters are shown and measured, their keyed menu
 * entries, and the mouse selection. Line breaks show as nothing, and the invisible characters show
 * as a code such as "<1B>". A left press sets anchor and cursor together and starts a drag; moves
 * then shift only the cursor, and the release ends the drag. The subclass supplies positionAt()
 * and endPosition().
 */
#include "textbox.h"

#include <QAction>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QMouseEvent>

TextBox::TextBox(QWidget *parent) : QAbstractScrollArea(parent) {}

TextBox::~TextBox() = default;

bool TextBox::shownByCode(char16_t c)
{
    // Every control below 0x20 except CR and LF shows as a code, a tab included: 0x09 becomes
    // "<09>".
    if (c < 0x20)
        return !hiddenInLine(c);
    return c == 0x7F || (c >= 0x80 && c <= 0x9F) || c == 0xA0 || c == 0xAD;
}

QString TextBox::codeText(char16_t c)
{
    // Two hex digits at least, in capitals: 0x1B gives "<1B>", 0xAD gives "<AD>".
    return QStringLiteral("<%1>").arg(uint(c), 2, 16, QLatin1Char('0')).toUpper();
}

QString TextBox::shownText(QStringView text)
{
    QString shown;
    // A lower bound only: each coded character takes four.
    shown.reserve(text.size());
    for (const QChar c : text) {
        if (shownByCode(c.unicode()))
            shown += codeText(c.unicode());
        else if (!hiddenInLine(c.unicode()))
            shown += c;
    }
    return shown;
}

std::array<qreal, 256> TextBox::latin1Advances(const QFontMetricsF &metrics)
{
    std::array<qreal, 256> advances{};
    for (char16_t c = 0; c < 256; ++c) {
        if (hiddenInLine(c))
            advances[c] = 0;
        else if (shownByCode(c))
            advances[c] = metrics.horizontalAdvance(codeText(c)) + 2 * CodePadding;
        else
            advances[c] = metrics.horizontalAdvance(QChar(c));
    }
    return advances;
}

QAction *TextBox::addKeyedAction(const QString &text, const QList<QKeySequence> &keys)
{
    auto *action = new QAction(text, this);
    action->setShortcuts(keys);
    // While the box or its find bar has focus, and shown in the menu.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    action->setShortcutVisibleInContextMenu(true);
    addAction(action);
    return action;
}

void TextBox::setSelection(qint64 anchor, qint64 cursor)
{
    const auto kept = [this](qint64 position) {
        // An anchor or cursor outside the text is moved to its nearer end.
        return std::clamp(position, firstPosition(), endPosition());
    };
    m_anchor = kept(anchor);
    m_cursor = kept(cursor);
    viewport()->update();
}

void TextBox::copy() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QGuiApplication::clipboard()->setText(text);
}

void TextBox::resetSelection(qint64 position)
{
    m_anchor = m_cursor = position;
    m_selecting = false;
}

void TextBox::keepSelectionFrom(qint64 begin)
{
    // Both ends move up to `begin`, so a selection wholly before it becomes empty there.
    m_anchor = std::max(m_anchor, begin);
    m_cursor = std::max(m_cursor, begin);
}

void TextBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    // A press selects nothing until the mouse moves.
    m_anchor = m_cursor = positionAt(event->position().toPoint());
    m_selecting = true;
    viewport()->update();
}

void TextBox::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_selecting)
        return QAbstractScrollArea::mouseMoveEvent(event);
    m_cursor = positionAt(event->position().toPoint());
    viewport()->update();
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        m_selecting = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}
