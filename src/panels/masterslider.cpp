#include "masterslider.h"

#include "accessiblefactory.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>

namespace {

class MasterSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit MasterSliderAccessible(MasterSlider *slider)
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
        if (t == QAccessible::Value)
            return QString::number(slider()->level());
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return slider()->level(); }
    void setCurrentValue(const QVariant &value) override { slider()->setLevel(value.toInt()); }
    QVariant maximumValue() const override { return slider()->maximum(); }
    QVariant minimumValue() const override { return slider()->minimum(); }
    QVariant minimumStepSize() const override { return slider()->singleStep(); }

private:
    MasterSlider *slider() const { return static_cast<MasterSlider *>(widget()); }
};

} // namespace

MasterSlider::MasterSlider(QWidget *parent) : QScrollBar(Qt::Vertical, parent)
{
    installAccessibleFactory<MasterSlider, MasterSliderAccessible>();
}

#include "moc_masterslider.cpp"
