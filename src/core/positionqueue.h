#pragma once

#include <QtGlobal>
#include <algorithm>
#include <deque>

// An ascending run of text positions that grows at the back and shrinks at the front, four
// bytes apiece: each is kept as an offset from a base. What a log keeps spans far less than
// 4 GiB, so the base only has to catch up with the front now and then.
class PositionQueue
{
public:
    qsizetype size() const { return qsizetype(m_offsets.size()); }
    bool empty() const { return m_offsets.empty(); }
    qint64 at(qsizetype index) const { return m_base + m_offsets[size_t(index)]; }
    qint64 front() const { return m_base + m_offsets.front(); }
    qint64 back() const { return m_base + m_offsets.back(); }

    void push_back(qint64 position)
    {
        if (m_offsets.empty())
            m_base = position;
        else if (position - m_base > MaxOffset)
            rebase();
        Q_ASSERT(position - m_base <= MaxOffset);
        m_offsets.push_back(quint32(position - m_base));
    }
    void pop_front() { m_offsets.pop_front(); }
    void pop_back() { m_offsets.pop_back(); }
    // Moves the first position on, never past the second.
    void setFront(qint64 position) { m_offsets.front() = quint32(position - m_base); }
    void clear()
    {
        m_offsets.clear();
        m_base = 0;
    }

    // The index of the first position after `position` (size() if none).
    qsizetype upperBound(qint64 position) const
    {
        if (position < m_base)
            return 0;
        if (position - m_base > MaxOffset)
            return size();
        const auto it =
            std::upper_bound(m_offsets.begin(), m_offsets.end(), quint32(position - m_base));
        return qsizetype(it - m_offsets.begin());
    }

private:
    static constexpr qint64 MaxOffset = 0xFFFF'FFFF;

    void rebase()
    {
        if (m_offsets.empty())
            return;
        const quint32 shift = m_offsets.front();
        for (quint32 &offset : m_offsets)
            offset -= shift;
        m_base += shift;
    }

    std::deque<quint32> m_offsets;
    qint64 m_base = 0;
};
