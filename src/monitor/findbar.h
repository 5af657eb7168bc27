#pragma once

#include <QWidget>

class LogSearch;
class LogView;
class QLabel;
class QLineEdit;
class QToolButton;

// The find bar of a log box, across its top: the text to find, previous and next hit, match
// case (off at first), and where the hit shown stands among all of them, or "Not found".
// Typing finds from where the box is; Enter and F3 go to the next hit, Shift with them to the
// previous one, both going round the ends; Escape closes the bar. The hit found is selected
// and brought into view (so the box holds still there); the box marks every hit on screen.
class FindBar : public QWidget
{
    Q_OBJECT
public:
    explicit FindBar(LogView &view);
    ~FindBar() override;

    LogSearch &search() const { return *m_search; }
    // Shows the bar with its text selected, taking what is selected in the box if it is on one
    // line.
    void open();
    void close();
    void findNext();
    void findPrevious();
    QString status() const;

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void queryChanged();
    void find(bool forward, bool fromHit);
    void showStatus();

    LogView &m_view;
    LogSearch *m_search;
    QLineEdit *m_text;
    QToolButton *m_previous;
    QToolButton *m_next;
    QToolButton *m_matchCase;
    QLabel *m_status;
    QToolButton *m_close;
    QColor m_base; // of the text box, when found
    qint64 m_hit = -1; // the hit shown
    bool m_notFound = false;
};
