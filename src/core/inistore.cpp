#include "inistore.h"

#include "conversion.h"
#include "filereplace.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <deque>
#include <optional>
#include <utility>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The whitespace trimmed off names and values: ASCII only, so no byte of a UTF-8 character is
// ever taken for it.
bool isTrimmedSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\r' || c == u'\n';
}

QStringView trimmedUnits(QStringView units)
{
    while (!units.isEmpty() && isTrimmedSpace(units.front()))
        units = units.sliced(1);
    while (!units.isEmpty() && isTrimmedSpace(units.back()))
        units.chop(1);
    return units;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

bool isQuoted(QStringView value)
{
    return value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"');
}

// The encoding of a store, told by its byte-order mark; a file without one is UTF-8.
//
// Lines are cut and parsed in units of the encoding: in UTF-8 a byte (held as the Latin-1
// character of its value), in UTF-16 a code unit. Only names and values are decoded, so a line
// that is not changed goes back byte for byte, even with bytes that are not of its encoding.
class FileEncoding
{
public:
    static FileEncoding of(const QByteArray &bytes);

    QByteArray byteOrderMark() const;
    qsizetype unitSize() const { return m_kind == Kind::Utf8 ? 1 : 2; }
    // The units of bytes that follow the byte-order mark; an odd last byte of UTF-16 is left
    // out.
    QString units(QByteArrayView bytes) const;
    // Writes unitSize() bytes a unit.
    void toBytes(QStringView units, char *out) const;
    QString decode(QStringView units) const;
    QString encode(const QString &text) const;

private:
    enum class Kind
    {
        Utf8,
        Utf16LittleEndian,
        Utf16BigEndian
    };

    FileEncoding(Kind kind, bool marked) : m_kind(kind), m_marked(marked) {}

    Kind m_kind;
    bool m_marked;
};

const QByteArray Utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray Utf16LittleEndianMark = QByteArrayLiteral("\xFF\xFE");
const QByteArray Utf16BigEndianMark = QByteArrayLiteral("\xFE\xFF");

FileEncoding FileEncoding::of(const QByteArray &bytes)
{
    if (bytes.startsWith(Utf8Mark))
        return {Kind::Utf8, true};
    if (bytes.startsWith(Utf16LittleEndianMark))
        return {Kind::Utf16LittleEndian, true};
    if (bytes.startsWith(Utf16BigEndianMark))
        return {Kind::Utf16BigEndian, true};
    return {Kind::Utf8, false};
}

QByteArray FileEncoding::byteOrderMark() const
{
    if (!m_marked)
        return QByteArray();
    switch (m_kind) {
    case Kind::Utf8:
        return Utf8Mark;
    case Kind::Utf16LittleEndian:
        return Utf16LittleEndianMark;
    case Kind::Utf16BigEndian:
        return Utf16BigEndianMark;
    }
    return QByteArray();
}

QString FileEncoding::units(QByteArrayView bytes) const
{
    if (m_kind == Kind::Utf8)
        return QString::fromLatin1(bytes);
    QString units(bytes.size() / 2, Qt::Uninitialized);
    if (m_kind == Kind::Utf16LittleEndian)
        qFromLittleEndian<char16_t>(bytes.data(), units.size(), units.data());
    else
        qFromBigEndian<char16_t>(bytes.data(), units.size(), units.data());
    return units;
}

void FileEncoding::toBytes(QStringView units, char *out) const
{
    switch (m_kind) {
    case Kind::Utf8:
        std::transform(units.begin(), units.end(), out,
                       [](QChar unit) { return char(unit.unicode()); });
        break;
    case Kind::Utf16LittleEndian:
        qToLittleEndian<char16_t>(units.data(), units.size(), out);
        break;
    case Kind::Utf16BigEndian:
        qToBigEndian<char16_t>(units.data(), units.size(), out);
        break;
    }
}

QString FileEncoding::decode(QStringView units) const
{
    return m_kind == Kind::Utf8 ? QString::fromUtf8(units.toLatin1()) : units.toString();
}

QString FileEncoding::encode(const QString &text) const
{
    return m_kind == Kind::Utf8 ? QString::fromLatin1(text.toUtf8()) : text;
}

struct Line
{
    QStringView text; // without its line end
    QStringView end;  // LF, CR LF or CR; empty only for a last line that has none
};

// The file as lines, with the look-ups and edits of one read or write. Lines look into the
// text as read, or into the text of the lines changed or added.
class IniText
{
public:
    explicit IniText(const QByteArray &bytes);
    Q_DISABLE_COPY_MOVE(IniText)

    std::optional<QString> value(const QString &section, const QString &key) const;
    void setValue(const QString &section, const QString &key, const QString &value);
    QByteArray bytes() const;
    // A NUL is in no text file: the file is in an encoding not told by its byte-order mark.
    bool holdsNul() const { return m_units.contains(QChar(0)); }

private:
    std::optional<QString> sectionName(QStringView line) const;
    qsizetype equalsSign(QStringView line) const;
    QString encodeValue(const QString &value) const;

    qsizetype findSection(const QString &section) const;
    qsizetype sectionEnd(qsizetype header) const;
    qsizetype findKey(qsizetype header, const QString &key) const;
    QStringView keep(QString units);
    void insertLine(qsizetype index, QString units);

    FileEncoding m_encoding;
    QString m_units;
    std::deque<QString> m_changedLines; // a deque, so the views of lines stay valid
    QList<Line> m_lines;
    QStringView m_lineEnd; // for added lines
    QByteArray m_oddByte;  // the odd last byte of a UTF-16 file, kept at its end
};

bool isBlankOrComment(QStringView line)
{
    const QStringView trimmed = trimmedUnits(line);
    return trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

IniText::IniText(const QByteArray &bytes) : m_encoding(FileEncoding::of(bytes))
{
    const QByteArrayView content = QByteArrayView(bytes).sliced(m_encoding.byteOrderMark().size());
    m_units = m_encoding.units(content);
    m_oddByte = content.sliced(m_units.size() * m_encoding.unitSize()).toByteArray();

    // A line ends at LF, CR LF or a CR of its own.
    const QStringView all(m_units);
    qsizetype lineFeed = all.indexOf(u'\n');
    qsizetype carriageReturn = all.indexOf(u'\r');
    qsizetype start = 0;
    while (start < all.size()) {
        if (lineFeed >= 0 && lineFeed < start)
            lineFeed = all.indexOf(u'\n', start);
        if (carriageReturn >= 0 && carriageReturn < start)
            carriageReturn = all.indexOf(u'\r', start);
        const qsizetype textEnd = lineFeed < 0         ? carriageReturn
                                  : carriageReturn < 0 ? lineFeed
                                                       : std::min(lineFeed, carriageReturn);
        if (textEnd < 0) {
            m_lines.append({all.sliced(start), QStringView()});
            break;
        }
        const bool crlf = textEnd == carriageReturn && textEnd + 1 == lineFeed;
        const qsizetype endSize = crlf ? 2 : 1;
        m_lines.append({all.sliced(start, textEnd - start), all.sliced(textEnd, endSize)});
        start = textEnd + endSize;
    }
    m_lineEnd = m_lines.isEmpty() || m_lines.first().end.isEmpty() ? QStringView(u"\n")
                                                                   : m_lines.first().end;
}

std::optional<QString> IniText::sectionName(QStringView line) const
{
    const QStringView trimmed = trimmedUnits(line);
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return m_encoding.decode(trimmed.sliced(1, close - 1)).trimmed();
}

// The position of the '=' of a key line; -1 for any other line.
qsizetype IniText::equalsSign(QStringView line) const
{
    if (isBlankOrComment(line) || sectionName(line))
        return -1;
    return line.indexOf(u'=');
}

QString IniText::encodeValue(const QString &value) const
{
    const bool needsQuotes = !value.isEmpty() && (isTrimmedSpace(value.front()) ||
                                                  isTrimmedSpace(value.back()) || isQuoted(value));
    return m_encoding.encode(needsQuotes ? u'"' + value + u'"' : value);
}

std::optional<QString> IniText::value(const QString &section, const QString &key) const
{
    const qsizetype header = findSection(section);
    const qsizetype line = header < 0 ? -1 : findKey(header, key);
    if (line < 0)
        return std::nullopt;
    const QStringView text = m_lines.at(line).text;
    const QString value = m_encoding.decode(trimmedUnits(text.sliced(equalsSign(text) + 1)));
    return isQuoted(value) ? value.mid(1, value.size() - 2) : value;
}

void IniText::setValue(const QString &section, const QString &key, const QString &value)
{
    const QString keyLine = m_encoding.encode(key) + u'=' + encodeValue(value);
    const qsizetype header = findSection(section);
    if (header < 0) {
        if (!m_lines.isEmpty() && !trimmedUnits(m_lines.last().text).isEmpty())
            insertLine(m_lines.size(), QString());
        insertLine(m_lines.size(), m_encoding.encode(u'[' + section + u']'));
        insertLine(m_lines.size(), keyLine);
        return;
    }

    const qsizetype existing = findKey(header, key);
    if (existing >= 0) {
        // The name keeps its spelling and the '=' its spacing; only the value changes.
        QStringView &text = m_lines[existing].text;
        qsizetype valueStart = equalsSign(text) + 1;
        while (valueStart < text.size() &&
               (text.at(valueStart) == u' ' || text.at(valueStart) == u'\t'))
            ++valueStart;
        text = keep(text.first(valueStart).toString() + encodeValue(value));
        return;
    }

    // After the section's last key, so comments and blank lines that close it stay at its end.
    qsizetype lastKey = header;
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (equalsSign(m_lines.at(i).text) >= 0)
            lastKey = i;
    }
    insertLine(lastKey + 1, keyLine);
}

QByteArray IniText::bytes() const
{
    const QByteArray mark = m_encoding.byteOrderMark();
    qsizetype units = 0;
    for (const Line &line : m_lines)
        units += line.text.size() + line.end.size();
    QByteArray bytes(mark.size() + units * m_encoding.unitSize() + m_oddByte.size(),
                     Qt::Uninitialized);
    char *out = std::copy(mark.begin(), mark.end(), bytes.data());
    for (const Line &line : m_lines) {
        for (QStringView part : {line.text, line.end}) {
            m_encoding.toBytes(part, out);
            out += part.size() * m_encoding.unitSize();
        }
    }
    std::copy(m_oddByte.begin(), m_oddByte.end(), out);
    return bytes;
}

qsizetype IniText::findSection(const QString &section) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        const std::optional<QString> name = sectionName(m_lines.at(i).text);
        if (name && sameName(*name, section))
            return i;
    }
    return -1;
}

