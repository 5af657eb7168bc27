/*
 * Ticks come from a QTimer, or, while a VirtualClock is installed, from that clock, which is asked
 * to schedule this timer and whose ticks arrive through fireFromClock(). Every change of state
 * goes through restart(), which picks between the two each time.
 */
#include "intervaltimer.h"

#include "virtualclock.h"

IntervalTimer::IntervalTimer(int intervalMs, QObject *parent)
    : QObject(parent), m_interval(intervalMs)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &IntervalTimer::timeout);
}

IntervalTimer::~IntervalTimer()
{
    if (VirtualClock *clock = VirtualClock::installed())
        clock->cancel(this);
}

int IntervalTimer::remainingTime() const
{
    if (const VirtualClock *clock = VirtualClock::installed()) {
        const qint64 due = clock->dueOf(this);
        // A negative due time means nothing is scheduled; a due time of 1500 at now 1200 gives
        // 300.
        return due < 0 ? -1 : int(due - clock->now());
    }
    return m_timer.remainingTime();
}

void IntervalTimer::fireFromClock()
{
    // Scheduling before the signal lets a handler that disables the timer or changes its interval
    // replace the tick just set.
    restart();
    Q_EMIT timeout();
}

void IntervalTimer::setEnabled(bool enabled)
{
    if (enabled == m_enabled)
        return;
    m_enabled = enabled;
    restart();
}

void IntervalTimer::setInterval(int milliseconds)
{
    if (milliseconds == m_interval)
        return;
    m_interval = milliseconds;
    restart();
}

void IntervalTimer::restart()
{
    if (VirtualClock *clock = VirtualClock::installed()) {
        if (m_enabled && m_interval > 0)
            clock->schedule(this, clock->now() + m_interval);
        else
            clock->cancel(this);
        return;
    }
    m_timer.stop();
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
}

#include "moc_intervaltimer.cpp"
