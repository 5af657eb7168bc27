#pragma once

#include "heldticks.h"
#include "testcontrols.h"

#include <QObject>

// The chase test: channels 1 to 8 switched on one after the other, then off one after the
// other, over and over until "stop". Timer4 runs the "on" pass, Timer5 the "off" pass; each
// step is followed by a pause, during which the window does not respond.
class ChaseTest : public QObject
{
    Q_OBJECT
public:
    static constexpr int StartIntervalMs = 30;

    ChaseTest(Session &session, const TestControls &controls, QObject *parent = nullptr);

private:
    void Button29Click(); // time set
    void Button28Click(); // start
    void Button30Click(); // stop
    void Timer4Timer();   // chase on
    void Timer5Timer();   // chase off

    void runPass(bool on);

    Session &m_session;
    TestControls m_controls;
    IntervalTimer *m_timer4;
    IntervalTimer *m_timer5;
    HeldTicks m_ticks;
};
