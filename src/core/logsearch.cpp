/*
 * Searches the text a TextLog keeps in its own byte form. setQuery turns the query into a Needle:
 * the query as stored bytes, a byte fold table and Horspool skips. scan walks the blocks that
 * storedBytes hands out, searching each block and the seam into the next one, and checks doubtful
 * hits against the real text. findNext, findPrevious, hitsIn and the count all rest on scan. The
 * count keeps per-stretch totals that countOn advances from m_scanned in slices, driven by the
 * single-shot m_step timer, and that trimFront cuts lazily after the log drops its front.
 */
#include "logsearch.h"

#include "textlog.h"

#include <QStringView>
#include <algorithm>
#include <cstring>

namespace {

// A stretch is the unit the count is kept in, so a partly dropped front costs a recount of at most
// this many positions.
constexpr qint64 Stretch = 4096;           // positions counted together
constexpr qint64 Slice = 4 * 1024 * 1024;  // counted between two turns of the event loop
// Going backward, the piece size doubles from Stretch up to this cap.
constexpr qint64 BackwardPiece = 1 << 20;  // looked through at once, going back
// A burst of appends within this time is counted in one step.
constexpr int CaughtUpDelayMs = 50;        // new text is counted this often at most

} // namespace

LogSearch::LogSearch(const TextLog &log, QObject *parent) : QObject(parent), m_log(log)
{
    // Single-shot: each step decides for itself whether to schedule the next one.
    m_step.setSingleShot(true);
    connect(&m_step, &QTimer::timeout, this, &LogSearch::countStep);
    connect(&log, &TextLog::appended, this, &LogSearch::logAppended);
    connect(&log, &TextLog::frontDropped, this, &LogSearch::logDropped);
    connect(&log, &TextLog::cleared, this, &LogSearch::logCleared);
}

LogSearch::~LogSearch() = default;

void LogSearch::setQuery(const QString &text, Qt::CaseSensitivity sensitivity)
{
    // The same query keeps the count that has already been made.
    if (text == m_text && sensitivity == m_sensitivity)
        return;
    m_text = text;
    m_sensitivity = sensitivity;

    Needle needle;
    // Without match case, each Latin-1 byte maps to its case-folded form when that still fits in a
    // byte, otherwise to itself; with match case every byte maps to itself.
    for (int b = 0; b < 256; ++b) {
        const char16_t folded = QChar(char16_t(b)).toCaseFolded().unicode();
        needle.fold[size_t(b)] =
            sensitivity == Qt::CaseInsensitive && folded < 256 ? uchar(folded) : uchar(b);
    }
    // Counts how many log bytes fold to each value, so the loop below can tell whether a needle
    // byte can be met by more than one log byte.
    std::array<int, 256> sharing{}; // bytes that match as each byte
    for (int b = 0; b < 256; ++b)
        ++sharing[needle.fold[size_t(b)]];
    needle.bytes.reserve(text.size());
    for (const QChar c : text) {
        // TextLog stores any character above 0xFF as '?', so a byte-level hit here is only a
        // candidate.
        if (c.unicode() > 0xFF)
            needle.verify = true;
        const uchar byte = c.unicode() > 0xFF ? uchar('?') : uchar(c.unicode());
        if (byte == '?')
            needle.verify = true; // a '?' kept may stand for a character beyond Latin-1
        needle.bytes.append(char(needle.fold[byte]));
        // When case is ignored, an 'a' in the query is met by both 'A' and 'a', so memchr and
        // memmem no longer suffice.
        if (sharing[needle.fold[byte]] > 1)
            needle.plain = false;
    }
    const qsizetype n = needle.bytes.size();
    std::array<qsizetype, 256> skip;
    skip.fill(n);
    // Horspool skips over the folded needle, leaving out its last byte: for "abc", 'a' skips 2,
    // 'b' skips 1, and every other byte skips 3.
    for (qsizetype i = 0; i + 1 < n; ++i)
        skip[uchar(needle.bytes[i])] = n - 1 - i;
    for (int b = 0; b < 256; ++b) {
        // The skip table is indexed by the raw log byte, so findIn skips without folding first.
        needle.skip[size_t(b)] = skip[needle.fold[size_t(b)]];
        // For a one-character needle, this collects every raw byte that matches it, so each can be
        // found by memchr.
        if (n == 1 && needle.fold[size_t(b)] == uchar(needle.bytes[0]))
            needle.either.append(char(b));
    }
    m_needle = std::move(needle);
    // Any count made for the old query is meaningless now.
    restartCount();
}

