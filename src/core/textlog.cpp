#include "textlog.h"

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

// Dropping is spread over appends: a long line at the front goes a few pieces per append
// rather than all at once.
constexpr qsizetype ExtraDropsPerAppend = 8;

} // namespace

TextLog::TextLog(QObject *parent) : TextLog(Limits(), parent) {}

TextLog::TextLog(const Limits &limits, QObject *parent) : QObject(parent), m_limits(limits) {}

qsizetype TextLog::lineCount() const
{
    return m_endedLines + (lastLineOpen() ? 1 : 0);
}

void TextLog::appendLine(const QString &line)
{
    const qsizetype before = pieceCount();
    m_pendingCr = false;
    if (m_open)
        endPiece(true);
    startPiece(); // even for an empty line
    runOn(line);
    endPiece(true);
    dropOldest(before);
    Q_EMIT appended();
}

void TextLog::appendText(const QString &text)
{
    const qsizetype before = pieceCount();
    QStringView rest(text);
    if (m_pendingCr && rest.startsWith(u'\n'))
        rest = rest.mid(1);
    m_pendingCr = false;
    while (!rest.isEmpty()) {
        qsizetype lineBreak = indexOfLineBreak(rest);
        if (lineBreak < 0) {
            runOn(rest);
            break;
        }
        runOn(rest.left(lineBreak));
        endPiece(true);
        if (rest.at(lineBreak) == u'\r') {
            if (lineBreak + 1 == rest.size())
                m_pendingCr = true;
            else if (rest.at(lineBreak + 1) == u'\n')
                ++lineBreak;
        }
        rest = rest.mid(lineBreak + 1);
    }
    dropOldest(before);
    Q_EMIT appended();
}

void TextLog::clear()
{
    m_pieces.clear();
    m_open = false;
    m_pendingCr = false;
    m_endedLines = 0;
    m_chars = 0;
    Q_EMIT cleared();
}

QStringList TextLog::lines() const
{
    QStringList result;
    QString current;
    for (const Piece &piece : m_pieces) {
        current += piece.text;
        if (piece.endsLine) {
            result.append(current);
            current.clear();
        }
    }
    if (lastLineOpen())
        result.append(current);
    return result;
}

void TextLog::runOn(QStringView text)
{
    while (!text.isEmpty()) {
        if (!m_open)
            startPiece();
        Piece &last = m_pieces.back();
        const qsizetype room = PieceLength - last.text.size();
        // Prefer a new piece between two appends over a cut inside one.
        if (!last.text.isEmpty() && text.size() > room &&
            (text.size() <= PieceLength || room <= 0)) {
            endPiece(false);
            continue;
        }
        qsizetype take = qMin(room, text.size());
        if (take > 0 && take < text.size() && text.at(take - 1).isHighSurrogate())
            --take; // never part a surrogate pair
        if (take <= 0) {
            endPiece(false);
            continue;
        }
        const QStringView part = text.left(take);
        last.text += part;
        m_chars += take;
        text = text.mid(take);
    }
}

void TextLog::startPiece()
{
    m_pieces.push_back(Piece());
    m_open = true;
}

void TextLog::endPiece(bool endsLine)
{
    if (endsLine) {
        if (!m_open)
            startPiece(); // an empty line
        m_pieces.back().endsLine = true;
        ++m_endedLines;
    }
    m_open = false;
}

void TextLog::dropOldest(qsizetype piecesBefore)
{
    const qsizetype budget = qMax<qsizetype>(0, pieceCount() - piecesBefore) + ExtraDropsPerAppend;
    qsizetype dropped = 0;
    while (m_pieces.size() > 1 && dropped < budget &&
           (lineCount() > m_limits.maxLines || m_chars > m_limits.maxChars)) {
        const Piece &first = m_pieces.front();
        m_chars -= first.text.size();
        if (first.endsLine)
            --m_endedLines;
        m_pieces.pop_front();
        ++dropped;
    }
    if (dropped > 0)
        Q_EMIT frontDropped(dropped);
}
