#pragma once

#include <QString>
#include <QtGlobal>
#include <deque>
#include <vector>

// Reads up to `count` bytes at `offset` of the file `fd`, going on after a short read or a
// signal: fewer only at the end of the file. -1, with errno set, on failure.
qint64 readFileAt(int fd, qint64 offset, char *into, qint64 count);

// The text of one file, read where it lies: the file stays open, and only an index of where
// its lines start is kept (8 bytes a line), so a view can read and decode just the lines it
// shows. A file renamed over this one meanwhile does not disturb it; one cut short by
// someone else reads short.
//
// UTF-16 and UTF-32 are known by their byte-order mark, anything else reads as UTF-8 (a
// mark is left out). Lines end in LF, CR LF or CR; a line end at the very end of the file
// ends its last line, it starts none. Positions are byte offsets in the file, always at the
// start of a character.
class FileText
{
public:
    FileText() = default;
    ~FileText();
    Q_DISABLE_COPY_MOVE(FileText)

    // The file's text from now on; a file that cannot be read gives no text.
    void open(const QString &fileName);
    void close();

    qsizetype lineCount() const { return qsizetype(m_lines.size()); }
    qint64 lineStart(qsizetype line) const { return qint64(m_lines[size_t(line)] >> 2); }
    // Where the line's text stops, before its line end.
    qint64 lineEnd(qsizetype line) const;
    // The line a position belongs to, its line end included; -1 when there are no lines.
    qsizetype lineAt(qint64 position) const;
    qint64 beginPosition() const { return m_textStart; }
    qint64 endPosition() const { return m_end; }

    // The characters of [from, to), within one line, and where each starts: starts has one
    // entry a character, surrogate pairs one entry a half, and the end after the last.
    void decode(qint64 from, qint64 to, QString &text, std::vector<qint64> &starts) const;
    QString text(qint64 from, qint64 to) const;
    // The first character start at or after `position`.
    qint64 characterStartFrom(qint64 position) const;

private:
    enum class Encoding
    {
        Utf8,
        Utf16LittleEndian,
        Utf16BigEndian,
        Utf32LittleEndian,
        Utf32BigEndian
    };

    void index();
    qint64 readAt(qint64 offset, char *into, qint64 count) const;
    int unitSize() const;
    quint32 unitAt(const char *bytes) const;

    int m_fd = -1;
    Encoding m_encoding = Encoding::Utf8;
    qint64 m_textStart = 0;
    qint64 m_end = 0;
    // Each line's start, shifted left by two, with the length of the line end before it.
    std::deque<quint64> m_lines; // grows without copying what it holds
    int m_lastLineEnd = 0;       // the length of the last line's end
};
