#pragma once

#include <QObject>

class QAction;
class QListView;
class QWidget;
class Session;

// "Save Targets..." and "Load Targets..." of the target list, in the --targets file format
// of kseries-cli, so a list made at the bench runs on the line and back. The list's context
// menu offers them, also while "IP ALL" keeps the list disabled, and Ctrl+S and Ctrl+O reach
// them in the main window; screen readers, which do not read context menus on this toolkit,
// find them as actions of the list. The last file used is remembered, not its contents.
class TargetListMenu : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *LastFileKey = "targets/lastFile";

    TargetListMenu(Session &session, QListView *list, QWidget *window);

    QAction *saveAction() const { return m_save; }
    QAction *loadAction() const { return m_load; }

    // The file operations behind the dialogs. Load checks every line before it adds any and
    // adds only addresses not listed yet; either throws AppError naming the file.
    void saveTo(const QString &fileName);
    void loadFrom(const QString &fileName);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void popUp(const QPoint &globalPos);
    void saveTargets();
    void loadTargets();
    QString startFile() const;
    void remember(const QString &fileName);

    Session &m_session;
    QListView *m_list;
    QWidget *m_window;
    QAction *m_save;
    QAction *m_load;
};
