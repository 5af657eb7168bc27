/*
 * Opens a regular file, tells its encoding from a byte-order mark and indexes where each line
 * starts in one pass of 1 MiB pieces, so later calls read and decode only the byte ranges asked
 * for. open() first calls close(), then detects the mark, trims the end to whole units and calls
 * index(). lineStart, lineEnd and lineAt work from the packed m_lines entries: a start offset
 * shifted left by two, with the preceding line end's length (0, 1 or 2 units) in the low bits. All
 * reads go through pread on the kept descriptor, so no file offset is shared between calls.
 */
#include "filetext.h"

#include "filereplace.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

constexpr qint64 IndexPiece = 1 << 20;

// The piece buffer, kept from file to file: fresh memory costs a first touch each time.
std::vector<char> &indexBuffer()
{
    // Static: allocated on first use and shared by every FileText, never freed.
    static std::vector<char> buffer(IndexPiece);
    return buffer;
}

} // namespace

FileText::~FileText()
{
    close();
}

void FileText::close()
{
    // The file shown may have been replaced since: the last hold on it frees its blocks.
    closeInBackground(std::exchange(m_fd, -1));
    // shrink_to_fit gives back the memory of a large index instead of keeping it for the next
    // file.
    m_lines.clear();
    m_lines.shrink_to_fit();
    m_textStart = m_end = 0;
    m_lastLineEnd = 0;
    // After this lineCount() is 0 and both positions are 0, which is also what a failed open()
    // leaves.
    m_encoding = Encoding::Utf8;
}

void FileText::open(const QString &fileName)
{
    close();
    // Not blocking: opening a pipe would wait for a writer.
    m_fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info;
    // A directory, pipe or device gives no text: close() resets everything.
    if (m_fd < 0 || ::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        close();
        return;
    }
    m_end = info.st_size;
    // `got` counts the bytes actually read, so a file shorter than a mark never matches it.
    unsigned char mark[4] = {};
    const qint64 got = readAt(0, reinterpret_cast<char *>(mark), 4);
    const auto marked = [&](std::initializer_list<unsigned char> bytes) {
        return got >= qint64(bytes.size()) && std::equal(bytes.begin(), bytes.end(), mark);
    };
    // UTF-32 little-endian is checked before UTF-16 little-endian, because FF FE 00 00 also starts
    // with FF FE.
    if (marked({0xFF, 0xFE, 0, 0})) {
        m_encoding = Encoding::Utf32LittleEndian;
        m_textStart = 4;
    } else if (marked({0, 0, 0xFE, 0xFF})) {
        m_encoding = Encoding::Utf32BigEndian;
        m_textStart = 4;
    } else if (marked({0xFF, 0xFE})) {
        m_encoding = Encoding::Utf16LittleEndian;
        m_textStart = 2;
    } else if (marked({0xFE, 0xFF})) {
        m_encoding = Encoding::Utf16BigEndian;
        m_textStart = 2;
    } else if (marked({0xEF, 0xBB, 0xBF})) {
        // The UTF-8 mark is only skipped; the encoding stays Utf8.
        m_textStart = 3;
    }
    // A last unit cut in half is no character.
    m_end = std::max(m_textStart, m_end - (m_end - m_textStart) % unitSize());
    index();
}

