#pragma once

#include "positionqueue.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <map>
#include <memory>

// An append-only log of text lines, kept apart from any view of it.
//
// Every character has a position, counted from the last clear, and so has the end of every
// line that is closed: an empty line still takes one position. The text is kept one byte a
// character, in blocks of fixed size (the rare character beyond Latin-1 is noted beside),
// and a line is just the position where it starts. Appending, and dropping the oldest text
// once the log is full, touch only the ends, so they cost the same however much the log
// holds. Each line also keeps the time it began to arrive.
class TextLog : public QObject
{
    Q_OBJECT
public:
    // Once the log holds more than either, the oldest text is dropped.
    struct Limits
    {
        qsizetype maxLines = 1 << 20; // a little over a million
        qsizetype maxChars = qsizetype(64) * 1024 * 1024;
    };

    // When the log is full, lines up to this long go whole; a longer one (run-on received
    // bytes) may lose just its oldest text.
    static constexpr qsizetype LongLine = 4096;

    // Milliseconds since the epoch, as QDateTime::currentMSecsSinceEpoch gives them.
    using Clock = std::function<qint64()>;
    enum class Times
    {
        Without,
        With
    };

    explicit TextLog(QObject *parent = nullptr);
    explicit TextLog(const Limits &limits, QObject *parent = nullptr);
    ~TextLog() override;

    // A line of its own: an open last line is closed first. The text is kept as given
    // (the TX log's separator line is a single line feed).
    void appendLine(const QString &line);
    // Text that runs on at the end; CR LF, CR or LF in it start new lines, also when a
    // CR LF is split across two calls.
    void appendText(const QString &text);
    void clear();
    // Where the times of new lines come from; the system clock unless set.
    void setClock(Clock clock);

    Limits limits() const { return m_limits; }
    qsizetype lineCount() const { return m_lineStarts.size(); }
    // Characters of the lines' text; line ends are not counted.
    qsizetype charCount() const;
    bool lastLineOpen() const { return m_open; }

    // The kept text lies in [beginPosition(), endPosition()).
    qint64 beginPosition() const { return m_begin; }
    qint64 endPosition() const { return m_end; }
    qint64 lineStart(qsizetype line) const { return m_lineStarts.at(line); }
    // Where the line's text stops: at the position of its end, or at endPosition() for an
    // open last line.
    qint64 lineEnd(qsizetype line) const;
    bool lineClosed(qsizetype line) const { return line + 1 < lineCount() || !m_open; }
    // The line that a position belongs to, its end included.
    qsizetype lineAt(qint64 position) const { return m_lineStarts.upperBound(position) - 1; }

    // The text between two kept positions; a line's end reads as a line feed.
    QString text(qint64 from, qint64 to) const;
    QString lineText(qsizetype line) const { return text(lineStart(line), lineEnd(line)); }
    // When the line's first text arrived.
    qint64 lineTime(qsizetype line) const { return m_lineTimes[size_t(line)]; }
    // A time as the log shows it: local time of day, hh:mm:ss.mmm.
    static QString timeText(qint64 msecsSinceEpoch);
    // Everything kept, as kept; with Times::With each line begins with its time and a blank.
    QString wholeText(Times times) const;
    // Whole lines: for reading and copying, not for every append.
    QStringList lines() const;

    // Memory the text and its line starts take, as allocated.
    qsizetype storageBytes() const;

Q_SIGNALS:
    // One append is complete, with any drop it caused.
    void appended();
    // The oldest text was dropped: beginPosition() moved on (before the appended() of the
    // append that caused it).
    void frontDropped();
    void cleared();

private:
    static constexpr qsizetype BlockSize = 64 * 1024;

    void startLine();
    void dropFirstLine();
    void runOn(QStringView text);
    void closeLine();
    void put(QStringView text);
    void dropOldest();
    void dropTo(qint64 position);

    Limits m_limits;
    std::deque<std::unique_ptr<char[]>> m_blocks; // the first one starts at m_blocksBegin
    qint64 m_blocksBegin = 0;
    qint64 m_begin = 0;
    qint64 m_end = 0;
    PositionQueue m_lineStarts;
    std::deque<qint64> m_lineTimes; // one a line, beside m_lineStarts
    Clock m_clock;
    std::map<qint64, char16_t> m_wide; // characters beyond Latin-1, by position
    bool m_open = false;               // the last line takes more text
    bool m_pendingCr = false;          // a CR ended the last text; an LF next belongs to it
};
