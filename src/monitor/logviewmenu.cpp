/*
 * Builds the log box's context-menu entries and their keys, keeps their enabled and checked states
 * in step with the box, and saves or streams the log to files. buildActions() creates each entry
 * once and ends with updateActions(), which this file runs again after the sink or the file writer
 * changes and before each menu is shown. Saving and logging do nothing without a log, and both
 * pick their encoding from m_receivedBytes. A running log file is a LogFileWriter held in
 * m_fileWriter; stopping, or a failure, drops it.
 */
#include "logview.h"

#include "filereplace.h"
#include "findbar.h"
#include "logfilewriter.h"
#include "logsearch.h"
#include "messagesink.h"
#include "textlog.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QTimer>

// The box's context menu, the keys of its entries, and the files it writes.
namespace {

// A standard key where the platform has one, and the key the item asks for besides.
QList<QKeySequence> keysOf(QKeySequence::StandardKey standard, const QKeySequence &also)
{
    // Removing `also` before prepending keeps it from being listed twice: if the platform's
    // bindings were Ctrl+F and Ctrl+G, asking for Ctrl+F gives Ctrl+F, Ctrl+G; if they were Ctrl+F
    // alone, just Ctrl+F.
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    keys.removeAll(also);
    keys.prepend(also); // the one the menu shows
    return keys;
}

} // namespace

void LogView::buildActions()
{
    Actions &a = m_actions;
    // Copy and Select All take only the platform's own bindings, with no key of their own.
    a.copy = addKeyedAction(tr("&Copy"), QKeySequence::keyBindings(QKeySequence::Copy));
    connect(a.copy, &QAction::triggered, this, &LogView::copy);
    a.selectAll =
        addKeyedAction(tr("Select &All"), QKeySequence::keyBindings(QKeySequence::SelectAll));
    connect(a.selectAll, &QAction::triggered, this, &LogView::selectAll);
    // Find, Find Next and Find Previous keep Ctrl+F, F3 and Shift+F3 on every platform, the
    // platform's keys following.
    a.find = addKeyedAction(QStringLiteral("&Find..."),
                            keysOf(QKeySequence::Find, QKeySequence(Qt::CTRL | Qt::Key_F)));
    connect(a.find, &QAction::triggered, this, &LogView::openFind);
    a.findNext = addKeyedAction(QStringLiteral("Find &Next"),
                                keysOf(QKeySequence::FindNext, QKeySequence(Qt::Key_F3)));
    // With no find bar the key does nothing.
    connect(a.findNext, &QAction::triggered, this, [this] {
        if (m_findBar)
            m_findBar->findNext();
    });
    a.findPrevious =
        addKeyedAction(QStringLiteral("Find Pre&vious"),
                       keysOf(QKeySequence::FindPrevious, QKeySequence(Qt::SHIFT | Qt::Key_F3)));
    connect(a.findPrevious, &QAction::triggered, this, [this] {
        if (m_findBar)
            m_findBar->findPrevious();
    });
    a.saveAs = addKeyedAction(QStringLiteral("Save As..."),
                              keysOf(QKeySequence::Save, QKeySequence(Qt::CTRL | Qt::Key_S)));
    connect(a.saveAs, &QAction::triggered, this, &LogView::saveAs);
    a.logToFile =
        addKeyedAction(QStringLiteral("Log to File..."), {QKeySequence(Qt::CTRL | Qt::Key_L)});
    connect(a.logToFile, &QAction::triggered, this, &LogView::chooseLogFile);
    a.stopLogging = addKeyedAction(QStringLiteral("Stop Logging"),
                                   {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)});
    connect(a.stopLogging, &QAction::triggered, this, &LogView::stopLogging);
    a.showTimes =
        addKeyedAction(QStringLiteral("Show Times"), {QKeySequence(Qt::CTRL | Qt::Key_T)});
    a.showTimes->setCheckable(true);
    // Connected to toggled, so any setChecked calls setTimesShown unless signals are blocked, as
    // updateActions() does.
    connect(a.showTimes, &QAction::toggled, this, &LogView::setTimesShown);
    a.follow = addKeyedAction(QStringLiteral("Follow New Lines"), {QKeySequence(Qt::Key_End)});
    a.follow->setCheckable(true);
    // Connected to triggered, not toggled: updateActions() can set the check without calling
    // follow().
    connect(a.follow, &QAction::triggered, this, &LogView::follow);
    // Needs every entry created, so it comes last.
    updateActions();
}

