/*
 * Builds the engineering test controls as children of the form at fixed pixel positions and
 * returns the pointers in a TestControls. Each control is named through named() with an object
 * name and an accessible name. Buttons share one size and boxes share one height; labels share one
 * height at their text's width. Siblings take their tab order from their order of creation, so
 * moving a creation line moves that control in the focus chain.
 */
#include "testcontrols.h"

#include "levelslider.h"
#include "widgetnames.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

namespace {

// Shared by every button: the top-left corner comes from each call, and the width and height come
// from here.
constexpr QSize ButtonSize{75, 25};
constexpr int BoxHeight = 21;
constexpr int LabelHeight = 16;
// Upper end of the text level slider, matching the 0..4095 range that the header gives it.
constexpr int TextLevelMaximum = 4095;

// The caption and the accessible name are separate, so the two "SET" buttons can both be captioned
// "SET" while a screen reader tells them apart.
QPushButton *button(QWidget *form, const QString &name, const QString &caption,
                    const QString &accessibleName, QPoint position)
{
    auto *button = named(new QPushButton(caption, form), name, accessibleName);
    button->setGeometry(QRect(position, ButtonSize));
    return button;
}

QLineEdit *box(QWidget *form, const QString &name, const QString &accessibleName, QPoint position,
               int width)
{
    // Until something writes it, a box shows its own name, as the window design has it.
    auto *box = named(new QLineEdit(name, form), name, accessibleName);
    // Width is set per box because the boxes differ, from 52 to 60 pixels; the height is shared.
    box->setGeometry(position.x(), position.y(), width, BoxHeight);
    return box;
}

QLabel *label(QWidget *form, const QString &name, const QString &text, QPoint position,
              QWidget *buddy = nullptr)
{
    // The label's own text is also its accessible name.
    auto *label = named(new QLabel(text, form), name, text);
    // adjustSize first fits the width to the text; the geometry then keeps that width but forces
    // the shared height, so each label is as wide as its caption.
    label->adjustSize();
    label->setGeometry(position.x(), position.y(), label->width(), LabelHeight);
    // A buddy ties the label to the box it names; labels of units such as "ms" get none.
    if (buddy)
        label->setBuddy(buddy);
    return label;
}

} // namespace

TestControls buildTestControls(QWidget *form)
{
    TestControls c;
    // Created in focus order; the labels take no focus.
    c.sweepButton = button(form, QStringLiteral("Button23"), QStringLiteral("TEST"),
                           QStringLiteral("TEST"), {855, 373});
    c.passesBox =
        box(form, QStringLiteral("Memo38"), QStringLiteral("TEST passes"), {780, 390}, 57);
    // Limits the pass count to three characters, so at most 999; setStartTexts writes 001 here.
    c.passesBox->setMaxLength(3);

    c.group1HoldBox =
        box(form, QStringLiteral("Memo41"), QStringLiteral("group 1 hold time"), {217, 449}, 57);
    label(form, QStringLiteral("Label41"), QStringLiteral("1CH(유지시간)"), {111, 452},
          c.group1HoldBox);
    label(form, QStringLiteral("Label39"), QStringLiteral("ms"), {282, 452});
    c.group1SetButton = button(form, QStringLiteral("Button26"), QStringLiteral("SET"),
                               QStringLiteral("group 1 SET"), {325, 447});

    c.group2HoldBox =
        box(form, QStringLiteral("Memo40"), QStringLiteral("group 2 hold time"), {217, 481}, 57);
    label(form, QStringLiteral("Label42"), QStringLiteral("2CH(유지시간)"), {111, 483},
          c.group2HoldBox);
    label(form, QStringLiteral("Label40"), QStringLiteral("ms"), {282, 483});
    c.group2SetButton = button(form, QStringLiteral("Button25"), QStringLiteral("SET"),
                               QStringLiteral("group 2 SET"), {325, 478});
    label(form, QStringLiteral("Label45"), QStringLiteral("*최소시간은 200mS*"), {111, 509});

    c.repeatBox =
        box(form, QStringLiteral("Memo39"), QStringLiteral("repeat count"), {519, 448}, 52);
    label(form, QStringLiteral("Label43"), QStringLiteral("반복횟수"), {465, 451}, c.repeatBox);
    label(form, QStringLiteral("Label44"), QStringLiteral("회"), {577, 451});
    c.startButton = button(form, QStringLiteral("Button24"), QStringLiteral("Start"),
                           QStringLiteral("Start"), {623, 447});
    c.stopButton = button(form, QStringLiteral("Button27"), QStringLiteral("Stop"),
                          QStringLiteral("Stop"), {623, 478});
    c.remainingBox =
        box(form, QStringLiteral("Memo44"), QStringLiteral("remaining count"), {623, 521}, 57);
    label(form, QStringLiteral("Label38"), QStringLiteral("남은횟수"), {569, 525}, c.remainingBox);

    c.textLevelSlider = named(new LevelSlider(Qt::Horizontal, form), QStringLiteral("ScrollBar37"),
                              QStringLiteral("text level slider"));
    c.textLevelSlider->setRange(0, TextLevelMaximum);
    c.textLevelSlider->setSingleStep(1);
    // A page step of 1 makes a click on the track move the slider by one, the same as an arrow
    // press.
    c.textLevelSlider->setPageStep(1);
    c.textLevelSlider->setValue(0);
    c.textLevelSlider->setInvertedControls(false); // Right raises the level, as on the rows
    // WheelFocus lets the slider take focus by Tab, by click and by wheel, so it stays in the
    // focus chain.
    c.textLevelSlider->setFocusPolicy(Qt::WheelFocus);
    c.textLevelSlider->setGeometry(797, 518, 200, 17);
    c.textLevelBox =
        box(form, QStringLiteral("Memo42"), QStringLiteral("text level"), {737, 517}, 55);

    c.chaseIntervalBox =
        box(form, QStringLiteral("Memo43"), QStringLiteral("chase interval"), {816, 568}, 60);
    c.chaseTimeSetButton = button(form, QStringLiteral("Button29"), QStringLiteral("time set"),
                                  QStringLiteral("time set"), {881, 566});
    c.chaseStartButton = button(form, QStringLiteral("Button28"), QStringLiteral("start"),
                                QStringLiteral("start"), {1004, 566});
    c.chaseStopButton = button(form, QStringLiteral("Button30"), QStringLiteral("stop"),
                               QStringLiteral("stop"), {1004, 606});
    return c;
}
