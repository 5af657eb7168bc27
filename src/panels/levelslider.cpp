/*
 * Gives LevelSlider a level that may run opposite to the scroll bar's value, and reports that
 * level to assistive tools. With Highest::AtStart, the level and the value mirror each other
 * across the range; otherwise they are equal. The accessible interface, installed by the
 * constructor through the factory, reads and sets the level rather than the raw value.
 */
#include "levelslider.h"

#include "accessiblefactory.h"

#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

#include <algorithm>
#include <cmath>

namespace {

class LevelSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit LevelSliderAccessible(LevelSlider *slider)
        : QAccessibleWidget(slider, QAccessible::ScrollBar)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        // The Value text is the level, the same number that currentValue() returns.
        if (t == QAccessible::Value)
            return QString::number(slider()->level());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return slider()->level(); }
    void setCurrentValue(const QVariant &value) override
    {
        // Cut to the range while still a double: converted first, a value beyond int
        // would come out as some level in between.
        bool ok = false;
        const double level = value.toDouble(&ok);
        if (!ok || std::isnan(level))
            return;
        // The value is rounded, then clamped: 300.6 on a 0..255 slider gives 255, and 2.5 rounds
        // to 3. setLevel clamps again before mapping to a position.
        slider()->setLevel(int(std::clamp(std::round(level), double(slider()->minimum()),
                                          double(slider()->maximum()))));
    }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    LevelSlider *slider() const { return static_cast<LevelSlider *>(widget()); }
};

} // namespace

LevelSlider::LevelSlider(Qt::Orientation orientation, QWidget *parent, Highest highest)
    : QScrollBar(orientation, parent), m_highest(highest)
{
    installAccessibleFactory<LevelSlider, LevelSliderAccessible>();
}

int LevelSlider::level() const
{
    // Mirrored: on a range of 0..255, value 0 gives level 255 and value 255 gives level 0. Adding
    // minimum() keeps the mirror right for a range that does not start at 0.
    return m_highest == Highest::AtStart ? maximum() + minimum() - value() : value();
}

void LevelSlider::setLevel(int level)
{
    const int inRange = std::clamp(level, minimum(), maximum());
    setValue(m_highest == Highest::AtStart ? maximum() + minimum() - inRange : inRange);
}

#include "moc_levelslider.cpp"
