/*
 * Keeps a growing log one byte per character in fixed-size blocks. A character above 0xFF is
 * stored as '?' and kept in m_wide under its position, and each half of a surrogate pair is stored
 * that way too. Positions are absolute and only grow: m_begin is the oldest kept position and
 * m_blocksBegin is the position of the first block's first byte. Lines are described by
 * m_lineStarts and m_lineInfo (time, number of break characters) in step with each other. Break
 * characters are stored with the text and counted in m_endChars. Every append ends in dropOldest,
 * which enforces the limits and may emit frontDropped.
 */
#include "textlog.h"

#include <QDateTime>
#include <algorithm>

namespace {

qsizetype indexOfLineBreak(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n')
            return i;
    }
    return -1;
}

// When the oldest text of a line is dropped, the line starts after a blank where there is
// one this close, so that it begins with a whole word (a whole byte of the hex log).
constexpr qint64 WordSearch = 16;

} // namespace

TextLog::TextLog(QObject *parent) : TextLog(Limits(), parent) {}

TextLog::TextLog(const Limits &limits, QObject *parent)
    : QObject(parent), m_limits(limits), m_clock(&QDateTime::currentMSecsSinceEpoch)
{
}

TextLog::~TextLog() = default;

qsizetype TextLog::charCount() const
{
    // Line-break characters are left out, so maxChars limits visible text only.
    return qsizetype(m_end - m_begin - m_endChars);
}

qint64 TextLog::lineEnd(qsizetype line) const
{
    return lineNext(line) - qint64(m_lineInfo[size_t(line)].endLength);
}

void TextLog::appendLine(const QString &line)
{
    // A CR that ended earlier text is not joined with anything here.
    m_pendingCr = false;
    // A line left open by appendText is closed first, so this line stands alone.
    if (m_open)
        closeLine();
    // An empty string still gets a line with its own time.
    startLine(); // even for an empty line
    put(line);
    closeLine();
    dropOldest();
    Q_EMIT appended();
}

void TextLog::appendText(QStringView text)
{
    QStringView rest = text;
    // A CR LF split between two appends: with "a\r" then "\nb", the first call closes "a" with one
    // break character and the second raises that to two, then starts "b".
    if (m_pendingCr && rest.startsWith(u'\n')) {
        // The LF of a CR LF whose CR ended the last text: it joins that line's end.
        put(u"\n");
        m_lineInfo.back().endLength = 2;
        ++m_endChars;
        rest = rest.mid(1);
    }
    m_pendingCr = false;
    while (!rest.isEmpty()) {
        const qsizetype lineBreak = indexOfLineBreak(rest);
        if (lineBreak < 0) {
            runOn(rest);
            break;
        }
        runOn(rest.left(lineBreak));
        qsizetype endLength = 1;
        if (rest.at(lineBreak) == u'\r') {
            // A CR at the very end may be the first half of a CR LF; it counts as a break of one
            // character until the next text shows otherwise.
            if (lineBreak + 1 == rest.size())
                m_pendingCr = true;
            else if (rest.at(lineBreak + 1) == u'\n')
                endLength = 2;
        }
        closeLine(rest.mid(lineBreak, endLength));
        rest = rest.mid(lineBreak + endLength);
    }
    dropOldest();
    Q_EMIT appended();
}

void TextLog::clear()
{
    m_blocks.clear();
    m_blocksBegin = m_begin = m_end = 0;
    m_lineStarts.clear();
    m_lineInfo.clear();
    m_endChars = 0;
    m_wide.clear();
    m_open = false;
    m_pendingCr = false;
    Q_EMIT cleared();
}

void TextLog::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

QString TextLog::text(qint64 from, qint64 to) const
{
    from = std::max(from, m_begin);
    to = std::min(to, m_end);
    if (from >= to)
        return QString();
    // Widens each stored byte as Latin-1, then lays the wide characters over their '?' places:
    // "a€" is stored as "a?" with the € in m_wide.
    QString result(qsizetype(to - from), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    for (qint64 at = from; at < to;) {
        const qint64 offset = at - m_blocksBegin;
        // Block index and offset are counted from m_blocksBegin, since whole blocks before it have
        // been freed.
        const char *in = m_blocks[size_t(offset / BlockSize)].get() + offset % BlockSize;
        const qint64 count = std::min(to - at, BlockSize - offset % BlockSize);
        for (qint64 i = 0; i < count; ++i)
            *out++ = char16_t(uchar(in[i]));
        at += count;
    }
    for (auto it = m_wide.lower_bound(from); it != m_wide.end() && it->first < to; ++it)
        result[qsizetype(it->first - from)] = QChar(it->second);
    return result;
}

QByteArrayView TextLog::storedBytes(qint64 position) const
{
    // Empty outside the kept text; otherwise the view ends at the block's end or at m_end, so
    // callers loop to read further.
    if (position < m_begin || position >= m_end)
        return QByteArrayView();
    const qint64 offset = position - m_blocksBegin;
    const char *in = m_blocks[size_t(offset / BlockSize)].get() + offset % BlockSize;
    return QByteArrayView(in, qsizetype(std::min(m_end - position, BlockSize - offset % BlockSize)));
}

bool TextLog::hasWideText(qint64 from, qint64 to) const
{
    const auto it = m_wide.lower_bound(from);
    return it != m_wide.end() && it->first < to;
}

QString TextLog::timeText(qint64 msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch).toString(QStringLiteral("hh:mm:ss.zzz"));
}

