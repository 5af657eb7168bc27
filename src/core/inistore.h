#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Key=value pairs under [sections] in one text file, read and written without disturbing the
// rest of it.
//
// Nothing is cached: every call opens the file, so a change made by someone else in between
// is seen, and kept by the next write.
//
// Reading: section and key names match without regard to case, and the first section and the
// first key of a name count. Blank lines and lines starting with ';' or '#' are comments.
// Whitespace around names and around the value is trimmed, and one pair of double quotes
// around the value is taken off. A missing file, section or key gives the default; a key
// with an empty value gives the empty text.
//
// Writing changes only the lines it has to and keeps every other byte: comments, blank
// lines, other keys and sections, their order, and each line's own line end (CR LF or LF).
// An existing key keeps its line and its spelling, only its value is replaced. A new key goes
// after the last key of its section; a new section goes at the end of the file, after a blank
// line. Added lines end like the file's first line, or with LF in a file without one. Values
// that would not read back as written (outer whitespace, outer quotes) are put in quotes.
// The file is UTF-8; a byte-order mark is kept.
//
// Every write replaces the whole file at once, through a temporary file beside it that is
// synced and then renamed over it: a crash or a kill leaves either the old file or the new
// one, never part of one. A failed write throws AppError naming the file and leaves the
// file as it was.
class IniStore
{
public:
    struct KeyValue
    {
        QString key;
        QString value;
    };

    explicit IniStore(const QString &fileName);

    QString fileName() const { return m_fileName; }

    QString read(const QString &section, const QString &key, const QString &defaultValue) const;
    // The values of several keys, in the order of keys, from one reading of the file.
    QStringList readSection(const QString &section, const QStringList &keys,
                            const QString &defaultValue) const;

    void write(const QString &section, const QString &key, const QString &value);
    // Several keys of one section in a single replacement of the file.
    void writeKeys(const QString &section, const QList<KeyValue> &values);

private:
    QString m_fileName;
};
