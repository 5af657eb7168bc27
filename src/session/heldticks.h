#pragma once

#include "intervaltimer.h"
#include "session.h"

#include <QScopedValueRollback>

// Runs the timer ticks of one test sequence, each inside the error guard, one at a time.
// A box that a tick opens ("Not Connected!!", or the error box of a failed send) runs its own
// event loop, in which the sequence's other timer can fire: Qt never runs a timer's tick
// inside its own, but both timers of a sequence run when it is started again while its
// second step is due. A tick that arrives while an earlier one is still open (its box
// included) is dropped, so boxes never stack; the open tick hands over to the next timer
// once its box is closed, as it would have anyway.
class HeldTicks
{
public:
    explicit HeldTicks(Session &session) : m_session(session) {}

    template <typename Tick> void connect(IntervalTimer *timer, QObject *context, Tick tick)
    {
        QObject::connect(timer, &IntervalTimer::timeout, context, [this, tick] {
            if (m_open)
                return;
            const QScopedValueRollback<bool> open(m_open, true);
            // The guard runs inside the hold, so that its error box holds the ticks too.
            m_session.runHandler(tick);
        });
    }

private:
    Session &m_session;
    bool m_open = false;
};
