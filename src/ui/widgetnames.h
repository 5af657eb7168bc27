#pragma once

#include <QString>
#include <QWidget>

// Every control carries the name tests and automation find it by, and a name a screen
// reader can say.
template <typename Widget>
Widget *named(Widget *widget, const QString &objectName, const QString &accessibleName)
{
    widget->setObjectName(objectName);
    widget->setAccessibleName(accessibleName);
    return widget;
}
