#pragma once

#include <QString>
#include <QStringList>
#include <QTest>
#include <QWidget>

// Finds a control of a window by its object name, failing loudly when it is missing.
template <typename Widget> Widget *control(QWidget *window, const QString &name)
{
    auto *widget = window->findChild<Widget *>(name);
    if (!widget)
        qFatal("no control %s of type %s in %s", qPrintable(name),
               Widget::staticMetaObject.className(), qPrintable(window->objectName()));
    return widget;
}

// Clicks a control the way a user does (mouse press and release at its centre).
void clickControl(QWidget *widget);
// The same click delivered to the control's window, as the system delivers it, so that a
// modal dialog or box open elsewhere blocks it. The window must be on screen.
void clickThroughWindow(QWidget *widget);

// Replaces the text of a one-line edit as if typed.
void typeInto(QWidget *edit, const QString &text);

// Hex text of bytes, "01 00 01 2C 04 04", for readable comparisons.
QString hexOf(const QByteArray &bytes);
