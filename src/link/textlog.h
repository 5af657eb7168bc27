#pragma once

#include <QObject>
#include <QStringList>

// An append-only log of text lines, kept apart from any view of it. Appending costs the
// same however much the log holds. The last line may be left open, so that run-on text
// (received bytes) keeps extending it.
class TextLog : public QObject
{
    Q_OBJECT
public:
    explicit TextLog(QObject *parent = nullptr);

    // A line of its own: an open last line is closed first. The text is kept as given
    // (the TX log's separator line is a single line feed).
    void appendLine(const QString &line);
    // Text that runs on at the end; CR LF, CR or LF in it start new lines.
    void appendText(const QString &text);
    void clear();

    int lineCount() const { return int(m_lines.size()); }
    QString line(int index) const { return m_lines.at(index); }
    const QStringList &lines() const { return m_lines; }
    bool lastLineOpen() const { return m_lastOpen; }

Q_SIGNALS:
    void lineAppended(const QString &line);
    void textAppended(const QString &text);
    void cleared();

private:
    QStringList m_lines;
    bool m_lastOpen = false;
    bool m_pendingCr = false; // a CR ended the last chunk; an LF next belongs to it
};
