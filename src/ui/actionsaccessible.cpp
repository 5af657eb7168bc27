/*
 * Exposes a widget's QActions as accessible actions, each found by its cleaned text and listed
 * after the base widget's own actions.
 */
#include "actionsaccessible.h"

#include <QAction>
#include <QWidget>

QString ActionsAccessible::actionName(const QAction *action)
{
    QString name = action->text();
    // Removes every '&', so both a mnemonic marker and a literal ampersand written as "&&"
    // disappear.
    name.remove(u'&');
    if (name.endsWith(QLatin1String("...")))
        name.chop(3);
    return name;
}

QAction *ActionsAccessible::actionNamed(const QString &name) const
{
    for (QAction *action : widget()->actions()) {
        // The first match wins, so when two actions share a cleaned name, only the first can be
        // reached.
        if (actionName(action) == name)
            return action;
    }
    return nullptr;
}

QStringList ActionsAccessible::actionNames() const
{
    QStringList names = QAccessibleWidget::actionNames();
    for (const QAction *action : widget()->actions()) {
        if (action->isEnabled())
            names.append(actionName(action));
    }
    return names;
}

void ActionsAccessible::doAction(const QString &actionName)
{
    QAction *action = actionNamed(actionName);
    // A name that matches none of the widget's actions falls back to the base class's own actions.
    if (!action)
        return QAccessibleWidget::doAction(actionName);
    // A disabled action can still be found by name but is not triggered; actionNames lists only
    // the enabled ones.
    if (action->isEnabled())
        action->trigger();
}

QStringList ActionsAccessible::keyBindingsForAction(const QString &actionName) const
{
    const QAction *action = actionNamed(actionName);
    if (!action)
        return QAccessibleWidget::keyBindingsForAction(actionName);
    QStringList keys;
    for (const QKeySequence &key : action->shortcuts())
        keys.append(key.toString(QKeySequence::NativeText));
    return keys;
}
