#pragma once

#include <QChar>
#include <QStringView>
#include <QtGlobal>

// Breaks a box's lines into rows as wide as the box, greedily: a row takes characters while
// they fit. With blanks as break points, blanks never wrap: they hang at the end of a row, and
// the character after them is where the row may break. A quoted run of hex digits (a
// datagram's bytes) that must break breaks between two bytes. Positions are the box's own;
// text is fed in pieces as it comes, the open row carried over from one piece to the next.
class RowBreaker
{
public:
    enum class Breaks
    {
        AtBlanks,
        BetweenCharacters // received text, which is not words
    };

    void setBreaks(Breaks breaks) { m_breaks = breaks; }
    Breaks breaks() const { return m_breaks; }
    void setWidth(qreal width) { m_width = width; }

    // A line begins at `at`: its first row, and no quoted run goes on from the line before.
    void startLine(qint64 at)
    {
        startRow(at);
        m_hexFrom = -1;
    }

    // The characters of `text` from position `from` on; `advance(c)` is a character's width,
    // `rowStarted(at)` is told of each row the text starts.
    template <typename Advance, typename RowStarted>
    void take(qint64 from, QStringView text, const Advance &advance, const RowStarted &rowStarted)
    {
        const bool atBlanks = m_breaks == Breaks::AtBlanks;
        const auto newRow = [&](qint64 at) {
            startRow(at);
            rowStarted(at);
        };
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text[i].unicode();
            const qint64 at = from + i;
            const qreal width = advance(c);
            const bool hexDigit = (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F');
            if (atBlanks && c == u'"')
                m_hexFrom = at + 1;
            else if (!hexDigit)
                m_hexFrom = -1;
            if (atBlanks && c == u' ') {
                m_rowWidth += width;
                m_afterBlank = true;
                continue;
            }
            if (m_afterBlank) {
                m_breakAt = at;
                m_breakWidth = m_rowWidth;
                m_afterBlank = false;
            }
            if (m_rowWidth + width > m_width && at > m_rowStart && !QChar::isLowSurrogate(c)) {
                if (m_breakAt > m_rowStart) {
                    const qreal carried = m_rowWidth - m_breakWidth;
                    newRow(m_breakAt);
                    m_rowWidth = carried;
                }
                if (m_rowWidth + width > m_width && at > m_rowStart) {
                    // A word wider than the row, or no blank to break at.
                    if (m_hexFrom >= 0 && (at - m_hexFrom) % 2 == 1 && at - 1 > m_rowStart) {
                        newRow(at - 1); // the byte's first digit goes along
                        m_rowWidth = m_lastWidth;
                    } else {
                        newRow(at);
                    }
                }
            }
            m_rowWidth += width;
            m_lastWidth = width;
        }
    }

private:
    void startRow(qint64 at)
    {
        m_rowStart = at;
        m_rowWidth = 0;
        m_breakAt = -1;
        m_afterBlank = false;
    }

    Breaks m_breaks = Breaks::AtBlanks;
    qreal m_width = 1;
    // The open row: where it starts, its width so far, where it may break (after a blank) and
    // its width up to there.
    qint64 m_rowStart = 0;
    qreal m_rowWidth = 0;
    qint64 m_breakAt = -1;
    qreal m_breakWidth = 0;
    bool m_afterBlank = false;
    qint64 m_hexFrom = -1; // where a quoted run of hex digits began, while it goes on
    qreal m_lastWidth = 0; // of the last character taken
};
