#include "inistore.h"

#include "conversion.h"
#include "filereplace.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace {

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// The whitespace trimmed off names and values: ASCII only, so no byte of a UTF-8 character is
// ever taken for it.
template <typename Char> bool isTrimmedSpace(Char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r' || c == '\n';
}

template <typename Char>
std::basic_string_view<Char> trimmedUnits(std::basic_string_view<Char> units)
{
    while (!units.empty() && isTrimmedSpace(units.front()))
        units.remove_prefix(1);
    while (!units.empty() && isTrimmedSpace(units.back()))
        units.remove_suffix(1);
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

// The text of a file is scanned in units of its encoding: in UTF-8 a byte, in UTF-16 a code
// unit. Only the names looked for and the values read are decoded, so a line that is not
// changed goes back byte for byte, even with bytes that are not of its encoding.
using Utf8Units = std::string_view;
using Utf16Units = std::u16string_view;

QString decoded(Utf8Units units)
{
    return QString::fromUtf8(units.data(), qsizetype(units.size()));
}

QString decoded(Utf16Units units)
{
    return QStringView(units.data(), qsizetype(units.size())).toString();
}

bool isAscii(Utf8Units units)
{
    return std::all_of(units.begin(), units.end(), [](char c) { return uchar(c) < 0x80; });
}

// Most names are ASCII: those are compared where they stand, without decoding them.
bool isName(Utf8Units units, const QString &name)
{
    units = trimmedUnits(units);
    if (isAscii(units))
        return QLatin1StringView(units.data(), qsizetype(units.size()))
                   .compare(name, Qt::CaseInsensitive) == 0;
    return sameName(decoded(units).trimmed(), name);
}

bool isName(Utf16Units units, const QString &name)
{
    return QStringView(units.data(), qsizetype(units.size()))
               .trimmed()
               .compare(name, Qt::CaseInsensitive) == 0;
}

// One line of the text, in units from its start.
struct LineSpan
{
    std::size_t start = 0;
    std::size_t textEnd = 0; // where its line end starts
    std::size_t next = 0;    // after its line end; textEnd for a last line without one
};

// The lines of a text, one after the other. A line ends at LF, CR LF or a CR of its own.
template <typename Char> class LineCursor
{
public:
    using Units = std::basic_string_view<Char>;

    explicit LineCursor(Units text)
        : m_text(text), m_lineFeed(text.find(Char('\n'))), m_carriageReturn(text.find(Char('\r')))
    {
    }

    bool next(LineSpan &line)
    {
        if (m_start >= m_text.size())
            return false;
        // Each kind of line end is looked for again only once it is passed, so a file without
        // CRs is searched for one only once.
        if (m_lineFeed < m_start)
            m_lineFeed = m_text.find(Char('\n'), m_start);
        if (m_carriageReturn < m_start)
            m_carriageReturn = m_text.find(Char('\r'), m_start);
        const std::size_t textEnd = std::min({m_lineFeed, m_carriageReturn, m_text.size()});
        std::size_t next = textEnd;
        if (textEnd < m_text.size())
            next += textEnd == m_carriageReturn && textEnd + 1 == m_lineFeed ? 2 : 1;
        line = {m_start, textEnd, next};
        m_start = next;
        return true;
    }

private:
    Units m_text;
    std::size_t m_start = 0;
    std::size_t m_lineFeed;
    std::size_t m_carriageReturn;
};

// Where a section stands in the text, and the first line of each key asked for.
struct SectionScan
{
    struct KeyLine
    {
        std::size_t equals = 0;  // the '='
        std::size_t textEnd = 0; // the end of its value
    };

    bool found = false;
    // After the line end of the section's last key, or of its header when it has none.
    std::size_t afterLastKey = 0;
    bool lastKeyLineOpen = false; // that line is the file's last and has no line end
    std::vector<std::optional<KeyLine>> keys;
};

// The first section of the name and its keys, by one pass over the text that stops where the
// section ends. Blank lines and lines starting with ';' or '#' are comments; a line whose
// trimmed text starts with '[' and holds a ']' is a header; any other line holding '=' is a key.
template <typename Char>
SectionScan scanSection(std::basic_string_view<Char> text, const QString &section,
                        const QStringList &keys)
{
    SectionScan scan;
    scan.keys.resize(std::size_t(keys.size()));
    LineCursor<Char> lines(text);
    LineSpan line;
    while (lines.next(line)) {
        const auto units = text.substr(line.start, line.textEnd - line.start);
        const auto trimmed = trimmedUnits(units);
        if (trimmed.empty() || trimmed.front() == Char(';') || trimmed.front() == Char('#'))
            continue;
        const std::size_t close =
            trimmed.front() == Char('[') ? trimmed.find(Char(']')) : trimmed.npos;
        if (close != trimmed.npos) {
            if (scan.found)
                break;
            if (isName(trimmed.substr(1, close - 1), section)) {
                scan.found = true;
                scan.afterLastKey = line.next;
                scan.lastKeyLineOpen = line.next == line.textEnd;
            }
            continue;
        }
        const std::size_t equals = units.find(Char('='));
        if (!scan.found || equals == units.npos)
            continue;
        scan.afterLastKey = line.next;
        scan.lastKeyLineOpen = line.next == line.textEnd;
        const auto name = units.substr(0, equals);
        for (qsizetype i = 0; i < keys.size(); ++i) {
            std::optional<SectionScan::KeyLine> &key = scan.keys[std::size_t(i)];
            if (!key && isName(name, keys.at(i)))
                key = SectionScan::KeyLine{line.start + equals, line.textEnd};
        }
    }
    return scan;
}

// What a new section at the end of the text goes after.
struct TextEnd
{
    bool lastLineOpen = false; // the last line has no line end
    bool lastLineBlank = true; // or there is no line at all
};

template <typename Char> TextEnd textEndOf(std::basic_string_view<Char> text)
{
    if (text.empty())
        return {};
    const Char lineBreaks[] = {Char('\r'), Char('\n')};
    const std::basic_string_view<Char> breaks(lineBreaks, 2);
    TextEnd end;
    end.lastLineOpen = breaks.find(text.back()) == breaks.npos;
    if (!end.lastLineOpen) {
        const bool crlf = text.size() >= 2 && text.substr(text.size() - 2) == breaks;
        text.remove_suffix(crlf ? 2 : 1);
    }
    const std::size_t lastBreak = text.find_last_of(breaks);
    end.lastLineBlank =
        trimmedUnits(lastBreak == text.npos ? text : text.substr(lastBreak + 1)).empty();
    return end;
}

template <typename Char> QString firstLineEnd(std::basic_string_view<Char> text)
{
    LineCursor<Char> lines(text);
    LineSpan line;
    if (!lines.next(line) || line.next == line.textEnd)
        return QStringLiteral("\n");
    return decoded(text.substr(line.textEnd, line.next - line.textEnd));
}

template <typename Char>
QString valueAt(std::basic_string_view<Char> text, const SectionScan::KeyLine &key)
{
    const QString value =
        decoded(trimmedUnits(text.substr(key.equals + 1, key.textEnd - key.equals - 1)));
    return isQuoted(value) ? value.mid(1, value.size() - 2) : value;
}

// Values that would not read back as written (outer whitespace, outer quotes) go in quotes.
QString storedValue(const QString &value)
{
    const bool needsQuotes =
        !value.isEmpty() && (isTrimmedSpace(value.front().unicode()) ||
                             isTrimmedSpace(value.back().unicode()) || isQuoted(value));
    return needsQuotes ? u'"' + value + u'"' : value;
}

// The encoding of a store, told by its byte-order mark; a file without one is UTF-8.
class FileEncoding
{
public:
    enum class Kind
    {
        Utf8,
        Utf16LittleEndian,
        Utf16BigEndian
    };

    static FileEncoding of(QByteArrayView bytes);

    Kind kind() const { return m_kind; }
    QByteArray byteOrderMark() const;
    qsizetype unitSize() const { return m_kind == Kind::Utf8 ? 1 : 2; }
    // The code units of UTF-16 bytes in the machine's order; an odd last byte is left out.
    QString utf16Units(QByteArrayView bytes) const;
    QByteArray encode(const QString &text) const;

private:
    FileEncoding(Kind kind, bool marked) : m_kind(kind), m_marked(marked) {}

    Kind m_kind;
    bool m_marked;
};

const QByteArray Utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");
const QByteArray Utf16LittleEndianMark = QByteArrayLiteral("\xFF\xFE");
const QByteArray Utf16BigEndianMark = QByteArrayLiteral("\xFE\xFF");

FileEncoding FileEncoding::of(QByteArrayView bytes)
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

QString FileEncoding::utf16Units(QByteArrayView bytes) const
{
    QString units(bytes.size() / 2, Qt::Uninitialized);
    if (m_kind == Kind::Utf16LittleEndian)
        qFromLittleEndian<char16_t>(bytes.data(), units.size(), units.data());
    else
        qFromBigEndian<char16_t>(bytes.data(), units.size(), units.data());
    return units;
}

QByteArray FileEncoding::encode(const QString &text) const
{
    if (m_kind == Kind::Utf8)
        return text.toUtf8();
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    if (m_kind == Kind::Utf16LittleEndian)
        qToLittleEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    else
        qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return bytes;
}

// A change to the bytes of the file: `removed` bytes at `at` give way to `bytes`.
struct Splice
{
    qsizetype at = 0;
    qsizetype removed = 0;
    QByteArray bytes;
};

// One reading of the file: look-ups by scanning its bytes where they lie, and a write as
// splices into them, written out around the bytes that stay.
class IniText
{
public:
    explicit IniText(QByteArray bytes);
    Q_DISABLE_COPY_MOVE(IniText)

    QStringList values(const QString &section, const QStringList &keys,
                       const QString &defaultValue) const;
    void setValues(const QString &section, const QList<IniStore::KeyValue> &values);
    // A NUL is in no text file: the file is in an encoding not told by its byte-order mark.
    bool holdsNul() const;
    // The file as changed, a piece at a time to `write(const char *, qsizetype)`.
    template <typename Write> void writeTo(Write write) const;

private:
    // Calls `work` with the text after the byte-order mark, in units of the encoding.
    template <typename Work> auto withText(Work work) const
    {
        if (m_encoding.kind() == FileEncoding::Kind::Utf8)
            return work(Utf8Units(m_bytes.constData() + m_textStart,
                                  std::size_t(m_bytes.size() - m_textStart)));
        return work(Utf16Units(reinterpret_cast<const char16_t *>(m_utf16.constData()),
                               std::size_t(m_utf16.size())));
    }
    qsizetype byteAt(std::size_t unit) const
    {
        return m_textStart + qsizetype(unit) * m_encoding.unitSize();
    }
    void splice(std::size_t from, std::size_t to, const QString &text);

    QByteArray m_bytes;
    FileEncoding m_encoding;
    qsizetype m_textStart; // after the byte-order mark
    QString m_utf16;       // the text of a UTF-16 file
    std::vector<Splice> m_splices;
};

IniText::IniText(QByteArray bytes)
    : m_bytes(std::move(bytes)), m_encoding(FileEncoding::of(m_bytes)),
      m_textStart(m_encoding.byteOrderMark().size())
{
    if (m_encoding.kind() != FileEncoding::Kind::Utf8)
        m_utf16 = m_encoding.utf16Units(QByteArrayView(m_bytes).sliced(m_textStart));
}

QStringList IniText::values(const QString &section, const QStringList &keys,
                            const QString &defaultValue) const
{
    if (keys.isEmpty())
        return {};
    return withText([&](auto text) {
        const SectionScan scan = scanSection(text, section, keys);
        QStringList values;
        values.reserve(keys.size());
        for (const std::optional<SectionScan::KeyLine> &key : scan.keys)
            values.append(key ? valueAt(text, *key) : defaultValue);
        return values;
    });
}

void IniText::setValues(const QString &section, const QList<IniStore::KeyValue> &values)
{
    // One entry a key: a key named twice keeps its first spelling and takes its last value.
    QStringList keys;
    QStringList texts;
    for (const IniStore::KeyValue &entry : values) {
        const auto named = std::find_if(keys.cbegin(), keys.cend(), [&entry](const QString &key) {
            return sameName(key, entry.key);
        });
        if (named == keys.cend()) {
            keys.append(entry.key);
            texts.append(storedValue(entry.value));
        } else {
            texts[named - keys.cbegin()] = storedValue(entry.value);
        }
    }

    withText([&](auto text) {
        const SectionScan scan = scanSection(text, section, keys);
        const QString lineEnd = firstLineEnd(text);
        QString added; // new keys go after the section's last key, so what closes it stays last
        for (qsizetype i = 0; i < keys.size(); ++i) {
            const std::optional<SectionScan::KeyLine> &key = scan.keys[std::size_t(i)];
            if (!key) {
                added += keys.at(i) + u'=' + texts.at(i) + lineEnd;
                continue;
            }
            // The name keeps its spelling and the '=' its spacing; only the value changes.
            std::size_t valueStart = key->equals + 1;
            while (valueStart < key->textEnd &&
                   (text[valueStart] == ' ' || text[valueStart] == '\t'))
                ++valueStart;
            splice(valueStart, key->textEnd, texts.at(i));
        }
        if (added.isEmpty())
            return;
        if (scan.found) {
            splice(scan.afterLastKey, scan.afterLastKey,
                   (scan.lastKeyLineOpen ? lineEnd : QString()) + added);
            return;
        }
        // A new section goes at the end, after a blank line.
        const TextEnd end = textEndOf(text);
        QString lines = end.lastLineOpen ? lineEnd : QString();
        if (!end.lastLineBlank)
            lines += lineEnd;
        lines += u'[' + section + u']' + lineEnd + added;
        splice(text.size(), text.size(), lines);
    });
}

void IniText::splice(std::size_t from, std::size_t to, const QString &text)
{
    m_splices.push_back({byteAt(from), byteAt(to) - byteAt(from), m_encoding.encode(text)});
}

bool IniText::holdsNul() const
{
    return withText(
        [](auto text) { return text.find(typename decltype(text)::value_type(0)) != text.npos; });
}

template <typename Write> void IniText::writeTo(Write write) const
{
    std::vector<Splice> splices = m_splices;
    std::stable_sort(splices.begin(), splices.end(),
                     [](const Splice &a, const Splice &b) { return a.at < b.at; });
    // The small pieces between and around the changed values go together, the bytes that
    // stay as they are in one write each.
    constexpr qsizetype Gather = 64 * 1024;
    QByteArray gathered;
    const auto put = [&](const char *data, qsizetype size) {
        if (!gathered.isEmpty() && gathered.size() + size > Gather) {
            write(gathered.constData(), gathered.size());
            gathered.clear();
        }
        if (size <= Gather)
            gathered.append(data, size);
        else
            write(data, size);
    };
    qsizetype kept = 0;
    for (const Splice &change : splices) {
        put(m_bytes.constData() + kept, change.at - kept);
        put(change.bytes.constData(), change.bytes.size());
        kept = change.at + change.removed;
    }
    put(m_bytes.constData() + kept, m_bytes.size() - kept);
    if (!gathered.isEmpty())
        write(gathered.constData(), gathered.size());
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
// A link whose file is missing holds nothing yet (Qt's exists() takes the link for the file).
QByteArray readForWrite(const QString &fileName)
{
    QFile file(fileName);
    if (QFileInfo(fileName).canonicalFilePath().isEmpty())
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
    return IniText(readOrEmpty(m_fileName)).values(section, keys, defaultValue);
}

void IniStore::write(const QString &section, const QString &key, const QString &value)
{
    writeKeys(section, {{key, value}});
}

void IniStore::writeKeys(const QString &section, const QList<KeyValue> &values)
{
    writeKeysThenReadSection(section, values, section, {}, QString());
}

QStringList IniStore::writeKeysThenReadSection(const QString &writtenSection,
                                               const QList<KeyValue> &values,
                                               const QString &readSection, const QStringList &keys,
                                               const QString &defaultValue)
{
    checkStorable(m_fileName, writtenSection, values);
    IniText text(readForWrite(m_fileName));
    if (text.holdsNul())
        throw writeError(m_fileName, QStringLiteral("the file is no text in UTF-8, nor in UTF-16 "
                                                    "with a byte-order mark"));
    QStringList read = text.values(readSection, keys, defaultValue);
    text.setValues(writtenSection, values);
    replaceFile(m_fileName, [&text](const FileWrite &write) { text.writeTo(write); });

    // What the write put in its section reads back as given.
    if (sameName(readSection, writtenSection)) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            for (const KeyValue &entry : values) {
                if (sameName(entry.key, keys.at(i)))
                    read[i] = entry.value;
            }
        }
    }
    return read;
}
