#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <array>
#include <deque>
#include <vector>

class TextLog;

// Finds a text in a TextLog: the next or previous hit from a position, the hits in a
// stretch (what is on screen), and how many there are in all.
//
// It reads the log where it is kept, a block at a time, one byte a character; with
// match case off, Latin-1 letters match either case. A hit lies within one line (the text
// to find holds no line break). The count is kept up to date as text arrives and the
// oldest is dropped, for the price of scanning each new character once: hits are counted
// per stretch of 4096 positions, so what the log drops costs a rescan of one stretch at
// most. A new query is counted a few megabytes at a time, between other events.
class LogSearch : public QObject
{
    Q_OBJECT
public:
    explicit LogSearch(const TextLog &log, QObject *parent = nullptr);
    ~LogSearch() override;

    void setQuery(const QString &text, Qt::CaseSensitivity sensitivity);
    QString text() const { return m_text; }
    Qt::CaseSensitivity caseSensitivity() const { return m_sensitivity; }
    bool isEmpty() const { return m_text.isEmpty(); }
    qsizetype length() const { return m_text.size(); }

    // The first hit at or after `from`, going on from the top past the end; -1 if none.
    qint64 findNext(qint64 from) const;
    // The last hit before `before`, going on from the end past the top; -1 if none.
    qint64 findPrevious(qint64 before) const;
    // Hits that start in [from, to), in order; at most `most`.
    std::vector<qint64> hitsIn(qint64 from, qint64 to, qsizetype most = 4096) const;

    // Hits in the whole log, as counted so far; complete once counted() says so.
    qint64 hitCount()
    {
        trimFront();
        return m_total;
    }
    bool counted() const;
    // Hits that start before `position`, once counted that far: the number of the hit
    // there, counting from 0.
    qint64 hitsBefore(qint64 position);
    // Counts on synchronously until done (tests, benchmarks); the event loop does it in
    // pieces otherwise.
    void countAll();

Q_SIGNALS:
    // hitCount() or counted() changed.
    void countChanged();

private:
    // The text to find, as the log keeps it, and how to match a byte of the log.
    struct Needle
    {
        QByteArray bytes;              // '?' for a character beyond Latin-1
        std::array<uchar, 256> fold{}; // a byte as matched: itself, or its lower case
        std::array<qsizetype, 256> skip{}; // by the byte of the log, as it is
        QByteArray either; // one character without match case: every byte that matches it
        bool plain = true; // every byte matches only itself: memmem does
        bool verify = false; // a hit of the bytes must be checked against the text
    };

    // Calls onHit(position) for every hit lying wholly in [from, to), in order, until it
    // returns false.
    template <typename OnHit> void scan(qint64 from, qint64 to, OnHit onHit) const;
    bool matchesText(qint64 position) const;
    qint64 findForward(qint64 from, qint64 to) const;
    qint64 findBackward(qint64 from, qint64 to) const;

    void logAppended();
    void logDropped();
    void logCleared();
    void restartCount();
    void trimFront();
    void countOn(qint64 chars);
    void countStep();
    void addHit(qint64 position);

    const TextLog &m_log;
    QString m_text;
    Qt::CaseSensitivity m_sensitivity = Qt::CaseInsensitive;
    Needle m_needle;

    // Hits per stretch of positions, from stretch m_firstStretch on; hits that start before
    // m_scanned are counted.
    std::deque<qint32> m_stretches;
    qint64 m_firstStretch = 0;
    qint64 m_scanned = 0;
    qint64 m_total = 0;
    bool m_frontDropped = false;
    QTimer m_step;
};
