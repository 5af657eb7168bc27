#pragma once

#include "levelslider.h"

// A tab's master slider: a vertical scroll bar whose top stands for the highest level, so the
// level is the position counted from the bottom. A screen reader reads and sets the level,
// as the master level box shows it, not the position.
class MasterSlider : public LevelSlider
{
    Q_OBJECT
public:
    explicit MasterSlider(QWidget *parent = nullptr);
};
