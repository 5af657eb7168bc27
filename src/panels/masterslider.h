#pragma once

#include <QScrollBar>

// A tab's master slider: a vertical scroll bar whose top stands for the highest level, so the
// level is the position counted from the bottom. A screen reader reads and sets the level,
// as the master level box shows it, not the position.
class MasterSlider : public QScrollBar
{
    Q_OBJECT
public:
    explicit MasterSlider(QWidget *parent = nullptr);

    int level() const { return maximum() + minimum() - value(); }
    void setLevel(int level) { setValue(maximum() + minimum() - level); }
};
