#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Key=value pairs under [sections] in one text file, read and written without disturbing the
// rest of it.
//
// Nothing is cached: every call opens the file, so a change made by someone else in between
// is seen, and kept by the next write. A call opens the file once and reads it a piece at a
// time into one buffer kept between calls, never holding it whole: a read stops where its
// section ends, a write reads on to the end. Only the names looked for and the values read
// are decoded. A write copies the bytes that stay as they are from the file it opened to the
// new one (by the system, file to file, where it can), around the values it changes; a file
// renamed over the store meanwhile does not mix into it.
//
// The file is UTF-8, with or without a byte-order mark, or UTF-16 (little or big endian) with
// one; lines end in LF, CR LF or CR. A write keeps the encoding, the mark and the line ends.
// A file holding NUL characters is in some other encoding: a write into it fails. A read
// goes only as far as its section and does not look for them: in UTF-16 without a mark or
// UTF-32 no name matches, so such a file reads as empty.
//
// Reading: section and key names match without regard to case, and the first section and the
// first key of a name count. Blank lines and lines starting with ';' or '#' are comments.
// Whitespace around names and around the value is trimmed, and one pair of double quotes
// around the value is taken off. A missing file, section or key gives the default; a key
// with an empty value gives the empty text. A file that is there but cannot be read (no
// permission, no descriptor left, a failed read) throws AppError naming it and the reason.
//
// Writing changes only the lines it has to and keeps every other byte: comments, blank
// lines, other keys and sections, their order, each line's own line end, and bytes that are
// not of the file's encoding. An existing key keeps its line and its spelling, only its value
// is replaced; a value that already reads as the one written keeps its bytes. A new key goes after the last key of its section; a new section goes at the end
// of the file, after a blank line. Added lines end like the file's first line, or with LF in a
// file without one. Values that would not read back as written (outer whitespace, outer
// quotes) are put in quotes.
//
// Every write replaces the whole file at once, through a temporary file beside it: each write
// to it is checked, it is synced, given the file's owner and mode, and only then renamed over
// the file. A crash, a kill or a full disk leaves either the old file or the new one, never
// part of one. A failed write throws AppError naming the file and the system's reason, and
// leaves the file as it was. A file its user may not write is not replaced (root may), and a
// link is written through, to the file it leads to.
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
    // writeKeys(), then readSection() of the file as written, from the one reading that the
    // write makes.
    QStringList writeKeysThenReadSection(const QString &writtenSection,
                                         const QList<KeyValue> &values, const QString &readSection,
                                         const QStringList &keys, const QString &defaultValue);

private:
    QString m_fileName;
};