bool LogSearch::matchesText(qint64 position) const
{
    // Compares length() characters of the real text, with wide characters restored, under the
    // chosen case sensitivity.
    return QStringView(m_log.text(position, position + length())).compare(m_text, m_sensitivity) ==
           0;
}

// The first match of the needle in [begin, end), or null.
static const char *findIn(const char *begin, const char *end, const QByteArray &bytes, bool plain,
                          const std::array<uchar, 256> &fold,
                          const std::array<qsizetype, 256> &skip, const QByteArray &either)
{
    const qsizetype n = bytes.size();
    // Too few bytes left for a hit, which also keeps stop below from pointing before begin.
    if (end - begin < n)
        return nullptr;
    if (plain) {
        if (n == 1)
            return static_cast<const char *>(std::memchr(begin, bytes[0], size_t(end - begin)));
        return static_cast<const char *>(
            memmem(begin, size_t(end - begin), bytes.constData(), size_t(n)));
    }
    if (n == 1) {
        // The first of the few bytes that match: memchr for each, up to the best so far.
        const char *first = nullptr;
        for (const char b : either) {
            // Each later byte is searched only up to the best hit so far, so the result is the
            // earliest hit of any of them.
            const char *stop = first ? first : end;
            if (const void *hit = std::memchr(begin, b, size_t(stop - begin)))
                first = static_cast<const char *>(hit);
        }
        return first;
    }
    // Horspool over bytes as matched.
    const uchar *needle = reinterpret_cast<const uchar *>(bytes.constData());
    const uchar last = needle[n - 1];
    const uchar *at = reinterpret_cast<const uchar *>(begin);
    const uchar *stop = reinterpret_cast<const uchar *>(end) - n;
    // The window's last byte is tested first, the others only when it matches; the window then
    // moves on by that byte's skip.
    while (at <= stop) {
        const uchar c = at[n - 1];
        if (fold[c] == last) {
            qsizetype i = 0;
            while (i + 1 < n && fold[at[i]] == needle[i])
                ++i;
            if (i + 1 >= n)
                return reinterpret_cast<const char *>(at);
        }
        at += skip[c];
    }
    return nullptr;
}

template <typename OnHit> void LogSearch::scan(qint64 from, qint64 to, OnHit onHit) const
{
    const qsizetype n = length();
    // Clamps to the kept text, so storedBytes below always returns a non-empty view.
    from = std::max(from, m_log.beginPosition());
    to = std::min(to, m_log.endPosition());
    if (n == 0 || to - from < n)
        return;
    // Returning true means the scan goes on, which is what happens when a candidate fails the
    // check against the real text.
    const auto found = [&](qint64 position) {
        if ((m_needle.verify || m_log.hasWideText(position, position + n)) &&
            !matchesText(position))
            return true; // not a hit after all: go on
        return onHit(position);
    };
    const auto search = [&](const char *data, qint64 dataAt, qint64 size, qint64 startsBefore) {
        const char *at = data;
        const char *end = data + size;
        while (const char *hit = findIn(at, end, m_needle.bytes, m_needle.plain, m_needle.fold,
                                        m_needle.skip, m_needle.either)) {
            const qint64 position = dataAt + (hit - data);
            // In the seam, a hit starting at or after pieceEnd lies within the next block and is
            // found there.
            if (position >= startsBefore)
                break;
            if (!found(position))
                return false;
            // Moves on by one byte, so overlapping hits count: "aa" occurs twice in "aaa".
            at = hit + 1;
        }
        return true;
    };
    QByteArray seam; // the end of one block and the start of the next
    for (qint64 at = from; at < to;) {
        // The view runs from at to the end of its block or to the log's end, whichever comes
        // first.
        const QByteArrayView piece = m_log.storedBytes(at);
        const qint64 size = std::min<qint64>(piece.size(), to - at);
        if (!search(piece.data(), at, size, at + size))
            return;
        const qint64 pieceEnd = at + size;
        // A one-byte hit cannot cross a block boundary.
        if (pieceEnd < to && n > 1) {
            // Hits that start in this block and end in the next.
            const qint64 seamFrom = std::max(at, pieceEnd - n + 1);
            const qint64 seamTo = std::min(to, pieceEnd + n - 1);
            seam.resize(0);
            // The seam may straddle blocks, so it is copied piece by piece into one buffer.
            for (qint64 p = seamFrom; p < seamTo;) {
                const QByteArrayView bytes = m_log.storedBytes(p);
                const qint64 take = std::min<qint64>(bytes.size(), seamTo - p);
                seam.append(bytes.data(), qsizetype(take));
                p += take;
            }
            if (!search(seam.constData(), seamFrom, seam.size(), pieceEnd))
                return;
        }
        at = pieceEnd;
    }
}

