#pragma once

#include <QPlainTextEdit>
#include <QTextCursor>

// Adds a line at the end of a memo, below whatever it holds, an empty first line included
// (appendPlainText would fill an empty first line instead). The memo scrolls to it.
inline void addLine(QPlainTextEdit *memo, const QString &line)
{
    QTextCursor cursor = memo->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertBlock();
    cursor.insertText(line);
    memo->setTextCursor(cursor);
}
