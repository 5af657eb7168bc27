#pragma once

#include <QScrollBar>

// A scroll bar that sets a level. A screen reader reads and sets the level, as the level box
// beside it shows it: a value beyond the range goes to the end it lies towards, and one that
// is no number moves nothing (the toolkit's own scroll bar takes both as some other level).
class LevelSlider : public QScrollBar
{
    Q_OBJECT
public:
    enum class Highest
    {
        AtEnd,   // the usual way: the level is the position
        AtStart, // a vertical master: the top stands for the highest level
    };

    explicit LevelSlider(Qt::Orientation orientation, QWidget *parent = nullptr,
                         Highest highest = Highest::AtEnd);

    int level() const;
    // A level beyond the range goes to its end.
    void setLevel(int level);

private:
    Highest m_highest;
};
