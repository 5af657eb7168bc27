/*
 * Makes a vertical level slider whose top end stands for the highest level.
 */
#include "masterslider.h"

MasterSlider::MasterSlider(QWidget *parent)
    : LevelSlider(Qt::Vertical, parent, LevelSlider::Highest::AtStart)
{
}

#include "moc_masterslider.cpp"
