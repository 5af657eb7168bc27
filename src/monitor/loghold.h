#pragma once

#include <QObject>

class QAbstractScrollArea;
class QToolButton;
class TextLog;

// Whether a log box follows what arrives or holds still where the user put it. It follows
// at first. Scrolled away from the end by the user (wheel, scroll bar, keys, a find), it
// holds; once text has arrived meanwhile, a mark at the box's foot says how many lines wait
// below. Scrolled back to the end, End, or a click on the mark, and it follows again.
class LogHold : public QObject
{
    Q_OBJECT
public:
    explicit LogHold(QAbstractScrollArea &box);

    void setLog(const TextLog *log);
    bool following() const { return m_following; }
    // Scroll to the end and follow.
    void follow();
    // Hold still where the box is, even at its end (a find shows a hit there).
    void hold() { setFollowing(false); }
    // While the box itself moves its scroll bar (new rows, rows dropped above), a change of
    // value is not the user's.
    void setQuiet(bool quiet) { m_quiet = quiet; }
    // A frame took in new text: while holding, the mark shows what waits.
    void textTakenIn();
    // The mark's place: the foot of the box's viewport.
    void placeMark();
    QToolButton *mark() const { return m_mark; }
    // What the mark says ("10 new lines below"), empty while it is hidden.
    QString waiting() const;

Q_SIGNALS:
    void followingChanged(bool following);

private:
    void scrolled(int value);
    void setFollowing(bool following);

    QAbstractScrollArea &m_box;
    const TextLog *m_log = nullptr;
    QToolButton *m_mark;
    bool m_following = true;
    bool m_quiet = false;
    qint64 m_heldAt = 0; // the log's end when the hold began
};
