#pragma once

#include "findbar.h"

#include <QAbstractScrollArea>
#include <algorithm>

// A read-only box of text, a log's or a file's, whose positions run from firstPosition() to
// endPosition(): the user selects a stretch of them with the mouse, from where the button went
// down (the anchor) to where it is now (the cursor), and finds in them with a FindBar, for
// which the box is the FindTarget.
class TextBox : public QAbstractScrollArea, protected FindTarget
{
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent = nullptr);
    ~TextBox() override;

    // The selection, as the box's positions; the cursor is its moving end.
    qint64 selectionStart() const override { return std::min(m_anchor, m_cursor); }
    qint64 selectionEnd() const override { return std::max(m_anchor, m_cursor); }
    qint64 cursorPosition() const { return m_cursor; }
    // Kept within the text.
    void setSelection(qint64 anchor, qint64 cursor);
    void copy() const;

    virtual qint64 positionAt(const QPoint &point) const = 0;

protected:
    virtual qint64 endPosition() const = 0;
    // Drops the selection (and a selecting drag) for an empty one at `position`.
    void resetSelection(qint64 position);
    // What lies before `begin` is gone: the selection starts there at the earliest.
    void keepSelectionFrom(qint64 begin);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    qint64 m_anchor = 0;
    qint64 m_cursor = 0;
    bool m_selecting = false;
};
