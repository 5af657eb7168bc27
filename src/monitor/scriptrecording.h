#pragma once

#include <QObject>

class QAction;
class QWidget;
class Session;

// MONITOR's "Record Script...": asks for a file, then has the session's recorder write every
// send of the window into it as a kseries-cli script; the entry then reads "Stop Recording",
// and MONITOR's title says that it records and to which file. Ctrl+R does the same in MONITOR
// (screen readers do not read context menus on this toolkit). A write that fails stops the
// recording with a message naming the file and the reason.
class ScriptRecording : public QObject
{
    Q_OBJECT
public:
    // `window` is MONITOR: its title shows the recording. The action goes into the TX log's
    // menu; its key works anywhere in MONITOR.
    ScriptRecording(Session &session, QWidget *window);

    QAction *action() const { return m_action; }

    // The recording without the dialog.
    void recordTo(const QString &fileName);
    void stop();

private:
    void toggle();
    void showState(bool recording);

    Session &m_session;
    QWidget *m_window;
    QAction *m_action;
    QString m_title;
};
