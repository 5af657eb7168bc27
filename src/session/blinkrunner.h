#pragma once

#include "framesender.h"
#include "heldticks.h"

#include <QObject>

class IntervalTimer;
class Session;

// The blink test's timeline, without a window: channels 1 and 3, then channels 2 and 4, lit
// in turn at full level, `repeat` times, each group held for its own time. Timer2 waits for
// step A (and the end), Timer3 for step B; RemainCount counts the cycles still to run. The
// window's "Start", "Stop" and "SET" buttons and kseries-cli drive the same runner.
class BlinkRunner : public QObject
{
    Q_OBJECT
public:
    static constexpr int StartIntervalMs = 1000;

    explicit BlinkRunner(Session &session, QObject *parent = nullptr);

    void setGroup1Hold(int ms); // Timer3's interval
    void setGroup2Hold(int ms); // Timer2's interval
    int group1Hold() const;
    int group2Hold() const;

    // RemainCount becomes `repeat` and Timer2 is enabled; enabling it while it runs changes
    // nothing, so a second start leaves the interval under way alone.
    void start(int repeat);
    // Both timers off, then the blink stop set on the serial port, which throws AppError when
    // the port is closed. RemainCount stays.
    void stop();
    // Both timers off; nothing is sent.
    void halt();
    // Ends as a run that runs out ends: RemainCount 0, both timers off, the blink end set,
    // remainCountShown(0) and ended(). A failed send throws, after ended().
    void finish();

    int remainCount() const { return m_remainCount; }
    bool isRunning() const; // a timer is enabled

Q_SIGNALS:
    // RemainCount as it stands after step A or the end, where the window shows it.
    void remainCountShown(int count);
    // The run is over, by running out or by finish(): the blink end set went out, or failed
    // to go (the failure reported as any other).
    void ended();

private:
    void Timer2Timer(); // step A, or the end once no cycle is left
    void Timer3Timer(); // step B
    void end();
    void send(const FrameGroup &set);

    Session &m_session;
    IntervalTimer *m_timer2;
    IntervalTimer *m_timer3;
    HeldTicks m_ticks;
    int m_remainCount = 0;
};