// What each entry can do now; the keys of an entry that cannot do anything do nothing.
void LogView::updateActions()
{
    const Actions &a = m_actions;
    const bool haveLog = m_log != nullptr;
    a.selectAll->setEnabled(haveLog);
    a.find->setEnabled(haveLog);
    // Next and Previous need a search that has something to look for.
    const bool searching = m_search && !m_search->isEmpty();
    a.findNext->setEnabled(searching);
    a.findPrevious->setEnabled(searching);
    // These report through m_messages, so they need the sink as well as a log; a second writer
    // cannot be started while one runs, and Stop works only while one does.
    a.saveAs->setEnabled(haveLog && m_messages);
    a.logToFile->setEnabled(haveLog && m_messages && !m_fileWriter);
    a.stopLogging->setEnabled(m_fileWriter != nullptr);
    {
        // Keeps the check from reaching setTimesShown again through toggled.
        const QSignalBlocker blocker(a.showTimes);
        a.showTimes->setChecked(m_timesShown);
    }
    a.follow->setEnabled(m_followsEnd);
    a.follow->setChecked(following());
    announceState();
}

void LogView::contextMenuEvent(QContextMenuEvent *event)
{
    updateActions();
    const Actions &a = m_actions;
    // Copy is greyed only for the menu's life; the guard re-enables it after exec() returns, so
    // the copy key always runs copy(), which does nothing on an empty selection.
    a.copy->setEnabled(selectionEnd() > selectionStart());
    const auto copyAgain = qScopeGuard([&a] { a.copy->setEnabled(true); });
    QMenu menu(this);
    menu.addActions({a.copy, a.selectAll});
    menu.addSeparator();
    menu.addActions({a.find, a.findNext, a.findPrevious});
    menu.addSeparator();
    menu.addActions({a.saveAs, a.logToFile, a.stopLogging});
    menu.addSeparator();
    menu.addActions({a.showTimes, a.follow});
    // Entries the window added through addMenuAction(), after their own separator.
    if (!m_windowActions.isEmpty()) {
        menu.addSeparator();
        menu.addActions(m_windowActions);
    }
    menu.exec(event->globalPos());
}

void LogView::addMenuAction(QAction *action)
{
    m_windowActions.append(action);
    // Also on the widget, so the entry's key works as its own shortcut context allows.
    addAction(action);
}

void LogView::setMessageSink(MessageSink &messages)
{
    m_messages = &messages;
    updateActions();
}

void LogView::saveTo(const QString &fileName) const
{
    if (!m_log)
        return;
    // Times go into the file only when the box shows them.
    const auto times = m_timesShown ? TextLog::Times::With : TextLog::Times::Without;
    const QString text = m_log->wholeText(times);
    // A box of received bytes is written as one Latin-1 byte per character; other logs as UTF-8.
    replaceFile(fileName, m_receivedBytes ? text.toLatin1() : text.toUtf8());
}

void LogView::logToFile(const QString &fileName)
{
    if (!m_log)
        return;
    // Replaces any writer held; chooseLogFile() never gets here while one exists.
    m_fileWriter = std::make_unique<LogFileWriter>(
        *m_log, fileName,
        m_receivedBytes ? LogFileWriter::Encoding::Bytes : LogFileWriter::Encoding::Utf8);
    connect(m_fileWriter.get(), &LogFileWriter::failed, this, [this](const QString &message) {
        // Ended here, after the signal: the writer is still on the stack.
        QTimer::singleShot(0, this, [this] {
            // Checked again when the deferred call runs: if the user stopped logging or started
            // another writer in between, this one is left alone.
            if (m_fileWriter && m_fileWriter->hasFailed()) {
                m_fileWriter.reset();
                updateActions();
            }
        });
        // The message is shown at once, before the writer is dropped.
        if (m_messages)
            m_messages->showError(message);
    });
    updateActions();
}

void LogView::stopLogging()
{
    m_fileWriter.reset();
    updateActions();
}

QString LogView::loggingTo() const
{
    // A failed writer that has not yet been dropped counts as not logging.
    return m_fileWriter && !m_fileWriter->hasFailed() ? m_fileWriter->fileName() : QString();
}

void LogView::chooseLogFile()
{
    // Without a sink, or with a log file already running, nothing is asked.
    if (!m_messages || m_fileWriter)
        return;
    // Added to, never emptied: no question about replacing it.
    const QString fileName = QFileDialog::getSaveFileName(
        this, QStringLiteral("Log to File"), QDir::current().filePath(accessibleName() + ".log"),
        QStringLiteral("Log files (*.log *.txt);;All files (*)"), nullptr,
        QFileDialog::DontConfirmOverwrite);
    if (!fileName.isEmpty())
        logToFile(fileName);
}

void LogView::saveAs()
{
    // The default name is the box's accessible name in the current directory, e.g. "MONITOR TX
    // log.txt".
    const QString fileName = QFileDialog::getSaveFileName(
        this, QStringLiteral("Save As"), QDir::current().filePath(accessibleName() + ".txt"),
        QStringLiteral("Text files (*.txt);;All files (*)"));
    if (fileName.isEmpty())
        return;
    runGuarded(*m_messages, [&] { saveTo(fileName); });
}