qint64 LogSearch::findForward(qint64 from, qint64 to) const
{
    qint64 result = -1;
    scan(from, to, [&result](qint64 position) {
        // The first hit ends the scan.
        result = position;
        return false;
    });
    return result;
}

qint64 LogSearch::findBackward(qint64 from, qint64 to) const
{
    // Small pieces first: the previous hit is mostly near.
    qint64 piece = Stretch;
    // Pieces grow 4096, 8192, and so on up to 1 MiB, so a nearby hit costs little and a distant
    // one costs few calls.
    for (qint64 pieceEnd = to; pieceEnd > from; piece = std::min(2 * piece, BackwardPiece)) {
        const qint64 pieceStart = std::max(from, pieceEnd - piece);
        qint64 last = -1;
        // Reaching n-1 past pieceEnd lets a hit that starts before pieceEnd but ends after it be
        // seen; starts at or past pieceEnd were searched by the previous piece.
        scan(pieceStart, std::min(to, pieceEnd + length() - 1), [&](qint64 position) {
            if (position >= pieceEnd)
                return false;
            // Keeps overwriting, so the last hit in the piece wins.
            last = position;
            return true;
        });
        if (last >= 0)
            return last;
        pieceEnd = pieceStart;
    }
    return -1;
}

qint64 LogSearch::findNext(qint64 from) const
{
    if (isEmpty())
        return -1;
    const qint64 begin = m_log.beginPosition();
    from = std::clamp(from, begin, m_log.endPosition());
    const qint64 hit = findForward(from, m_log.endPosition());
    // Wraps around: from the top up to hits starting just before from. A hit starting at from was
    // found by the first search.
    return hit >= 0 ? hit : findForward(begin, from + length() - 1);
}

qint64 LogSearch::findPrevious(qint64 before) const
{
    if (isEmpty())
        return -1;
    const qint64 begin = m_log.beginPosition();
    const qint64 end = m_log.endPosition();
    before = std::clamp(before, begin, end);
    // Hits starting before `before` are searched first; if there are none, the wrap takes the last
    // hit at or after `before`.
    const qint64 hit = findBackward(begin, std::min(end, before + length() - 1));
    return hit >= 0 ? hit : findBackward(before, end);
}

std::vector<qint64> LogSearch::hitsIn(qint64 from, qint64 to, qsizetype most) const
{
    std::vector<qint64> hits;
    scan(from, to + length() - 1, [&](qint64 position) {
        // Hits starting at or past `to` only end the scan; the scan reaches n-1 further so that
        // hits straddling `to` still count.
        if (position >= to || qsizetype(hits.size()) >= most)
            return false;
        hits.push_back(position);
        return true;
    });
    return hits;
}

bool LogSearch::counted() const
{
    // Counted once no whole hit can start at or after m_scanned: with end 100, n 3 and m_scanned
    // 98, 101 > 100.
    return isEmpty() || m_scanned + length() > m_log.endPosition();
}

qint64 LogSearch::hitsBefore(qint64 position)
{
    trimFront();
    // The index of the stretch that holds position: the stretches before it are summed, and its
    // own part is scanned.
    const qint64 stretch = std::max<qint64>(0, position / Stretch - m_firstStretch);
    qint64 hits = 0;
    for (qint64 i = 0; i < std::min<qint64>(stretch, qint64(m_stretches.size())); ++i)
        hits += m_stretches[size_t(i)];
    // The scan goes no further than m_scanned, so hits not yet counted are left out here as well.
    scan((m_firstStretch + stretch) * Stretch, std::min(position, m_scanned) + length() - 1,
         [&](qint64 at) {
             if (at >= position)
                 return false;
             ++hits;
             return true;
         });
    return hits;
}

