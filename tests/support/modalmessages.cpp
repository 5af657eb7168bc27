/*
 * Shows real modal boxes through a QtMessageSink and records every text it is asked to show.
 */
#include "modalmessages.h"

#include <QApplication>
#include <QTimer>

ModalMessages::ModalMessages(int holdMs, int maxBoxes)
    : m_holdMs(holdMs), m_maxBoxes(maxBoxes), m_boxes(QStringLiteral("kseries test"))
{
}

void ModalMessages::showMessage(const QString &text)
{
    if (admit(text))
        m_boxes.showMessage(text);
}

void ModalMessages::showError(const QString &text)
{
    if (admit(text))
        m_boxes.showError(text);
}

bool ModalMessages::admit(const QString &text)
{
    shown << text;
    // With the default limit of 4, the fifth request is recorded but gets no box.
    if (shown.size() > m_maxBoxes)
        return false;
    // The timer is started before the box opens. It fires inside the box's nested loop and closes
    // whichever modal widget is active after holdMs.
    QTimer::singleShot(m_holdMs, [] {
        if (QWidget *box = QApplication::activeModalWidget())
            box->close();
    });
    return true;
}
