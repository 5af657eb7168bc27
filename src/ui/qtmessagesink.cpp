#include "qtmessagesink.h"

#include <QAbstractSlider>
#include <QApplication>
#include <QMessageBox>
#include <QMouseEvent>

namespace {

// A box opened from a slider's press takes the mouse release, and the slider would go on
// stepping behind it, one change and one box after another. Every slider lets go first;
// one that is not pressed ignores the release.
void releasePressedSliders()
{
    const QWidgetList widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        auto *slider = qobject_cast<QAbstractSlider *>(widget);
        if (!slider)
            continue;
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(), QPointF(), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(slider, &release);
    }
}

} // namespace

void QtMessageSink::showMessage(const QString &text)
{
    show(QMessageBox::NoIcon, text);
}

void QtMessageSink::showError(const QString &text)
{
    show(QMessageBox::Critical, text);
}

void QtMessageSink::show(QMessageBox::Icon icon, const QString &text)
{
    releasePressedSliders();
    QMessageBox box(icon, m_caption, text, QMessageBox::Ok, m_parent);
    box.exec();
}
