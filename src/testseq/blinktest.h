#pragma once

#include "framesender.h"
#include "heldticks.h"
#include "testcontrols.h"

#include <QObject>

// The blink test: channels 1 and 3, then channels 2 and 4, lit in turn at full level,
// "repeat count" times, each group held for its own time. Timer2 waits for step A (and the
// end), Timer3 for step B; RemainCount counts the cycles still to run.
class BlinkTest : public QObject
{
    Q_OBJECT
public:
    static constexpr int StartIntervalMs = 1000;

    BlinkTest(Session &session, const TestControls &controls, QObject *parent = nullptr);

    // The cycles still to run; "Start" sets it from the repeat box.
    int remainCount() const { return m_remainCount; }

private:
    void Button24Click(); // Start
    void Button27Click(); // Stop
    void Button25Click(); // SET of group 2: Timer2
    void Button26Click(); // SET of group 1: Timer3
    void Timer2Timer();   // step A, or the end once no cycle is left
    void Timer3Timer();   // step B

    void send(const FrameGroup &group);
    void showRemainCount();

    Session &m_session;
    TestControls m_controls;
    IntervalTimer *m_timer2;
    IntervalTimer *m_timer3;
    HeldTicks m_ticks;
    int m_remainCount = 0;
};