QString TextLog::fileText(qint64 from, Times times) const
{
    from = std::max(from, m_begin);
    QString result;
    if (from >= m_end)
        return result;
    // 13 is the length of "hh:mm:ss.zzz" plus its space.
    result.reserve(qsizetype(m_end - from) + (times == Times::With ? lineCount() * 13 : 0));
    for (qsizetype line = lineAt(from); line < lineCount(); ++line) {
        const qint64 start = std::max(from, lineStart(line));
        const qint64 end = lineEnd(line);
        // Only a line whose start is included gets a time; a line cut by `from` gets none.
        if (times == Times::With && start == lineStart(line)) {
            result += timeText(lineTime(line));
            result += u' ';
        }
        if (start < end) {
            const QString lineText = text(start, end);
            // appendLine stores its text as given, so a line may hold CR or LF inside it; these
            // are removed so each line stays one line in the file.
            if (indexOfLineBreak(lineText) < 0)
                result += lineText;
            else
                result += QString(lineText).remove(u'\r').remove(u'\n');
        }
        // The line's own break characters, as received; max covers a `from` that falls inside the
        // break itself.
        result += text(std::max(start, end), lineNext(line));
    }
    return result;
}

QStringList TextLog::lines() const
{
    QStringList result;
    result.reserve(lineCount());
    for (qsizetype line = 0; line < lineCount(); ++line)
        result.append(lineText(line));
    return result;
}

qsizetype TextLog::storageBytes() const
{
    // A map node holds its key, value and three links besides the allocator's header.
    constexpr qsizetype WideEntryBytes = 64;
    return qsizetype(m_blocks.size()) * BlockSize +
           lineCount() * qsizetype(sizeof(quint32) + sizeof(LineInfo)) +
           qsizetype(m_wide.size()) * WideEntryBytes;
}

void TextLog::startLine()
{
    m_lineStarts.push_back(m_end);
    // The line is stamped when its first character arrives; its break count stays 0 while it is
    // open.
    m_lineInfo.push_back({m_clock(), 0});
    m_open = true;
}

void TextLog::dropFirstLine()
{
    m_endChars -= qint64(m_lineInfo.front().endLength);
    m_lineStarts.pop_front();
    m_lineInfo.pop_front();
    // Reads the new first line, so at least two lines must be kept when this is called; both
    // callers make sure of that.
    m_begin = m_lineStarts.front();
}

void TextLog::runOn(QStringView text)
{
    if (text.isEmpty())
        return;
    if (!m_open)
        startLine();
    put(text);
}

void TextLog::closeLine(QStringView end)
{
    if (!m_open)
        startLine(); // an empty line
    put(end);
    // `end` holds the line's break characters, possibly none.
    m_lineInfo.back().endLength = quint64(end.size());
    m_endChars += end.size();
    m_open = false;
}

void TextLog::put(QStringView text)
{
    const char16_t *in = text.utf16();
    qsizetype left = text.size();
    while (left > 0) {
        const qint64 offset = m_end - m_blocksBegin;
        const qsizetype inBlock = qsizetype(offset % BlockSize);
        // A new block is allocated only when writing reaches a block boundary past the last block.
        if (inBlock == 0 && size_t(offset / BlockSize) == m_blocks.size())
            m_blocks.emplace_back(new char[BlockSize]);
        char *out = m_blocks[size_t(offset / BlockSize)].get() + inBlock;
        const qsizetype count = std::min(left, BlockSize - inBlock);
        for (qsizetype i = 0; i < count; ++i) {
            const char16_t c = in[i];
            if (c > 0xFF) {
                // Positions only grow, so each new entry goes at the end of the map.
                m_wide.emplace_hint(m_wide.end(), m_end + i, c);
                out[i] = '?';
            } else {
                out[i] = char(c);
            }
        }
        in += count;
        left -= count;
        m_end += count;
    }
}

void TextLog::dropOldest()
{
    const qint64 before = m_begin;
    // At least one line is kept, even with maxLines 0.
    while (lineCount() > std::max<qsizetype>(1, m_limits.maxLines))
        dropFirstLine();
    while (charCount() > m_limits.maxChars) {
        const qint64 excess = charCount() - m_limits.maxChars;
        const qint64 firstEnd = lineEnd(0);
        // The whole first line goes when another line follows and its text fits within the excess
        // or LongLine; the loop then checks the limit again.
        if (lineCount() > 1 && firstEnd - m_begin <= std::max<qint64>(excess, LongLine)) {
            dropFirstLine();
            continue;
        }
        // Only part of the first line goes.
        qint64 cut = std::min(m_begin + excess, firstEnd);
        const QString ahead = text(cut, std::min(cut + WordSearch, firstEnd));
        const qsizetype blank = ahead.indexOf(u' ');
        if (blank >= 0)
            cut += blank + 1;
        else if (!ahead.isEmpty() && ahead.front().isLowSurrogate())
            ++cut;
        m_begin = cut;
        // The first line now starts at the cut, and its time is kept.
        m_lineStarts.setFront(cut);
    }
    if (m_begin == before)
        return;
    // Frees the blocks that lie wholly before m_begin.
    while (!m_blocks.empty() && m_begin - m_blocksBegin >= BlockSize) {
        m_blocks.pop_front();
        m_blocksBegin += BlockSize;
    }
    m_wide.erase(m_wide.begin(), m_wide.lower_bound(m_begin));
    // Emitted only when m_begin has moved, so LogSearch trims its count only when text was
    // actually dropped.
    Q_EMIT frontDropped();
}

#include "moc_textlog.cpp"
