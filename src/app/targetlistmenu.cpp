/*
 * Provides "Save Targets..." and "Load Targets..." for the session's target list, through file
 * dialogs and TargetFile. The two actions are added to both the window and the list, and their
 * triggers are routed through Session::connectHandler. The list's custom context menu and an event
 * filter on the window open the same two-item menu. The last file chosen is stored in QSettings
 * under LastFileKey and offered as the starting file of the next dialog.
 */
#include "targetlistmenu.h"

#include "conversion.h"
#include "session.h"
#include "targetfile.h"
#include "targetlist.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QMenu>
#include <QSet>
#include <QSettings>

namespace {
const QString fileFilter = QStringLiteral("Target lists (*.txt);;All files (*)");
}

TargetListMenu::TargetListMenu(Session &session, QListView *list, QWidget *window)
    : QObject(window), m_session(session), m_list(list), m_window(window),
      m_save(new QAction(QStringLiteral("Save Targets..."), window)),
      m_load(new QAction(QStringLiteral("Load Targets..."), window))
{
    m_save->setObjectName(QStringLiteral("SaveTargets"));
    m_load->setObjectName(QStringLiteral("LoadTargets"));
    m_save->setShortcuts(QKeySequence::Save);
    m_load->setShortcuts(QKeySequence::Open);
    for (QAction *action : {m_save, m_load}) {
        action->setShortcutContext(Qt::WindowShortcut);
        action->setShortcutVisibleInContextMenu(true);
        window->addAction(action);
        list->addAction(action); // where a screen reader finds them
    }
    session.connectHandler(m_save, &QAction::triggered, this, [this] { saveTargets(); });
    session.connectHandler(m_load, &QAction::triggered, this, [this] { loadTargets(); });

    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // A scroll area such as QListView reports this position in its viewport's coordinates, so it
    // is mapped to global coordinates from the viewport.
    connect(list, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { popUp(m_list->viewport()->mapToGlobal(pos)); });
    // A disabled list ("IP ALL" on) passes its right click on to the window.
    window->installEventFilter(this);
}

bool TargetListMenu::eventFilter(QObject *watched, QEvent *event)
{
    // A disabled list gets no context menu event of its own, so the window's event is tested
    // against the list's geometry. That geometry is in the list parent's coordinates and the
    // event's position is in the window's, so the test lines up where the list sits directly in
    // the window.
    if (watched == m_window && event->type() == QEvent::ContextMenu && !m_list->isEnabled()) {
        auto *menuEvent = static_cast<QContextMenuEvent *>(event);
        if (m_list->geometry().contains(menuEvent->pos())) {
            popUp(menuEvent->globalPos());
            // Returning true consumes the event, so the window does not also handle the right
            // click.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void TargetListMenu::popUp(const QPoint &globalPos)
{
    // The menu lives on the stack and exec() blocks until an item is chosen or the menu is
    // dismissed. The actions stay owned by the window.
    QMenu menu(m_window);
    menu.addAction(m_save);
    menu.addAction(m_load);
    menu.exec(globalPos);
}

void TargetListMenu::saveTo(const QString &fileName)
{
    QStringList targets;
    const TargetList &list = m_session.targets();
    // One line per row, in the list's order.
    for (int row = 0; row < list.count(); ++row)
        targets.append(list.text(row));
    TargetFile::save(fileName, targets);
    remember(fileName);
}

void TargetListMenu::loadFrom(const QString &fileName)
{
    const QStringList targets = TargetFile::load(fileName); // the whole file is checked first
    TargetList &list = m_session.targets();
    // Looked up in a set and added at once: a file may hold a million addresses.
    QSet<QString> listed;
    for (int row = 0; row < list.count(); ++row)
        listed.insert(list.text(row));
    QStringList added;
    // Each new target also goes into the set, so duplicates within the file are dropped too: with
    // {a} listed, a file holding b, a, b adds only b.
    for (const QString &target : targets) {
        if (!listed.contains(target)) {
            listed.insert(target);
            added.append(target);
        }
    }
    // One append for all the new targets instead of one per address.
    list.append(added);
    remember(fileName);
}

void TargetListMenu::saveTargets()
{
    const QString fileName = QFileDialog::getSaveFileName(m_window, QStringLiteral("Save Targets"),
                                                          startFile(), fileFilter);
    // An empty name means the dialog was cancelled, and nothing is saved or remembered.
    if (!fileName.isEmpty())
        saveTo(fileName);
}

void TargetListMenu::loadTargets()
{
    const QString fileName = QFileDialog::getOpenFileName(m_window, QStringLiteral("Load Targets"),
                                                          startFile(), fileFilter);
    if (!fileName.isEmpty())
        loadFrom(fileName);
}

QString TargetListMenu::startFile() const
{
    const QString last = QSettings().value(QLatin1String(LastFileKey)).toString();
    // With nothing remembered, the dialog starts at targets.txt in the current working directory.
    return last.isEmpty() ? QDir::current().filePath(QStringLiteral("targets.txt")) : last;
}

void TargetListMenu::remember(const QString &fileName)
{
    // Stored as an absolute path, so it still names the same file after the working directory
    // changes.
    QSettings().setValue(QLatin1String(LastFileKey), QFileInfo(fileName).absoluteFilePath());
}
