/*
 * Builds the widget behind SpinButton: two arrow buttons stacked with no gap, named from the
 * caller's object and value names. The arrows only raise clicks; whoever owns the value connects
 * to upButton() and downButton() and steps it.
 */
#include "spinbutton.h"

#include "widgetnames.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *arrow(QWidget *parent, Qt::ArrowType type, const QString &objectName,
                   const QString &accessibleName)
{
    auto *button = named(new QToolButton(parent), objectName, accessibleName);
    button->setArrowType(type);
    button->setIconSize(QSize(10, 10)); // two arrows stacked beside a one-line box
    button->setFocusPolicy(Qt::StrongFocus);
    // Both arrows expand in the zero-margin, zero-spacing column, so each takes half of whatever
    // height the SpinButton is given.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

} // namespace

SpinButton::SpinButton(const QString &objectName, const QString &valueName, QWidget *parent)
    : QWidget(parent), m_up(arrow(this, Qt::UpArrow, objectName + QStringLiteral("Up"),
                                  valueName + QStringLiteral(" up"))),
      m_down(arrow(this, Qt::DownArrow, objectName + QStringLiteral("Down"),
                   valueName + QStringLiteral(" down")))
{
    named(this, objectName, valueName + QStringLiteral(" arrows"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_up);
    layout->addWidget(m_down);
}

#include "moc_spinbutton.cpp"
