#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>

// An append-only log of text lines, kept apart from any view of it.
//
// The text is held in pieces of bounded length: a line is one piece, or several when it
// keeps running on (received bytes without line breaks). Appending, and dropping the oldest
// text once the log is full, touch only the ends, so they cost the same however much the log
// holds; and a view can lay out each piece on its own instead of one ever-growing line.
class TextLog : public QObject
{
    Q_OBJECT
public:
    // Once the log holds more than either, the oldest pieces are dropped.
    struct Limits
    {
        qsizetype maxLines = 1 << 20; // a little over a million
        qsizetype maxChars = qsizetype(64) * 1024 * 1024;
    };
    // Run-on text goes to a fresh piece once the last one would grow past this.
    static constexpr qsizetype PieceLength = 512;

    struct Piece
    {
        QString text;
        bool endsLine = false; // a line break follows; otherwise the line goes on in the next piece
    };

    explicit TextLog(QObject *parent = nullptr);
    explicit TextLog(const Limits &limits, QObject *parent = nullptr);

    // A line of its own: an open last line is closed first. The text is kept as given
    // (the TX log's separator line is a single line feed).
    void appendLine(const QString &line);
    // Text that runs on at the end; CR LF, CR or LF in it start new lines, also when a
    // CR LF is split across two calls.
    void appendText(const QString &text);
    void clear();

    Limits limits() const { return m_limits; }
    qsizetype lineCount() const;
    qsizetype charCount() const { return m_chars; }
    bool lastLineOpen() const { return !m_pieces.empty() && !m_pieces.back().endsLine; }

    qsizetype pieceCount() const { return qsizetype(m_pieces.size()); }
    const Piece &piece(qsizetype index) const { return m_pieces.at(size_t(index)); }

    // Whole lines, joined from their pieces: for reading and copying, not for every append.
    QStringList lines() const;

Q_SIGNALS:
    // One append is complete, with any drop it caused.
    void appended();
    // The oldest pieces were dropped (before the appended() of the append that caused it).
    void frontDropped(qsizetype pieces);
    void cleared();

private:
    void runOn(QStringView text);
    void startPiece();
    void endPiece(bool endsLine);
    void dropOldest(qsizetype piecesBefore);

    Limits m_limits;
    std::deque<Piece> m_pieces;
    bool m_open = false;      // the last piece takes more text
    bool m_pendingCr = false; // a CR ended the last text; an LF next belongs to it
    qsizetype m_endedLines = 0;
    qsizetype m_chars = 0;
};
