#pragma once

#include <QObject>
#include <QTimer>

// A timer that behaves like the windows' timers, unlike a bare QTimer:
// - enabling an enabled timer changes nothing (QTimer::start() would restart it);
// - a changed interval takes effect at once: an enabled timer starts a fresh interval;
//   setting the interval it already has changes nothing;
// - an interval of 0 or less never fires (QTimer would fire continuously), while the
//   timer stays enabled and runs as soon as it gets a positive interval.
// Ticks arrive on the thread of the timer, once per interval, while enabled.
class IntervalTimer : public QObject
{
    Q_OBJECT
public:
    explicit IntervalTimer(int intervalMs, QObject *parent = nullptr);
    ~IntervalTimer() override;

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);

    int interval() const { return m_interval; }
    void setInterval(int milliseconds);

    // Time to the next tick in ms; -1 when no tick is due (disabled, or an interval of 0).
    int remainingTime() const;

    // A tick from the installed VirtualClock: the next one is scheduled, then timeout().
    void fireFromClock();

Q_SIGNALS:
    void timeout();

private:
    void restart();

    QTimer m_timer;
    int m_interval;
    bool m_enabled = false;
};
