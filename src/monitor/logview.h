#pragma once

#include <QPlainTextEdit>
#include <QTextCursor>

class TextLog;

// A read-only box that shows a TextLog and follows it: one paragraph per piece of the log,
// so an append lays out at most one bounded paragraph, and the oldest paragraphs go when
// the log drops its oldest pieces. Text is added at a cursor of its own at the end, never
// at the user's cursor or selection, and the end is kept in view.
//
// Control characters show as their control pictures (a zero byte as U+2400); a line break
// inside a line given whole shows as nothing, the line's own end being the break.
class LogView : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit LogView(QWidget *parent = nullptr);

    // Shows what the log holds now, then follows it.
    void showLog(TextLog &log);

    static QString shownText(const QString &text);

private:
    void append(const QString &text);
    void endPiece();
    void dropFront(qsizetype pieces);
    void clearShown();
    void scrollToEnd();

    TextLog *m_log = nullptr;
    QTextCursor m_end;
};
