#include "textbox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMouseEvent>

TextBox::TextBox(QWidget *parent) : QAbstractScrollArea(parent) {}

TextBox::~TextBox() = default;

void TextBox::setSelection(qint64 anchor, qint64 cursor)
{
    const auto kept = [this](qint64 position) {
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
    m_anchor = std::max(m_anchor, begin);
    m_cursor = std::max(m_cursor, begin);
}

void TextBox::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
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
