#pragma once

#include <QWidget>

class QToolButton;

// An up arrow over a down arrow that step a value kept elsewhere. Each arrow is a button of
// its own, reached by the mouse and by the keyboard (Tab, then Space).
class SpinButton : public QWidget
{
    Q_OBJECT
public:
    // `valueName` names what the arrows step: they are "<valueName> up" and
    // "<valueName> down" to a screen reader, objectName + "Up" / "Down" to tests.
    SpinButton(const QString &objectName, const QString &valueName, QWidget *parent = nullptr);

    QToolButton *upButton() const { return m_up; }
    QToolButton *downButton() const { return m_down; }

private:
    QToolButton *m_up;
    QToolButton *m_down;
};
