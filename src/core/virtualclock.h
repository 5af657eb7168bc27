#pragma once

#include <QObject>
#include <QTimer>
#include <QVector>

class IntervalTimer;

// Time for the program's timers that moves only when one of them is due. While a clock is
// installed, every IntervalTimer runs on it instead of the system's clock: whenever the event
// loop has nothing else to do, the timer due first fires at once and the clock moves on to
// its time. kseries-cli's dry run goes through a test sequence's whole timeline this way in
// no time, printing the waits it would have made; tests use it as a clock they control.
class VirtualClock : public QObject
{
    Q_OBJECT
public:
    // Installs itself; one at a time.
    explicit VirtualClock(QObject *parent = nullptr);
    ~VirtualClock() override;

    static VirtualClock *installed();

    // Milliseconds since the clock was made.
    qint64 now() const { return m_now; }

    void schedule(IntervalTimer *timer, qint64 due);
    void cancel(const IntervalTimer *timer);
    // When the timer is due; -1 when it is not scheduled.
    qint64 dueOf(const IntervalTimer *timer) const;

Q_SIGNALS:
    // The clock moved on by this much, just before the timer due then fires.
    void advanced(qint64 milliseconds);

private:
    void fireNext();

    struct Entry
    {
        qint64 due;
        quint64 order; // timers due together fire in the order they were scheduled
        IntervalTimer *timer;
    };
    QVector<Entry> m_entries;
    qint64 m_now = 0;
    quint64 m_nextOrder = 0;
    QTimer m_idle;
};
