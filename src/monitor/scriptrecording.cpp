/*
 * Ties MONITOR's "Record Script" action to the session's ScriptRecorder. The action only toggles:
 * starting asks for a file, stopping does not. The recorder's recordingChanged signal alone
 * updates the entry's text and the window title. Recordings begun through recordTo() or ended
 * through stop() therefore show the same way. The title is captured at construction and put back
 * when recording ends.
 */
#include "scriptrecording.h"

#include "messagesink.h"
#include "scriptrecorder.h"
#include "session.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QWidget>

ScriptRecording::ScriptRecording(Session &session, QWidget *window)
    : QObject(window), m_session(session), m_window(window),
      m_action(new QAction(QStringLiteral("Record Script..."), window)),
      m_title(window->windowTitle())
{
    m_action->setObjectName(QStringLiteral("RecordScript"));
    m_action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    // Ctrl+R works anywhere in MONITOR, not only while the TX log has focus.
    m_action->setShortcutContext(Qt::WindowShortcut);
    m_action->setShortcutVisibleInContextMenu(true);
    session.connectHandler(m_action, &QAction::triggered, this, [this] { toggle(); });

    ScriptRecorder &recorder = session.recorder();
    connect(&recorder, &ScriptRecorder::recordingChanged, this, &ScriptRecording::showState);
    // The sends go on; the user hears why the file stopped growing.
    connect(&recorder, &ScriptRecorder::failed, this,
            [this](const QString &message) { m_session.messages().showError(message); });
}

void ScriptRecording::recordTo(const QString &fileName)
{
    m_session.recorder().start(fileName, recordingHeader(m_session, fileName));
}

void ScriptRecording::stop()
{
    m_session.recorder().stop();
}

void ScriptRecording::toggle()
{
    // A running recording is stopped at once, without a dialog.
    if (m_session.recorder().isRecording()) {
        stop();
        return;
    }
    const QString fileName = QFileDialog::getSaveFileName(
        m_window, QStringLiteral("Record Script"),
        QDir::current().filePath(QStringLiteral("recorded.txt")),
        QStringLiteral("kseries-cli scripts (*.txt);;All files (*)"));
    if (!fileName.isEmpty())
        recordTo(fileName);
}

void ScriptRecording::showState(bool recording)
{
    // Read from the recorder, which knows the file even when recordTo() was called directly.
    const QString fileName = m_session.recorder().fileName();
    m_action->setText(recording ? QStringLiteral("Stop Recording")
                                : QStringLiteral("Record Script..."));
    m_window->setWindowTitle(recording ? QStringLiteral("%1 - recording to %2")
                                             .arg(m_title, QDir::toNativeSeparators(fileName))
                                       : m_title);
}
