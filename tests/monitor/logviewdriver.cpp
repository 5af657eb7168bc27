#include "logviewdriver.h"

#include "logview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

namespace {

void openContextMenu(LogView &view)
{
    const QPoint point = view.viewport()->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, point, view.viewport()->mapToGlobal(point));
    QApplication::sendEvent(view.viewport(), &event);
}

} // namespace

void answerDialogs(const std::function<void()> &open, const QString &entry, const QString &fileName)
{
    QTimer answer;
    bool chosen = false;
    QPointer<QFileDialog> accepted;
    // Each answer runs from a timer of its own: the dialog it opens runs its own event loop,
    // and this timer must go on firing meanwhile.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            if (chosen)
                return;
            for (QAction *action : menu->actions()) {
                if (action->text() == entry) {
                    chosen = true;
                    menu->setActiveAction(action);
                    QTimer::singleShot(0, menu, [menu] { QTest::keyClick(menu, Qt::Key_Return); });
                    return;
                }
            }
            qFatal("no menu entry %s", qPrintable(entry));
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            if (dialog == accepted)
                return;
            // Typed into the name box, as a user does: selectFile() leaves the box alone while
            // it has focus. The dialog reads its folder in a thread of its own and may clear
            // the name when that ends: accept only once it holds the name, on a later tick.
            if (dialog->selectedFiles() != QStringList{fileName}) {
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                if (!name)
                    qFatal("the file dialog has no name box");
                name->setText(fileName);
                return;
            }
            accepted = dialog;
            QTimer::singleShot(0, dialog, [dialog] {
                static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides it
            });
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            QTimer::singleShot(0, box, [box] { box->button(QMessageBox::Yes)->click(); });
        }
    });
    answer.start(10);
    open();
    if (!entry.isEmpty() && !chosen)
        qFatal("the context menu did not open");
}

void chooseFromMenu(LogView &view, const QString &entry, const QString &fileName)
{
    answerDialogs([&view] { openContextMenu(view); }, entry, fileName);
}

QStringList menuEntries(LogView &view)
{
    QStringList entries;
    QTimer::singleShot(0, [&entries] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            qFatal("the context menu did not open");
        for (QAction *action : menu->actions()) {
            if (action->isSeparator())
                continue;
            const QString key = action->isShortcutVisibleInContextMenu()
                                    ? action->shortcut().toString(QKeySequence::NativeText)
                                    : QString();
            entries.append(key.isEmpty() ? action->text() : action->text() + u'\t' + key);
        }
        menu->close();
    });
    openContextMenu(view);
    return entries;
}

QStringList allRows(LogView &view)
{
    QScrollBar *bar = view.verticalScrollBar();
    const int kept = bar->value();
    QStringList rows;
    for (int value = 0; value < bar->maximum(); ++value) {
        bar->setValue(value);
        rows.append(view.visibleRows().first());
    }
    bar->setValue(bar->maximum());
    rows += view.visibleRows();
    bar->setValue(kept);
    return rows;
}