void LogSearch::countAll()
{
    trimFront();
    // Each call counts one more slice; the loop runs until every position that can start a hit is
    // counted.
    while (!counted())
        countOn(Slice);
    Q_EMIT countChanged();
}

void LogSearch::logAppended()
{
    // A pending step will reach the new text as well, so the timer is never pushed back.
    if (!isEmpty() && !m_step.isActive())
        m_step.start(CaughtUpDelayMs);
}

void LogSearch::logDropped()
{
    // The stretch totals are fixed up lazily, by trimFront, before the next read or count.
    m_frontDropped = true;
    if (!isEmpty() && !m_step.isActive())
        m_step.start(CaughtUpDelayMs);
}

void LogSearch::logCleared()
{
    restartCount();
}

void LogSearch::restartCount()
{
    m_stretches.clear();
    // The first stretch is aligned to Stretch, so stretch i always covers positions
    // (m_firstStretch + i) * 4096 up to the next multiple.
    m_firstStretch = m_log.beginPosition() / Stretch;
    m_scanned = m_log.beginPosition();
    m_total = 0;
    m_frontDropped = false;
    m_step.stop();
    // Zero delay: counting begins on the next turn of the event loop.
    if (!isEmpty())
        m_step.start(0);
    Q_EMIT countChanged();
}

// The oldest text went: so do its hits. A stretch that lost only part of its text is
// counted again from the new beginning.
void LogSearch::trimFront()
{
    if (!m_frontDropped)
        return;
    m_frontDropped = false;
    const qint64 begin = m_log.beginPosition();
    // Drops each stretch that lies wholly before begin, with its hits: with begin 5000, stretch 0
    // (positions 0 to 4095) goes.
    while (!m_stretches.empty() && (m_firstStretch + 1) * Stretch <= begin) {
        m_total -= m_stretches.front();
        m_stretches.pop_front();
        ++m_firstStretch;
    }
    if (m_stretches.empty())
        m_firstStretch = begin / Stretch;
    if (m_scanned < begin)
        m_scanned = begin;
    // The first kept stretch lost part of its text, as stretch 1 does with begin 5000: its hits
    // from 5000 up to the stretch's end, or m_scanned, are recounted.
    if (!m_stretches.empty() && m_firstStretch * Stretch < begin) {
        qint32 kept = 0;
        const qint64 stretchEnd = std::min((m_firstStretch + 1) * Stretch, m_scanned);
        scan(begin, stretchEnd + length() - 1, [&](qint64 position) {
            if (position >= stretchEnd)
                return false;
            ++kept;
            return true;
        });
        // Adjusts the total by the difference, so m_total stays the sum of m_stretches.
        m_total += kept - m_stretches.front();
        m_stretches.front() = kept;
    }
}

void LogSearch::addHit(qint64 position)
{
    const qint64 stretch = position / Stretch;
    if (m_stretches.empty())
        m_firstStretch = stretch;
    // Fills with zeros the stretches between the last hit and this one, which had no hits.
    while (m_firstStretch + qint64(m_stretches.size()) <= stretch)
        m_stretches.push_back(0);
    ++m_stretches[size_t(stretch - m_firstStretch)];
    ++m_total;
}

void LogSearch::countOn(qint64 chars)
{
    const qint64 from = std::max(m_scanned, m_log.beginPosition());
    // Scans chars positions from m_scanned, plus n-1 more so that a hit starting near the end is
    // whole: with chars 4 MiB and n 5, `to` is 4 MiB + 4.
    const qint64 to = std::min(m_log.endPosition(), from + chars + length() - 1);
    if (to - from < length())
        return;
    scan(from, to, [this](qint64 position) {
        addHit(position);
        return true;
    });
    // Every position before this has now been tried as the start of a hit.
    m_scanned = to - length() + 1;
}

void LogSearch::countStep()
{
    if (isEmpty())
        return;
    trimFront();
    countOn(Slice);
    Q_EMIT countChanged();
    // Keeps stepping one slice per turn of the event loop until the count is complete.
    if (!counted())
        m_step.start(0);
}

#include "moc_logsearch.cpp"
