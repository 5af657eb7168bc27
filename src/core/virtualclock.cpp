/*
 * Keeps pending timer entries and a time that moves only when one fires. schedule() replaces any
 * earlier entry of the same timer and starts a zero-interval single-shot timer; when the event
 * loop runs it, fireNext() takes the entry due first (ties go to the one scheduled first), moves
 * the clock to its time and fires its timer, then restarts the zero timer while entries remain. A
 * file-level pointer holds the one installed clock.
 */
#include "virtualclock.h"

#include "intervaltimer.h"

#include <algorithm>

namespace {
VirtualClock *current = nullptr;
}

VirtualClock::VirtualClock(QObject *parent) : QObject(parent)
{
    Q_ASSERT(!current);
    current = this;
    // A zero timer runs once the events already waiting have run: the clock moves only when
    // nothing else is to be done.
    m_idle.setSingleShot(true);
    m_idle.setInterval(0);
    connect(&m_idle, &QTimer::timeout, this, &VirtualClock::fireNext);
}

VirtualClock::~VirtualClock()
{
    current = nullptr;
}

VirtualClock *VirtualClock::installed()
{
    return current;
}

void VirtualClock::schedule(IntervalTimer *timer, qint64 due)
{
    // Cancelling first keeps at most one entry a timer, so rescheduling moves it rather than
    // adding a second firing.
    cancel(timer);
    m_entries.append({due, m_nextOrder++, timer});
    if (!m_idle.isActive())
        m_idle.start();
}

void VirtualClock::cancel(const IntervalTimer *timer)
{
    m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                   [timer](const Entry &entry) { return entry.timer == timer; }),
                    m_entries.end());
}

qint64 VirtualClock::dueOf(const IntervalTimer *timer) const
{
    for (const Entry &entry : m_entries) {
        if (entry.timer == timer)
            return entry.due;
    }
    return -1;
}

void VirtualClock::fireNext()
{
    if (m_entries.isEmpty())
        return;
    const auto first =
        std::min_element(m_entries.begin(), m_entries.end(), [](const Entry &a, const Entry &b) {
            return a.due != b.due ? a.due < b.due : a.order < b.order;
        });
    const Entry entry = *first;
    m_entries.erase(first);
    // An entry due at or before the present fires without moving the clock back and without
    // emitting advanced().
    if (entry.due > m_now) {
        const qint64 step = entry.due - m_now;
        m_now = entry.due;
        Q_EMIT advanced(step);
    }
    entry.timer->fireFromClock();
    if (!m_entries.isEmpty() && !m_idle.isActive())
        m_idle.start();
}

#include "moc_virtualclock.cpp"