qint64 readFileAt(int fd, qint64 offset, char *into, qint64 count)
{
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::pread(fd, into + done, size_t(count - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        // A read of 0 is the end of the file: the count returned is then short.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

qint64 FileText::readAt(qint64 offset, char *into, qint64 count) const
{
    return std::max<qint64>(0, readFileAt(m_fd, offset, into, count)); // a failed read reads short
}

int FileText::unitSize() const
{
    switch (m_encoding) {
    case Encoding::Utf8:
        return 1;
    case Encoding::Utf16LittleEndian:
    case Encoding::Utf16BigEndian:
        return 2;
    case Encoding::Utf32LittleEndian:
    case Encoding::Utf32BigEndian:
        return 4;
    }
    return 1;
}

quint32 FileText::unitAt(const char *bytes) const
{
    const auto *b = reinterpret_cast<const uchar *>(bytes);
    switch (m_encoding) {
    case Encoding::Utf8:
        return b[0];
    case Encoding::Utf16LittleEndian:
        // Little-endian puts the low byte first: bytes 41 00 give 0x0041.
        return quint32(b[0] | b[1] << 8);
    case Encoding::Utf16BigEndian:
        return quint32(b[1] | b[0] << 8);
    case Encoding::Utf32LittleEndian:
        return quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 | quint32(b[3]) << 24;
    case Encoding::Utf32BigEndian:
        return quint32(b[3]) | quint32(b[2]) << 8 | quint32(b[1]) << 16 | quint32(b[0]) << 24;
    }
    return 0;
}

// One pass over the file a piece at a time, noting where each line starts.
void FileText::index()
{
    std::vector<char> &buffer = indexBuffer();
    const int unit = unitSize();
    qint64 offset = m_textStart;
    bool afterCr = false; // the last piece ended in a CR: an LF first belongs to it
    int pendingEnd = 0;   // units of the line end just passed, until the next line starts
    bool lineOpen = false;
    // Example: a line starting at byte 10 after CR LF is stored as 10 << 2 | 2 = 42.
    const auto startLine = [&](qint64 at) {
        m_lines.push_back(quint64(at) << 2 | quint64(pendingEnd));
        pendingEnd = 0;
        lineOpen = true;
    };
    while (offset < m_end) {
        const qint64 wanted = std::min(IndexPiece, m_end - offset);
        const qint64 got = readAt(offset, buffer.data(), wanted);
        const qint64 units = got / unit;
        const char *data = buffer.data();
        if (unit == 1) {
            // Most files: from line end to line end, each found by memchr. The next CR is
            // looked for again only once passed, so a file without CRs is searched for one
            // once a piece.
            const char *p = data;
            const char *const stop = data + units;
            const char *cr = nullptr;
            while (p < stop) {
                // An LF right after a CR, even one that ended the previous piece, makes the line
                // end two units long and starts no line.
                if (afterCr) {
                    afterCr = false;
                    if (*p == '\n') {
                        pendingEnd = 2;
                        ++p;
                        continue;
                    }
                }
                // A line starts only at a unit after a line end (or at the text's start), so an
                // empty text has no lines and a final line end starts none.
                if (!lineOpen)
                    startLine(offset + (p - data));
                if (!cr || cr < p) {
                    cr = static_cast<const char *>(std::memchr(p, '\r', size_t(stop - p)));
                    if (!cr)
                        cr = stop;
                }
                // LF is searched only up to the next CR, so whichever comes first ends the line.
                const auto *end = static_cast<const char *>(std::memchr(p, '\n', size_t(cr - p)));
                if (!end)
                    end = cr;
                // No line end in the rest of the piece: lineOpen stays true, so the next piece
                // continues this line.
                if (end == stop)
                    break; // the line goes on in the next piece
                lineOpen = false;
                pendingEnd = 1;
                afterCr = *end == '\r';
                p = end + 1;
            }
        }
        // UTF-16 and UTF-32 go unit by unit through the same states; a surrogate half never equals
        // CR or LF.
        for (qint64 i = 0; unit > 1 && i < units; ++i) {
            const quint32 c = unitAt(data + i * unit);
            if (afterCr) {
                afterCr = false;
                if (c == '\n') {
                    pendingEnd = 2;
                    continue;
                }
            }
            if (!lineOpen)
                startLine(offset + i * unit);
            if (c == '\n' || c == '\r') {
                lineOpen = false;
                pendingEnd = 1;
                afterCr = c == '\r';
            }
        }
        // A partial unit at the end of a short read is dropped.
        offset += units * unit;
        if (got < wanted) { // cut short meanwhile
            m_end = offset;
            break;
        }
    }
    // The line end length still pending belongs to the last line, e.g. 1 for a file ending in
    // "\n".
    m_lastLineEnd = pendingEnd;
}

qint64 FileText::lineEnd(qsizetype line) const
{
    // The next entry's low bits give this line's end length: if the next line starts at 12 after
    // CR LF in UTF-8, this line ends at 10.
    if (line + 1 < lineCount())
        return lineStart(line + 1) - qint64(m_lines[size_t(line + 1)] & 3) * unitSize();
    return m_end - qint64(m_lastLineEnd) * unitSize();
}

qsizetype FileText::lineAt(qint64 position) const
{
    // The key sorts after every entry with the same start, so upper_bound finds the first line
    // starting after `position`; one before it holds the position. A position before the first
    // line start gives -1.
    const auto it = std::upper_bound(m_lines.begin(), m_lines.end(), quint64(position) << 2 | 3);
    return qsizetype(it - m_lines.begin()) - 1;
}

qint64 FileText::characterStartFrom(qint64 position) const
{
    position = std::clamp(position, m_textStart, m_end);
    const int unit = unitSize();
    // Aligns down to a unit boundary first.
    position -= (position - m_textStart) % unit;
    if (m_encoding == Encoding::Utf8) {
        char bytes[4];
        const qint64 got = readAt(position, bytes, 4);
        // Skips at most three continuation bytes: from the second byte of a three-byte character,
        // bytes 0 and 1 are continuations and byte 2 starts the next, giving position + 2.
        for (qint64 i = 0; i < got && i < 3; ++i) {
            if ((uchar(bytes[i]) & 0xC0) != 0x80)
                return position + i;
        }
        return position + std::min<qint64>(got, 3);
    }
    // A low surrogate is stepped over; aligned UTF-32 positions are always starts.
    if (unit == 2 && position + 2 <= m_end) {
        char bytes[2];
        if (readAt(position, bytes, 2) == 2) {
            const quint32 c = unitAt(bytes);
            if (c >= 0xDC00 && c <= 0xDFFF)
                return position + 2; // the second half of a pair
        }
    }
    return position;
}

void FileText::decode(qint64 from, qint64 to, QString &text, std::vector<qint64> &starts) const
{
    text.clear();
    starts.clear();
    if (to <= from)
        return;
    QByteArray bytes(to - from, Qt::Uninitialized);
    // The read may come back short, and only `got` bytes are decoded.
    const qint64 got = readAt(from, bytes.data(), bytes.size());
    text.reserve(got);
    starts.reserve(size_t(got) + 1);
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    // Code points above 0x10FFFF, and surrogate values outside UTF-16, become U+FFFD; in UTF-16
    // the halves pass unchanged. A supplementary character gives two QChars with the same start,
    // so `starts` stays aligned with `text`.
    const auto put = [&](char32_t c, qint64 at) {
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF && m_encoding != Encoding::Utf16BigEndian &&
                             m_encoding != Encoding::Utf16LittleEndian))
            c = QChar::ReplacementCharacter;
        if (c >= 0x10000) {
            text += QChar(QChar::highSurrogate(c));
            text += QChar(QChar::lowSurrogate(c));
            starts.push_back(at);
            starts.push_back(at);
        } else {
            text += QChar(char16_t(c));
            starts.push_back(at);
        }
    };
    qint64 i = 0;
    if (m_encoding == Encoding::Utf8) {
        while (i < got) {
            const uchar lead = b[i];
            // Lead byte classes: 0xxxxxxx is 1 byte, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; a
            // continuation byte or F8 and above gives 0.
            int length = lead < 0x80         ? 1
                         : (lead >> 5) == 6  ? 2
                         : (lead >> 4) == 14 ? 3
                         : (lead >> 3) == 30 ? 4
                                             : 0;
            char32_t c = length == 1   ? lead
                         : length == 2 ? lead & 0x1F
                         : length == 3 ? lead & 0x0F
                                       : lead & 0x07;
            for (int k = 1; k < length; ++k) {
                // A sequence cut off by the range end or a byte that is no continuation gives one
                // replacement character for the lead alone; the next byte is read again as a lead.
                // Example: E2 82 AC gives ((2 << 6 | 2) << 6) | 0x2C = 0x20AC.
                if (i + k >= got || (b[i + k] & 0xC0) != 0x80) {
                    length = 0;
                    break;
                }
                c = c << 6 | (b[i + k] & 0x3F);
            }
            if (length == 0) { // no UTF-8: one byte, one replacement character
                put(QChar::ReplacementCharacter, from + i);
                ++i;
                continue;
            }
            put(c, from + i);
            i += length;
        }
    } else {
        const int unit = unitSize();
        // A partial unit at the end of the range is left out.
        for (; i + unit <= got; i += unit)
            put(char32_t(unitAt(bytes.constData() + i)), from + i); // UTF-16 halves as they are
    }
    // The final entry is the byte after the last decoded character, so starts.size() is
    // text.size() + 1.
    starts.push_back(from + i);
}

QString FileText::text(qint64 from, qint64 to) const
{
    QString text;
    std::vector<qint64> starts;
    // The character starts are discarded here.
    decode(from, to, text, starts);
    return text;
}
