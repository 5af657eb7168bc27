#pragma once

#include <QAccessible>

// Gives every widget of the class `Widget` (a subclass too, unless it has its own) the
// interface `Accessible`, made from the widget. Called by the widget's constructor: the
// factory is installed once, by the first one made.
template <typename Widget, typename Accessible> void installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(
            [](const QString &className, QObject *object) -> QAccessibleInterface * {
                if (className != QLatin1String(Widget::staticMetaObject.className()))
                    return nullptr;
                auto *widget = qobject_cast<Widget *>(object);
                return widget ? new Accessible(widget) : nullptr;
            });
        return true;
    }();
    Q_UNUSED(installed);
}