qsizetype IniText::sectionEnd(qsizetype header) const
{
    qsizetype i = header + 1;
    while (i < m_lines.size() && !sectionName(m_lines.at(i).text))
        ++i;
    return i;
}

qsizetype IniText::findKey(qsizetype header, const QString &key) const
{
    const qsizetype end = sectionEnd(header);
    for (qsizetype i = header + 1; i < end; ++i) {
        const QStringView text = m_lines.at(i).text;
        const qsizetype equals = equalsSign(text);
        if (equals >= 0 && sameName(m_encoding.decode(text.first(equals)).trimmed(), key))
            return i;
    }
    return -1;
}

QStringView IniText::keep(QString units)
{
    m_changedLines.push_back(std::move(units));
    return m_changedLines.back();
}

void IniText::insertLine(qsizetype index, QString units)
{
    if (index > 0 && m_lines.at(index - 1).end.isEmpty())
        m_lines[index - 1].end = m_lineEnd;
    m_lines.insert(index, {keep(std::move(units)), m_lineEnd});
}

// Names and values that would not read back as written are refused before the file is touched.
void checkStorable(const QString &fileName, const QString &section,
                   const QList<IniStore::KeyValue> &values)
{
    const auto refuse = [&fileName](const QString &what, const QString &name) {
        throw writeError(fileName, QStringLiteral("%1 \"%2\" cannot be stored").arg(what, name));
    };
    if (section.isEmpty() || section != section.trimmed() || hasLineBreak(section) ||
        section.contains(u']'))
        refuse(QStringLiteral("section name"), section);
    for (const IniStore::KeyValue &entry : values) {
        const QString &key = entry.key;
        if (key.isEmpty() || key != key.trimmed() || hasLineBreak(key) || key.contains(u'=') ||
            key.startsWith(u'[') || key.startsWith(u';') || key.startsWith(u'#'))
            refuse(QStringLiteral("key name"), key);
        if (hasLineBreak(entry.value))
            throw writeError(fileName,
                             QStringLiteral("the value of key %1 holds a line break").arg(key));
    }
}

