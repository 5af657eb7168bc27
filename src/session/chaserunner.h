#pragma once

#include "heldticks.h"

#include <QObject>

class IntervalTimer;
class Session;

// The chase test, without a window: channels 1 to 8 switched on one after the other, then off
// one after the other, over and over. Timer4 starts the "on" pass, Timer5 the "off" pass. A
// pass is eight steps, channel 1 to 8, each followed by CommandSends::ChaseStepPauseMs: step k
// goes out 30 * (k - 1) ms after the pass starts, and 30 ms after step 8 the pass hands over
// to the other timer. The steps are paced by a timer, so the event loop runs during a pass.
// The window's "time set", "start" and "stop" and kseries-cli drive the same runner.
class ChaseRunner : public QObject
{
    Q_OBJECT
public:
    static constexpr int StartIntervalMs = 30;
    static constexpr int Unlimited = -1;

    explicit ChaseRunner(Session &session, QObject *parent = nullptr);

    void setInterval(int ms); // Timer4 and Timer5
    int interval() const;

    // Timer4 enabled (which changes nothing while it runs). After `cycles` on and off passes
    // the chase ends by itself with ended(); Unlimited (any negative count) runs until stopped,
    // and 0 ends at Timer4's first tick with nothing sent. Called during finish()'s "off"
    // pass, it takes the chase back: the pass hands over to Timer4 and ended() does not come.
    void start(int cycles = Unlimited);
    // Both timers off. A pass in progress runs to its end, as the window's blocking pass did,
    // but hands over to nothing; the channels keep what the last step left.
    void stop();
    // Everything off at once, a pass in progress abandoned; nothing more is sent.
    void halt();
    // Ends as a run that runs out ends: timers off, a pass in progress abandoned, then one
    // full "off" pass unless the channels are dark already (nothing lit since the last full
    // "off" pass, or nothing sent yet), then ended(). Its first step goes out inside the call
    // and throws AppError when it fails; ended() still comes first. Called again while its
    // own "off" pass runs, it changes nothing.
    void finish();

    bool isRunning() const; // a timer enabled or a pass in progress

Q_SIGNALS:
    void passStarted(bool on);
    // The run is over, by running out or by finish(): its last "off" pass went out, or a step
    // of it failed (the failure reported as any other).
    void ended();

private:
    enum class AfterPass
    {
        HandOver, // to the other timer, or the end once the cycles are done
        Nothing,  // stopped meanwhile
        End,      // finish()'s pass
    };

    void Timer4Timer(); // chase on
    void Timer5Timer(); // chase off
    void stepTimeout();
    void startPass(bool on, AfterPass after);
    void sendStep();
    void endPass();
    void abandonPass();
    bool cyclesDone() const;
    void end();

    Session &m_session;
    IntervalTimer *m_timer4;
    IntervalTimer *m_timer5;
    IntervalTimer *m_stepTimer; // paces the steps of a pass, 30 ms apart
    HeldTicks m_ticks;

    int m_cycles = Unlimited;
    int m_offPasses = 0; // "off" passes completed since start()
    // Nothing lit since step 8 of the last "off" pass, or nothing sent yet.
    bool m_dark = true;

    // The pass in progress.
    bool m_passing = false;
    bool m_passOn = false;
    int m_nextChannel = 1;
    AfterPass m_after = AfterPass::HandOver;
};
