#include "blinkrunner.h"

#include "commandsends.h"
#include "intervaltimer.h"
#include "scriptrecorder.h"
#include "session.h"
#include "testframes.h"

BlinkRunner::BlinkRunner(Session &session, QObject *parent)
    : QObject(parent), m_session(session), m_timer2(new IntervalTimer(StartIntervalMs, this)),
      m_timer3(new IntervalTimer(StartIntervalMs, this)), m_ticks(session)
{
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    m_ticks.connect(m_timer2, this, [this] { Timer2Timer(); });
    m_ticks.connect(m_timer3, this, [this] { Timer3Timer(); });
}

void BlinkRunner::setGroup1Hold(int ms)
{
    m_timer3->setInterval(ms);
}

void BlinkRunner::setGroup2Hold(int ms)
{
    m_timer2->setInterval(ms);
}

int BlinkRunner::group1Hold() const
{
    return m_timer3->interval();
}

int BlinkRunner::group2Hold() const
{
    return m_timer2->interval();
}

void BlinkRunner::start(int repeat)
{
    if (!isRunning())
        m_session.recorder().blinkStarted(group1Hold(), group2Hold(), repeat);
    m_remainCount = repeat;
    m_timer2->setEnabled(true);
}

void BlinkRunner::stop()
{
    halt();
    // Serial only, whatever the link mode, and without asking first whether the port is
    // open: a closed port ends this with the port's own error.
    CommandSends::send(m_session.sender(), CommandSends::blinkStop());
}

void BlinkRunner::halt()
{
    m_timer2->setEnabled(false);
    m_timer3->setEnabled(false);
    m_session.recorder().sequenceStopped();
}

void BlinkRunner::finish()
{
    m_remainCount = 0;
    end();
}

bool BlinkRunner::isRunning() const
{
    return m_timer2->isEnabled() || m_timer3->isEnabled();
}

void BlinkRunner::Timer2Timer()
{
    if (m_remainCount < 1) {
        end();
        return;
    }
    // A failed send leaves the timers as they are: the step comes again one hold later.
    send(TestFrames::blinkStepA());
    m_timer3->setEnabled(true);
    m_timer2->setEnabled(false);
    Q_EMIT remainCountShown(m_remainCount);
}

void BlinkRunner::Timer3Timer()
{
    if (m_remainCount < 1)
        return;
    send(TestFrames::blinkStepB());
    m_timer2->setEnabled(true);
    m_timer3->setEnabled(false);
    --m_remainCount;
}

void BlinkRunner::end()
{
    halt();
    try {
        send(TestFrames::blinkEnd());
    } catch (...) {
        // Nothing more will come: whoever waits for the end must not wait for ever.
        Q_EMIT ended();
        throw;
    }
    Q_EMIT remainCountShown(m_remainCount);
    Q_EMIT ended();
}

void BlinkRunner::send(const FrameGroup &set)
{
    CommandSends::send(m_session.sender(), CommandSends::blinkSet(set));
}

#include "moc_blinkrunner.cpp"
