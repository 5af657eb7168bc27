#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class LogView;

// Drives a log box as a user does: its context menu, its keys, and the file dialogs they open.

// Runs `open` (a click, a key) and answers what it opens: a context menu by picking `entry`,
// a file dialog by typing `fileName` and accepting, a question whether to replace a file by
// "Yes". Returns once `open` has returned, so modal dialogs have closed.
void answerDialogs(const std::function<void()> &open, const QString &entry = QString(),
                   const QString &fileName = QString());
// Right-clicks the box and picks a menu entry, answering the dialog it opens.
void chooseFromMenu(LogView &view, const QString &entry, const QString &fileName = QString());
// The entries of the box's context menu as shown: text, a tab and the key where it has one.
QStringList menuEntries(LogView &view);
// Every row of the box, top to bottom, as shown (scrolls through them and back).
QStringList allRows(LogView &view);
