/*
 * Gives a QLabel a background colour and one of three roles: plain, a pressable Button, or a Lamp.
 * setKind and setColor keep focus policy, the lamp's accessible description and the palette in
 * step. Mouse release, the Space and Enter keys and the screen reader's press action all end in
 * click(), which emits clicked() only for an enabled Button.
 */
#include "colorpanel.h"

#include "accessiblefactory.h"
#include "colors.h"

#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace {

// What a screen reader sees of a panel: a Button panel is a push button named by its
// caption, with a press action; the others read like labels.
class ColorPanelAccessible : public QAccessibleWidget
{
public:
    explicit ColorPanelAccessible(ColorPanel *panel) : QAccessibleWidget(panel) {}

    QAccessible::Role role() const override
    {
        return isButton() ? QAccessible::Button : QAccessible::StaticText;
    }

    QString text(QAccessible::Text t) const override
    {
        // A Button with a caption is named by that caption even if an accessible name was set;
        // other panels use the accessible name, or the caption when it is empty.
        if (t == QAccessible::Name) {
            // The caption a user reads is the name, also after it changes.
            if (isButton() && !panel()->text().isEmpty())
                return panel()->text();
            return panel()->accessibleName().isEmpty() ? panel()->text()
                                                       : panel()->accessibleName();
        }
        return QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        // Press is offered only while the panel is an enabled Button, and it is put first in the
        // list.
        if (isButton() && panel()->isEnabled())
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (actionName == pressAction() && isButton() && panel()->isEnabled())
            panel()->click();
        else
            QAccessibleWidget::doAction(actionName);
    }

private:
    ColorPanel *panel() const { return static_cast<ColorPanel *>(widget()); }
    bool isButton() const { return panel()->kind() == ColorPanel::Kind::Button; }
};

} // namespace

ColorPanel::ColorPanel(const QString &caption, const QColor &color, QWidget *parent)
    : QLabel(caption, parent)
{
    installAccessibleFactory<ColorPanel, ColorPanelAccessible>();

    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    setAutoFillBackground(true);
    setColor(color);
}

void ColorPanel::setColor(const QColor &color)
{
    m_color = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, color);
    setPalette(pal);
    updateLampDescription();
}

void ColorPanel::setKind(Kind kind)
{
    m_kind = kind;
    // Only Button panels take focus, by Tab or click; changing the kind back to Plain or Lamp
    // drops the focus again.
    setFocusPolicy(kind == Kind::Button ? Qt::StrongFocus : Qt::NoFocus);
    updateLampDescription();
}

void ColorPanel::click()
{
    if (m_kind == Kind::Button && isEnabled())
        Q_EMIT clicked();
}

void ColorPanel::updateLampDescription()
{
    // Only a Lamp's description is written. The test is exact QColor equality with lime, so any
    // other colour reads "off".
    if (m_kind == Kind::Lamp)
        setAccessibleDescription(m_color == Colors::lime() ? QStringLiteral("on")
                                                           : QStringLiteral("off"));
}

void ColorPanel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    if (m_kind != Kind::Button || !hasFocus())
        return;
    // A label draws no focus of its own; without it the focus seems to vanish here.
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    // The focus rectangle sits 2 px inside the contents.
    option.rect = contentsRect().adjusted(2, 2, -2, -2);
    option.backgroundColor = m_color;
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void ColorPanel::mousePressEvent(QMouseEvent *event)
{
    // Any press other than the left button clears the flag, so a later left release alone does not
    // click.
    m_pressed = event->button() == Qt::LeftButton;
    QLabel::mousePressEvent(event);
}

void ColorPanel::mouseReleaseEvent(QMouseEvent *event)
{
    // A click needs a left press on this panel and a left release inside it; dragging out before
    // release cancels it.
    const bool released = m_pressed && event->button() == Qt::LeftButton &&
                          rect().contains(event->position().toPoint());
    m_pressed = false;
    QLabel::mouseReleaseEvent(event);
    if (released)
        click();
}

void ColorPanel::keyPressEvent(QKeyEvent *event)
{
    const int key = event->key();
    // These keys are used up here and never reach QLabel; other keys, and every key on a
    // non-Button panel, go to the base handler.
    if (m_kind == Kind::Button &&
        (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
        click();
        return;
    }
    QLabel::keyPressEvent(event);
}

#include "moc_colorpanel.cpp"