QByteArray readOrEmpty(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the write has to keep: a file that exists but cannot be read must not be replaced.
QByteArray readForWrite(const QString &fileName)
{
    QFile file(fileName);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        throw writeError(fileName, file.errorString());
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw writeError(fileName, file.errorString());
    return bytes;
}

} // namespace

IniStore::IniStore(const QString &fileName) : m_fileName(fileName) {}

QString IniStore::read(const QString &section, const QString &key,
                       const QString &defaultValue) const
{
    return readSection(section, {key}, defaultValue).constFirst();
}

QStringList IniStore::readSection(const QString &section, const QStringList &keys,
                                  const QString &defaultValue) const
{
    const IniText text(readOrEmpty(m_fileName));
    QStringList values;
    values.reserve(keys.size());
    for (const QString &key : keys)
        values.append(text.value(section, key).value_or(defaultValue));
    return values;
}

void IniStore::write(const QString &section, const QString &key, const QString &value)
{
    writeKeys(section, {{key, value}});
}

void IniStore::writeKeys(const QString &section, const QList<KeyValue> &values)
{
    checkStorable(m_fileName, section, values);
    IniText text(readForWrite(m_fileName));
    if (text.holdsNul())
        throw writeError(m_fileName, QStringLiteral("the file is no text in UTF-8, nor in UTF-16 "
                                                    "with a byte-order mark"));
    for (const KeyValue &entry : values)
        text.setValue(section, entry.key, entry.value);
    replaceFile(m_fileName, text.bytes());
}
