#pragma once

#include "positionqueue.h"

#include <QByteArrayView>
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
// line that is closed, as it came: LF, CR or CR LF from received text, LF after a line given
// whole; an empty line still takes its end's positions. The text is kept one byte a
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

    // A line of its own, ended by a line feed: an open last line is closed first, by a line
    // feed. The text is kept as given (the TX log's separator line is a single line feed,
    // which shows, and saves, as an empty line).
    void appendLine(const QString &line);
    // Text that runs on at the end; CR LF, CR or LF in it end lines, also when a CR LF is
    // split across two calls, and are kept as they came.
    void appendText(QStringView text);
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
    // Past the line's end: where the next line starts, or endPosition() for the last line.
    qint64 lineNext(qsizetype line) const
    {
        return line + 1 < lineCount() ? lineStart(line + 1) : m_end;
    }
    bool lineClosed(qsizetype line) const { return line + 1 < lineCount() || !m_open; }
    // The line that a position belongs to, its end included.
    qsizetype lineAt(qint64 position) const { return m_lineStarts.upperBound(position) - 1; }

    // The text between two kept positions; a line's end reads as it came (LF, CR, CR LF).
    QString text(qint64 from, qint64 to) const;
    // The kept text as stored from a position to the end of its block or of the text, one
    // byte a character: a character beyond Latin-1 reads as '?' here (text() has it whole).
    // Empty at endPosition(). For scanning the whole log without copying it.
    QByteArrayView storedBytes(qint64 position) const;
    bool hasWideText(qint64 from, qint64 to) const;
    QString lineText(qsizetype line) const { return text(lineStart(line), lineEnd(line)); }
    // When the line's first text arrived.
    qint64 lineTime(qsizetype line) const { return m_lineInfo[size_t(line)].time; }
    // A time as the log shows it: local time of day, hh:mm:ss.mmm.
    static QString timeText(qint64 msecsSinceEpoch);
    // Everything kept, as a file holds it: each line as shown (a line break inside a line
    // given whole shows as nothing), then its end as it came; with Times::With each line
    // begins with its time and a blank.
    QString wholeText(Times times) const { return fileText(m_begin, times); }
    // The same from a kept position on: a line that began before it goes on without a time.
    QString fileText(qint64 from, Times times) const;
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
    void closeLine(QStringView end = u"\n");
    void put(QStringView text);
    void dropOldest();
    void dropTo(qint64 position);

    Limits m_limits;
    std::deque<std::unique_ptr<char[]>> m_blocks; // the first one starts at m_blocksBegin
    qint64 m_blocksBegin = 0;
    qint64 m_begin = 0;
    qint64 m_end = 0;
    struct LineInfo
    {
        qint64 time : 62;        // when it began to arrive
        quint64 endLength : 2;   // characters of its end, 0 while open
    };
    static_assert(sizeof(LineInfo) == sizeof(qint64), "a line costs its start and 8 bytes");
    PositionQueue m_lineStarts;
    std::deque<LineInfo> m_lineInfo; // one a line, beside m_lineStarts
    qint64 m_endChars = 0;           // characters of the kept lines' ends
    Clock m_clock;
    std::map<qint64, char16_t> m_wide; // characters beyond Latin-1, by position
    bool m_open = false;               // the last line takes more text
    bool m_pendingCr = false;          // a CR ended the last text; an LF next belongs to it
};
