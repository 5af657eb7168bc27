#pragma once

#include "findbar.h"

#include <QAbstractScrollArea>
#include <QKeySequence>
#include <algorithm>
#include <array>

class QAction;
class QFontMetricsF;

// A read-only box of text, a log's or a file's, whose positions run from firstPosition() to
// endPosition(): the user selects a stretch of them with the mouse, from where the button went
// down (the anchor) to where it is now (the cursor), and finds in them with a FindBar, for
// which the box is the FindTarget.
//
// Characters that fonts draw alike or not at all (the control characters, DEL, the C1
// controls, no-break space and soft hyphen) show as their code in a box, "<1B>"; a line break
// shows as nothing, the line's own end being the break.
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

    // A line's text as the box shows it.
    static QString shownText(QStringView text);

protected:
    static constexpr qreal CodePadding = 1; // around the code of a character shown by its code
    static bool hiddenInLine(char16_t c) { return c == u'\r' || c == u'\n'; }
    static bool shownByCode(char16_t c);
    static QString codeText(char16_t c);
    // Each Latin-1 character's width as shown.
    static std::array<qreal, 256> latin1Advances(const QFontMetricsF &metrics);
    // An entry of the box's menu that is also a key while the box or its find bar has focus,
    // shown in the menu.
    QAction *addKeyedAction(const QString &text, const QList<QKeySequence> &keys);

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
