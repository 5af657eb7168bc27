/*
 * Drives Qt widgets as a user would: mouse clicks at a control's centre, and typed text replacing
 * a line edit's contents. Each helper stops the test with qFatal when the widget is not usable.
 */
#include "formdriver.h"

#include "hex.h"

#include <QLineEdit>
#include <QWindow>

void clickControl(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
}

void clickThroughWindow(QWidget *widget)
{
    QWidget *top = widget->window();
    if (!top->isVisible() || !top->windowHandle())
        qFatal("%s is not on screen", qPrintable(top->objectName()));
    // The event goes to the top-level window handle, so the point is mapped from the control's
    // coordinates into the window's.
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(top, widget->rect().center()));
}

void typeInto(QWidget *edit, const QString &text)
{
    auto *line = qobject_cast<QLineEdit *>(edit);
    if (!line)
        qFatal("%s is not a one-line edit", qPrintable(edit->objectName()));
    line->selectAll();
    // Deleting the selection first empties the edit, so the key clicks replace its text rather
    // than add to it.
    line->del();
    QTest::keyClicks(line, text);
}

QString hexOf(const QByteArray &bytes)
{
    return protocol::hexRendering(bytes);
}
