#include "recorders.h"

#include "formdriver.h"

#include <QAbstractButton>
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
    QMessageBox box(error ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QStringLiteral("Recorded box"), text, QMessageBox::Ok);
    QTimer::singleShot(0, &box, [this, &box] {
        if (!QTest::qWaitForWindowExposed(&box))
            qFatal("message box not shown");
        boxSizes.append(box.size());
        if (whileOpen)
            whileOpen(&box);
        clickThroughWindow(box.button(QMessageBox::Ok));
    });
    box.exec();
}
