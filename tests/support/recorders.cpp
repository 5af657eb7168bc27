/*
 * Records message and error texts. When modal is set, it also shows them in the program's own box
 * and dismisses each box from inside its modal loop with a click on OK.
 */
#include "recorders.h"

#include "formdriver.h"
#include "qtmessagesink.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

void RecordingMessages::showMessage(const QString &text)
{
    messages.append(text);
    if (modal)
        showForReal(false, text);
}

void RecordingMessages::showError(const QString &text)
{
    errors.append(text);
    if (modal)
        showForReal(true, text);
}

void RecordingMessages::showForReal(bool error, const QString &text)
{
    // The program's own box, so that what it does around the box is tested too.
    QtMessageSink boxes(QStringLiteral("Recorded box"));
    // The zero-delay timer is queued before the box opens. It runs once the box's own event loop
    // starts, while the box is the active modal widget.
    QTimer::singleShot(0, [this] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !QTest::qWaitForWindowExposed(box))
            qFatal("message box not shown");
        // The size is taken after the window is exposed, so it reflects the box as laid out.
        boxSizes.append(box->size());
        if (whileOpen)
            whileOpen(box);
        clickThroughWindow(box->button(QMessageBox::Ok));
    });
    if (error)
        boxes.showError(text);
    else
        boxes.showMessage(text);
}
