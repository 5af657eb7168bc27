#pragma once

#include <QWidget>

class QAbstractScrollArea;
class QLabel;
class QLineEdit;
class QToolButton;

// What the find bar needs of the box it finds in. Positions are the box's own (a log's, a
// file's); a hit is a stretch of them.
class FindTarget
{
public:
    struct Hit
    {
        qint64 start = -1; // -1: none
        qint64 end = -1;
    };

    virtual ~FindTarget() = default;

    // The text to find changed: the box counts its hits anew (it may take a few events) and
    // marks those on screen while the bar is shown.
    virtual void setFindQuery(const QString &text, Qt::CaseSensitivity sensitivity) = 0;
    // The first hit at or after `from`, going on from the top past the end.
    virtual Hit findNextHit(qint64 from) = 0;
    // The last hit before `before`, going on from the end past the top.
    virtual Hit findPreviousHit(qint64 before) = 0;
    // Selects a hit and brings it into view.
    virtual void showHit(qint64 from, qint64 to) = 0;
    // Where a find starts when no hit is selected.
    virtual qint64 findOrigin() const = 0;
    virtual qint64 selectionStart() const = 0;
    virtual qint64 selectionEnd() const = 0;
    virtual QString selectedText() const = 0;
    // The first position the box still holds; a hit before it is gone.
    virtual qint64 firstPosition() const = 0;
    // Hits counted so far; all of them once hitsCounted() says so. The box tells the bar
    // whenever either changes (FindBar::countChanged()).
    virtual qint64 hitCount() = 0;
    virtual bool hitsCounted() const = 0;
    // Hits that start before `position`, once counted.
    virtual qint64 hitsBefore(qint64 position) = 0;
    // What the box marks changed: the hits, or that there are none.
    virtual void updateHitMarks() = 0;
    // Leaves `height` pixels across the top of the box for the bar, 0 when it is hidden.
    virtual void reserveTop(int height) = 0;
};

// The find bar of a box of text, across its top: the text to find, previous and next hit,
// match case (off at first), and where the hit shown stands among all of them, or "Not
// found". Typing finds from where the box is; Enter and F3 go to the next hit, Shift with
// them to the previous one, both going round the ends; Enter on a button presses it; Escape
// closes the bar. The hit found
// is selected and brought into view; the box marks every hit on screen.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    FindBar(QAbstractScrollArea &box, FindTarget &target);
    ~FindBar() override;

    // Shows the bar with its text selected, taking what is selected in the box if it is on one
    // line.
    void open();
    void close();
    void findNext();
    void findPrevious();
    QString status() const;
    Qt::CaseSensitivity caseSensitivity() const;
    // Puts the bar across the top of the box, or leaves the box whole while it is hidden.
    void place();
    // The box counted more hits.
    void countChanged() { showStatus(); }

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void queryChanged();
    void find(bool forward, bool fromHit);
    void showStatus();

    QAbstractScrollArea &m_box;
    FindTarget &m_target;
    QLineEdit *m_text;
    QToolButton *m_previous;
    QToolButton *m_next;
    QToolButton *m_matchCase;
    QLabel *m_status;
    QToolButton *m_close;
    QColor m_base;         // of the text box, when found
    QString m_query;       // as the box was given it
    FindTarget::Hit m_hit; // the hit shown
    bool m_notFound = false;
};
