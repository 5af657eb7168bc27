#include "inistore.h"

#include "conversion.h"
#include "filereplace.h"
#include "filetext.h"

#include <QByteArray>
#include <QFile>
#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>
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
    // UTF-16 code units from the file's bytes into the machine's order.
    void toUnits(const char *bytes, qsizetype count, char16_t *units) const;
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

void FileEncoding::toUnits(const char *bytes, qsizetype count, char16_t *units) const
{
    if (m_kind == Kind::Utf16LittleEndian)
        qFromLittleEndian<char16_t>(bytes, count, units);
    else
        qFromBigEndian<char16_t>(bytes, count, units);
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

// The store file as one call sees it: opened once, so every look at it, and the copy a write
// makes of it, read the same version, even when someone renames another over it meanwhile.
class StoreFile
{
public:
    // A file that is missing, or is no file, reads as empty. One that is there but cannot
    // be read (no permission, no descriptor left) throws: read as empty, its pages would
    // show defaults that the next switch saves over them.
    static StoreFile forReading(const QString &fileName);
    // What a write has to keep: a file that exists but cannot be read must not be replaced.
    // A missing file, or a link whose file is missing, holds nothing yet.
    static StoreFile forWriting(const QString &fileName);

    // Once the file is replaced this may be the last hold on the old one, whose blocks are
    // freed as it closes: that is left to a thread of its own.
    void closeInBackground() { ::closeInBackground(std::exchange(m_fd, -1)); }

    StoreFile(StoreFile &&other) noexcept
        : m_fileName(other.m_fileName), m_fd(std::exchange(other.m_fd, -1)),
          m_size(other.m_size), m_encoding(other.m_encoding)
    {
    }
    StoreFile &operator=(StoreFile &&) = delete;
    ~StoreFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    int fd() const { return m_fd; }
    qint64 size() const { return m_size; }
    const FileEncoding &encoding() const { return m_encoding; }
    qint64 textStart() const { return m_encoding.byteOrderMark().size(); }

    // Reads up to `count` bytes from `offset`; fewer only at the end of the file. -1 and errno
    // on failure.
    qint64 readAt(qint64 offset, char *into, qint64 count) const;
    // The same; a failure throws.
    qint64 checkedReadAt(qint64 offset, char *into, qint64 count) const;

private:
    explicit StoreFile(const QString &fileName)
        : m_fileName(fileName), m_encoding(FileEncoding::of({}))
    {
    }
    // Opened and its size taken; false with errno set when it cannot be.
    bool open();

    QString m_fileName;
    int m_fd = -1;
    qint64 m_size = 0;
    FileEncoding m_encoding;
};

bool StoreFile::open()
{
    // Not blocking: opening a pipe would wait for a writer.
    m_fd = ::open(QFile::encodeName(m_fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    struct stat info;
    if (::fstat(m_fd, &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!S_ISREG(info.st_mode))
        return true; // a pipe or a device holds no store: empty, and not to be replaced
    m_size = info.st_size;
    char mark[3] = {};
    const qint64 got = readAt(0, mark, sizeof mark);
    if (got < 0)
        return false;
    m_encoding = FileEncoding::of(QByteArrayView(mark, got));
    return true;
}

StoreFile StoreFile::forReading(const QString &fileName)
{
    StoreFile file(fileName);
    if (!file.open()) {
        const int error = errno;
        if (file.m_fd >= 0)
            ::close(std::exchange(file.m_fd, -1));
        file.m_size = 0;
        file.m_encoding = FileEncoding::of({});
        struct stat info;
        // A link round in a circle leads to no file either.
        const bool missing = error == ENOENT || error == ENOTDIR || error == ELOOP;
        const bool noFile = error == EISDIR ||
                            (::stat(QFile::encodeName(fileName).constData(), &info) == 0 &&
                             !S_ISREG(info.st_mode));
        if (!missing && !noFile)
            throw readError(fileName, QString::fromLocal8Bit(std::strerror(error)));
    }
    return file;
}

StoreFile StoreFile::forWriting(const QString &fileName)
{
    StoreFile file(fileName);
    if (!file.open()) {
        const int error = errno;
        if (file.m_fd < 0 && error == ENOENT)
            return file;
        throw writeError(fileName, QString::fromLocal8Bit(std::strerror(error)));
    }
    return file;
}

qint64 StoreFile::readAt(qint64 offset, char *into, qint64 count) const
{
    return readFileAt(m_fd, offset, into, count);
}

qint64 StoreFile::checkedReadAt(qint64 offset, char *into, qint64 count) const
{
    const qint64 got = readAt(offset, into, count);
    if (got < 0)
        throw readError(m_fileName, QString::fromLocal8Bit(std::strerror(errno)));
    return got;
}

// The text of a store file after its byte-order mark, in units of its encoding in the
// machine's order, seen through a window of a few hundred kilobytes that moves along it:
// the file is never held whole. The window's buffers are kept from call to call, so a large
// file costs no fresh memory to read.
template <typename Char> class TextReader
{
public:
    static constexpr std::size_t WindowUnits = (std::size_t(1) << 20) / sizeof(Char);

    explicit TextReader(const StoreFile &file)
        : m_file(file),
          m_size(std::size_t(std::max<qint64>(0, file.size() - file.textStart())) / sizeof(Char))
    {
    }
    Q_DISABLE_COPY_MOVE(TextReader)

    // Units of text in the file; less than at first when it turned out shorter.
    std::size_t size() const { return m_size; }
    // The units in the window: [begin(), end()).
    std::size_t begin() const { return m_begin; }
    std::size_t end() const { return m_end; }
    Char at(std::size_t unit) const { return window()[unit - m_begin]; }
    const Char *pointer(std::size_t unit) const { return window() + (unit - m_begin); }

    // The window moved to start at `from`, as full as the buffer and the file allow.
    void load(std::size_t from);
    // Units anywhere in the text: in the window where they are, else read for the purpose.
    std::basic_string_view<Char> span(std::size_t from, std::size_t to);
    // Whether the text read so far holds a NUL, looked for as each window comes in.
    void lookForNul() { m_lookForNul = true; }
    bool nulSeen() const { return m_nulSeen; }

private:
    static std::vector<char> &bytes()
    {
        static thread_local std::vector<char> buffer(WindowUnits * sizeof(Char));
        return buffer;
    }
    static std::vector<char16_t> &units()
    {
        static thread_local std::vector<char16_t> buffer(sizeof(Char) == 2 ? WindowUnits : 0);
        return buffer;
    }
    const Char *window() const
    {
        if constexpr (sizeof(Char) == 1)
            return bytes().data();
        else
            return units().data();
    }
    // Reads units [from, from + count) into `into`; returns how many there were.
    std::size_t readUnits(std::size_t from, std::size_t count, Char *into);

    const StoreFile &m_file;
    std::size_t m_size;
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    bool m_lookForNul = false;
    bool m_nulSeen = false;
    std::size_t m_nulCheckedTo = 0;
    std::basic_string<Char> m_span;
};

template <typename Char>
std::size_t TextReader<Char>::readUnits(std::size_t from, std::size_t count, Char *into)
{
    const qint64 offset = m_file.textStart() + qint64(from * sizeof(Char));
    const qint64 wanted = qint64(count * sizeof(Char));
    if constexpr (sizeof(Char) == 1) {
        return std::size_t(m_file.checkedReadAt(offset, into, wanted));
    } else {
        std::vector<char> &buffer = bytes();
        qint64 got = 0;
        std::size_t done = 0;
        while (done < count) {
            const qint64 step = std::min<qint64>(wanted - qint64(done * 2), qint64(buffer.size()));
            got = m_file.checkedReadAt(offset + qint64(done * 2), buffer.data(), step);
            if (got < 2)
                break;
            m_file.encoding().toUnits(buffer.data(), got / 2, into + done);
            done += std::size_t(got / 2);
            if (got < step)
                break;
        }
        return done;
    }
}

template <typename Char> void TextReader<Char>::load(std::size_t from)
{
    m_begin = std::min(from, m_size);
    Char *into = const_cast<Char *>(window());
    const std::size_t wanted = std::min(WindowUnits, m_size - m_begin);
    const std::size_t got = readUnits(m_begin, wanted, into);
    if (got < wanted) // the file was cut short meanwhile: its text ends here
        m_size = m_begin + got;
    m_end = m_begin + got;
    if (m_lookForNul && !m_nulSeen && m_nulCheckedTo < m_end) {
        const std::size_t first = std::max(m_nulCheckedTo, m_begin);
        const std::basic_string_view<Char> fresh(pointer(first), m_end - first);
        m_nulSeen = fresh.find(Char(0)) != fresh.npos;
        m_nulCheckedTo = m_end;
    }
}

template <typename Char>
std::basic_string_view<Char> TextReader<Char>::span(std::size_t from, std::size_t to)
{
    to = std::min(to, m_size);
    from = std::min(from, to);
    if (from >= m_begin && to <= m_end)
        return {pointer(from), to - from};
    m_span.resize(to - from);
    m_span.resize(readUnits(from, to - from, m_span.data()));
    return m_span;
}

constexpr std::size_t NoUnit = std::size_t(-1);

// One line of the text, in units from the text's start, with what tells its kind.
struct Line
{
    std::size_t start = 0;
    std::size_t textEnd = 0;     // where its line end starts
    std::size_t next = 0;        // after its line end; textEnd for a last line without one
    std::size_t front = NoUnit;  // its first unit that is no whitespace
    char16_t frontUnit = 0;      // that unit
    std::size_t close = NoUnit;  // its first ']', when it starts with '['
    std::size_t equals = NoUnit; // its first '='
};

// The lines of a text, one after the other. A line ends at LF, CR LF or a CR of its own. A
// line longer than the window is followed through the file, noting only what tells its kind.
template <typename Char> class LineScanner
{
public:
    explicit LineScanner(TextReader<Char> &reader) : m_reader(reader) {}

    bool next(Line &line);

private:
    // The first line end in [from, end of the window), or the window's end.
    std::size_t lineBreak(std::size_t from);
    std::size_t find(Char c, std::size_t from, std::size_t to) const
    {
        const std::basic_string_view<Char> units(m_reader.pointer(from), to - from);
        const std::size_t at = units.find(c);
        return at == units.npos ? to : from + at;
    }
    void examine(Line &line, std::size_t from, std::size_t to) const;
    void load(std::size_t from)
    {
        m_reader.load(from);
        m_lineFeed = m_carriageReturn = NoUnit;
    }

    TextReader<Char> &m_reader;
    std::size_t m_position = 0;
    // The next of each kind of line end in the window, looked for again only once passed,
    // so a file without CRs is searched for one once a window.
    std::size_t m_lineFeed = NoUnit;
    std::size_t m_carriageReturn = NoUnit;
};

template <typename Char> std::size_t LineScanner<Char>::lineBreak(std::size_t from)
{
    const std::size_t end = m_reader.end();
    if (m_lineFeed == NoUnit || m_lineFeed < from)
        m_lineFeed = find(Char('\n'), from, end);
    if (m_carriageReturn == NoUnit || m_carriageReturn < from)
        m_carriageReturn = find(Char('\r'), from, end);
    return std::min(m_lineFeed, m_carriageReturn);
}

template <typename Char>
void LineScanner<Char>::examine(Line &line, std::size_t from, std::size_t to) const
{
    if (line.front == NoUnit) {
        while (from < to && isTrimmedSpace(m_reader.at(from)))
            ++from;
        if (from == to)
            return;
        line.front = from;
        line.frontUnit = char16_t(std::make_unsigned_t<Char>(m_reader.at(from)));
    }
    if (line.frontUnit == u';' || line.frontUnit == u'#')
        return; // a comment: only its end matters
    if (line.equals == NoUnit) {
        const std::size_t equals = find(Char('='), from, to);
        if (equals < to)
            line.equals = equals;
    }
    if (line.frontUnit == u'[' && line.close == NoUnit) {
        const std::size_t close = find(Char(']'), from, to);
        if (close < to)
            line.close = close;
    }
}

template <typename Char> bool LineScanner<Char>::next(Line &line)
{
    if (m_position >= m_reader.size())
        return false;
    line = Line{};
    line.start = m_position;
    if (m_position < m_reader.begin() || m_position >= m_reader.end())
        load(m_position);
    std::size_t from = m_position;
    for (;;) {
        const std::size_t lineBreak = this->lineBreak(from);
        examine(line, from, lineBreak);
        if (lineBreak < m_reader.end()) {
            line.textEnd = lineBreak;
            line.next = lineBreak + 1;
            if (m_reader.at(lineBreak) == Char('\r') && line.next < m_reader.size()) {
                const Char after = line.next < m_reader.end()
                                       ? m_reader.at(line.next)
                                       : m_reader.span(line.next, line.next + 1).front();
                if (after == Char('\n'))
                    ++line.next;
            }
            break;
        }
        if (m_reader.end() >= m_reader.size()) {
            line.textEnd = line.next = m_reader.size();
            break;
        }
        if (line.start > m_reader.begin()) {
            // The line goes on past the window: the window moves to start with it.
            load(line.start);
            line = Line{};
            line.start = from = m_position;
            continue;
        }
        // A line longer than the window.
        from = m_reader.end();
        load(from);
    }
    m_position = line.next;
    return true;
}

// A key's line, as far as a look-up or a write needs it.
struct KeyLine
{
    std::size_t valueStart = 0; // after the '=' and the blanks and tabs after it
    std::size_t textEnd = 0;    // the end of its value
    QString value;              // as read, quotes taken off
};

// A section looked for, and the first line of each key asked for.
struct SectionScan
{
    SectionScan(QString name, QStringList keyNames, bool readValues)
        : section(std::move(name)), keys(std::move(keyNames)), readsValues(readValues),
          ended(keys.isEmpty()), lines(std::size_t(keys.size()))
    {
    }

    QString section;
    QStringList keys;
    bool readsValues;

    bool found = false;
    bool ended; // nothing more to look for: the section ended, or every key was found
    qsizetype keysFound = 0;
    // After the line end of the section's last key, or of its header when it has none.
    std::size_t afterLastKey = 0;
    bool lastKeyLineOpen = false; // that line is the file's last and has no line end
    std::vector<std::optional<KeyLine>> lines;
};

template <typename Char> QString valueOf(std::basic_string_view<Char> units)
{
    const QString value = decoded(trimmedUnits(units));
    return isQuoted(value) ? value.mid(1, value.size() - 2) : value;
}

// One pass over the lines for the sections asked for: the first section of each name, to
// where it ends. Blank lines and lines starting with ';' or '#' are comments; a line whose
// trimmed text starts with '[' and holds a ']' is a header; any other line holding '=' is a
// key. Stops once there is nothing more to look for in any of them.
template <typename Char>
void scanSections(TextReader<Char> &reader, std::vector<SectionScan *> sections,
                  QString *firstLineEnd)
{
    LineScanner<Char> lines(reader);
    Line line;
    bool first = true;
    const auto allEnded = [&sections] {
        return std::all_of(sections.begin(), sections.end(),
                           [](const SectionScan *scan) { return scan->ended; });
    };
    while (!allEnded() && lines.next(line)) {
        if (first && firstLineEnd) {
            *firstLineEnd = line.next == line.textEnd
                                ? QStringLiteral("\n")
                                : decoded(reader.span(line.textEnd, line.next));
        }
        first = false;
        if (line.front == NoUnit)
            continue;
        if (line.frontUnit == u';' || line.frontUnit == u'#')
            continue;
        if (line.frontUnit == u'[' && line.close != NoUnit) {
            for (SectionScan *scan : sections) {
                if (scan->ended)
                    continue;
                if (scan->found) {
                    scan->ended = true;
                } else if (isName(reader.span(line.front + 1, line.close), scan->section)) {
                    scan->found = true;
                    scan->afterLastKey = line.next;
                    scan->lastKeyLineOpen = line.next == line.textEnd;
                }
            }
            continue;
        }
        if (line.equals == NoUnit)
            continue;
        for (SectionScan *scan : sections) {
            if (!scan->found || scan->ended)
                continue;
            scan->afterLastKey = line.next;
            scan->lastKeyLineOpen = line.next == line.textEnd;
            for (qsizetype i = 0; i < scan->keys.size(); ++i) {
                std::optional<KeyLine> &key = scan->lines[std::size_t(i)];
                if (key || !isName(reader.span(line.start, line.equals), scan->keys.at(i)))
                    continue;
                key = KeyLine{line.equals + 1, line.textEnd, QString()};
                // The '=' keeps its spacing: what a write replaces starts after it.
                const auto value = reader.span(line.equals + 1, line.textEnd);
                std::size_t blanks = 0;
                while (blanks < value.size() &&
                       (value[blanks] == Char(' ') || value[blanks] == Char('\t')))
                    ++blanks;
                key->valueStart += blanks;
                if (scan->readsValues)
                    key->value = valueOf(value);
                // The first line of each key counts: once all are found, the rest of the
                // section changes nothing (new keys, which go after its last, are none).
                scan->ended = ++scan->keysFound == scan->keys.size();
            }
        }
    }
}

// What a new section at the end of the text goes after, read back from the end.
struct TextEnd
{
    bool lastLineOpen = false; // the last line has no line end
    bool lastLineBlank = true; // or there is no line at all
};

template <typename Char> TextEnd textEndOf(TextReader<Char> &reader)
{
    std::size_t at = reader.size();
    if (at == 0)
        return {};
    const auto unit = [&reader](std::size_t position) {
        if (position < reader.begin() || position >= reader.end())
            reader.load(position + 1 > TextReader<Char>::WindowUnits
                            ? position + 1 - TextReader<Char>::WindowUnits
                            : 0);
        return reader.at(position);
    };
    const auto isBreak = [](Char c) { return c == Char('\r') || c == Char('\n'); };
    TextEnd end;
    end.lastLineOpen = !isBreak(unit(at - 1));
    if (!end.lastLineOpen) {
        const bool crlf = at >= 2 && unit(at - 1) == Char('\n') && unit(at - 2) == Char('\r');
        at -= crlf ? 2 : 1;
    }
    for (; at > 0 && !isBreak(unit(at - 1)); --at) {
        if (!isTrimmedSpace(unit(at - 1))) {
            end.lastLineBlank = false;
            break;
        }
    }
    return end;
}

// A change to the bytes of the file: `removed` bytes at `at` give way to `bytes`.
struct Splice
{
    qint64 at = 0;
    qint64 removed = 0;
    QByteArray bytes;
};

// The values of a section asked for, from one read of the file up to where it ends.
template <typename Char>
QStringList readValues(const StoreFile &file, const QString &section, const QStringList &keys,
                       const QString &defaultValue)
{
    if (keys.isEmpty())
        return {};
    TextReader<Char> reader(file);
    SectionScan scan(section, keys, true);
    scanSections(reader, {&scan}, nullptr);
    QStringList values;
    values.reserve(keys.size());
    for (const std::optional<KeyLine> &key : scan.lines)
        values.append(key ? key->value : defaultValue);
    return values;
}

// One entry a key: a key named twice keeps its first spelling and takes its last value.
void mergeKeys(const QList<IniStore::KeyValue> &values, QStringList &keys, QStringList &written)
{
    for (const IniStore::KeyValue &entry : values) {
        const auto named = std::find_if(keys.cbegin(), keys.cend(), [&entry](const QString &key) {
            return sameName(key, entry.key);
        });
        if (named == keys.cend()) {
            keys.append(entry.key);
            written.append(entry.value);
        } else {
            written[named - keys.cbegin()] = entry.value;
        }
    }
}

// A write of keys into a section: the file read through once, for the lines to change and
// the values of the section read, then written out as the runs of bytes that stay, copied
// from the file opened, around the values changed.
class SectionWrite
{
public:
    SectionWrite(const QString &fileName, StoreFile file)
        : m_fileName(fileName), m_file(std::move(file))
    {
    }

    // The values of `readSection` before the write, and the splices that make the write.
    template <typename Char>
    QStringList prepare(const QString &section, const QList<IniStore::KeyValue> &values,
                        const QString &readSection, const QStringList &keys,
                        const QString &defaultValue);
    void writeTo(FileOutput &output) const;
    const StoreFile &file() const { return m_file; }
    StoreFile &file() { return m_file; }

private:
    qint64 byteAt(std::size_t unit) const
    {
        return m_file.textStart() + qint64(unit) * m_file.encoding().unitSize();
    }
    void splice(std::size_t from, std::size_t to, const QString &text)
    {
        m_splices.push_back(
            {byteAt(from), byteAt(to) - byteAt(from), m_file.encoding().encode(text)});
    }

    QString m_fileName;
    StoreFile m_file;
    std::vector<Splice> m_splices;
};

template <typename Char>
QStringList SectionWrite::prepare(const QString &section, const QList<IniStore::KeyValue> &values,
                                  const QString &readSection, const QStringList &keys,
                                  const QString &defaultValue)
{
    QStringList names;
    QStringList written;
    mergeKeys(values, names, written);

    TextReader<Char> reader(m_file);
    reader.lookForNul();
    // The values of the written section are read too: one that reads as written stays.
    SectionScan target(section, names, true);
    SectionScan read(readSection, keys, true);
    QString lineEnd = QStringLiteral("\n");
    scanSections(reader, {&target, &read}, &lineEnd);
    // A NUL is in no text file: the file is in an encoding its byte-order mark does not tell.
    for (std::size_t from = reader.end(); !reader.nulSeen() && from < reader.size();
         from = reader.end())
        reader.load(from);
    if (reader.nulSeen())
        throw writeError(m_fileName, QStringLiteral("the file is no text in UTF-8, nor in UTF-16 "
                                                    "with a byte-order mark"));

    QStringList result;
    for (const std::optional<KeyLine> &key : read.lines)
        result.append(key ? key->value : defaultValue);

    QString added; // new keys go after the section's last key, so what closes it stays last
    for (qsizetype i = 0; i < names.size(); ++i) {
        const std::optional<KeyLine> &key = target.lines[std::size_t(i)];
        // A value that reads as the one written keeps its bytes: ones not of the encoding
        // read as replacement characters, and would be written as those.
        if (key && key->value == written.at(i))
            continue;
        if (key) // the name keeps its spelling and the '=' its spacing; only the value changes
            splice(key->valueStart, key->textEnd, storedValue(written.at(i)));
        else
            added += names.at(i) + u'=' + storedValue(written.at(i)) + lineEnd;
    }
    if (added.isEmpty())
        return result;
    if (target.found) {
        splice(target.afterLastKey, target.afterLastKey,
               (target.lastKeyLineOpen ? lineEnd : QString()) + added);
        return result;
    }
    // A new section goes at the end, after a blank line.
    const TextEnd end = textEndOf(reader);
    QString lines = end.lastLineOpen ? lineEnd : QString();
    if (!end.lastLineBlank)
        lines += lineEnd;
    lines += u'[' + section + u']' + lineEnd + added;
    splice(reader.size(), reader.size(), lines);
    return result;
}

void SectionWrite::writeTo(FileOutput &output) const
{
    std::vector<Splice> splices = m_splices;
    std::stable_sort(splices.begin(), splices.end(),
                     [](const Splice &a, const Splice &b) { return a.at < b.at; });
    // The changed values and the short runs between them go together in one write; the long
    // runs that stay as they are go from file to file.
    constexpr qint64 Gather = 64 * 1024;
    QByteArray gathered;
    const auto flush = [&] {
        if (!gathered.isEmpty())
            output.write(gathered.constData(), gathered.size());
        gathered.clear();
    };
    const auto keep = [&](qint64 from, qint64 to) {
        if (to <= from)
            return;
        if (to - from > Gather) {
            flush();
            output.copyFrom(m_file.fd(), from, to - from);
            return;
        }
        const qsizetype at = gathered.size();
        gathered.resize(at + (to - from));
        if (m_file.readAt(from, gathered.data() + at, to - from) != to - from)
            throw writeError(m_fileName, QStringLiteral("it was cut short while it was written"));
    };
    qint64 kept = 0;
    for (const Splice &change : splices) {
        keep(kept, change.at);
        gathered += change.bytes;
        kept = change.at + change.removed;
    }
    keep(kept, m_file.size());
    flush();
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
    const StoreFile file = StoreFile::forReading(m_fileName);
    if (file.encoding().kind() == FileEncoding::Kind::Utf8)
        return readValues<char>(file, section, keys, defaultValue);
    return readValues<char16_t>(file, section, keys, defaultValue);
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
    SectionWrite write(m_fileName, StoreFile::forWriting(m_fileName));
    QStringList read =
        write.file().encoding().kind() == FileEncoding::Kind::Utf8
            ? write.prepare<char>(writtenSection, values, readSection, keys, defaultValue)
            : write.prepare<char16_t>(writtenSection, values, readSection, keys, defaultValue);
    replaceFileFrom(m_fileName, [&write](FileOutput &output) { write.writeTo(output); });
    write.file().closeInBackground();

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
