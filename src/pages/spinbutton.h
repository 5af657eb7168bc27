#pragma once

#include <QWidget>

class QToolButton;

// An up arrow over a down arrow that step a value kept elsewhere. Each arrow is a button of
// its own, reached by the mouse and by the keyboard (Tab, then Space).
class SpinButton : public QWidget
{
    Q_OBJECT
public:
    // The arrows are named objectName + "Up" / "Down" and accessibleName + " up" / " down".
    SpinButton(const QString &objectName, const QString &accessibleName, QWidget *parent = nullptr);

    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

private:
    QToolButton *m_up;
    QToolButton *m_down;
};
