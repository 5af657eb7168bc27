#include "qtmessagesink.h"

#include <QMessageBox>

void QtMessageSink::showMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, m_caption, text, QMessageBox::Ok, m_parent);
    box.exec();
}

void QtMessageSink::showError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, m_caption, text, QMessageBox::Ok, m_parent);
    box.exec();
}
