/*
 * Runs the chase as a state machine in which Timer4 and Timer5 take turns starting "on" and "off"
 * passes. The step timer paces the eight steps of each pass, and every tick goes through m_ticks'
 * error guard. m_passing and m_after describe the pass in progress and decide, in endPass, whether
 * it hands over to the other timer, stops quietly or ends the run. m_offPasses counts completed
 * "off" passes against m_cycles, and m_dark lets finish() skip its "off" pass when nothing is lit.
 */
#include "chaserunner.h"

#include "commandsends.h"
#include "intervaltimer.h"
#include "scriptrecorder.h"
#include "session.h"

namespace {

constexpr int ChannelsPerPass = 8;

} // namespace

ChaseRunner::ChaseRunner(Session &session, QObject *parent)
    : QObject(parent), m_session(session), m_timer4(new IntervalTimer(StartIntervalMs, this)),
      m_timer5(new IntervalTimer(StartIntervalMs, this)),
      m_stepTimer(new IntervalTimer(CommandSends::ChaseStepPauseMs, this)), m_ticks(session)
{
    m_timer4->setObjectName(QStringLiteral("Timer4"));
    m_timer5->setObjectName(QStringLiteral("Timer5"));
    m_stepTimer->setObjectName(QStringLiteral("ChaseStep"));
    m_ticks.connect(m_timer4, this, [this] { Timer4Timer(); });
    m_ticks.connect(m_timer5, this, [this] { Timer5Timer(); });
    m_ticks.connect(m_stepTimer, this, [this] { stepTimeout(); });
}

void ChaseRunner::setInterval(int ms)
{
    m_timer4->setInterval(ms);
    m_timer5->setInterval(ms);
}

int ChaseRunner::interval() const
{
    return m_timer4->interval();
}

void ChaseRunner::start(int cycles)
{
    if (!isRunning())
        m_session.recorder().chaseStarted(interval());
    // Any negative count becomes Unlimited; with cycles 2 the run goes on, off, on, off, then
    // ended().
    m_cycles = cycles < 0 ? Unlimited : cycles;
    m_offPasses = 0;
    // A pass already under way, finish()'s included, hands over again instead of stopping or
    // ending the run.
    if (m_passing)
        m_after = AfterPass::HandOver;
    m_timer4->setEnabled(true);
}

void ChaseRunner::stop()
{
    m_timer4->setEnabled(false);
    m_timer5->setEnabled(false);
    // A pass started by finish() keeps End, so ended() still comes once that pass completes.
    if (m_passing && m_after == AfterPass::HandOver)
        m_after = AfterPass::Nothing;
    // A pass that is still running records the stop itself when it ends in endPass.
    if (!m_passing)
        m_session.recorder().sequenceStopped();
}

void ChaseRunner::halt()
{
    m_timer4->setEnabled(false);
    m_timer5->setEnabled(false);
    abandonPass();
    m_session.recorder().sequenceStopped();
}

void ChaseRunner::finish()
{
    // Returning here stops a second call from abandoning finish()'s own pass and starting it over.
    if (m_passing && m_after == AfterPass::End)
        return;
    halt();
    if (m_dark) {
        Q_EMIT ended();
        return;
    }
    startPass(false, AfterPass::End);
}

bool ChaseRunner::isRunning() const
{
    return m_timer4->isEnabled() || m_timer5->isEnabled() || m_passing;
}

void ChaseRunner::Timer4Timer()
{
    // The timer that started a pass stays enabled until the pass hands over, as it did while
    // the window's pass blocked; its ticks meanwhile are not passes of their own.
    if (m_passing)
        return;
    if (cyclesDone()) {
        end();
        return;
    }
    startPass(true, AfterPass::HandOver);
}

void ChaseRunner::Timer5Timer()
{
    if (m_passing)
        return;
    startPass(false, AfterPass::HandOver);
}

void ChaseRunner::stepTimeout()
{
    if (!m_passing)
        return;
    // Channels 1 to 8 each get one step; the tick that finds channel 9 ends the pass.
    if (m_nextChannel <= ChannelsPerPass)
        sendStep();
    else
        endPass();
}

void ChaseRunner::startPass(bool on, AfterPass after)
{
    m_passing = true;
    m_passOn = on;
    m_nextChannel = 1;
    m_after = after;
    Q_EMIT passStarted(on);
    sendStep();
    // The steps that follow keep to the pass's start, whatever each send takes.
    m_stepTimer->setEnabled(true);
}

void ChaseRunner::sendStep()
{
    // The channel advances before the send, so a failed step is not retried within the pass.
    const int channel = m_nextChannel++;
    if (m_passOn)
        m_dark = false; // lit even if the send fails part of the way
    try {
        CommandSends::send(m_session.sender(), CommandSends::chaseStep(channel, m_passOn));
    } catch (...) {
        // The pass ends at the failed step. The timer that started it is still enabled and
        // starts the pass afresh at its next tick, as the window's pass did.
        const bool wasEnding = m_after == AfterPass::End;
        abandonPass();
        if (wasEnding)
            Q_EMIT ended();
        throw;
    }
    if (!m_passOn && channel == ChannelsPerPass)
        m_dark = true;
}

void ChaseRunner::endPass()
{
    m_stepTimer->setEnabled(false);
    m_passing = false;
    // Only "off" passes are counted, so one cycle is an "on" pass followed by an "off" pass.
    if (!m_passOn)
        ++m_offPasses;
    switch (m_after) {
    case AfterPass::Nothing:
        m_session.recorder().sequenceStopped();
        break;
    case AfterPass::End:
        m_session.recorder().sequenceStopped();
        Q_EMIT ended();
        break;
    case AfterPass::HandOver:
        // The cycle check runs only after an "off" pass, so a run that runs out ends after its
        // channels were switched off.
        if (!m_passOn && cyclesDone()) {
            end();
        } else if (m_passOn) {
            m_timer5->setEnabled(true);
            m_timer4->setEnabled(false);
        } else {
            m_timer4->setEnabled(true);
            m_timer5->setEnabled(false);
        }
        break;
    }
}

void ChaseRunner::abandonPass()
{
    m_stepTimer->setEnabled(false);
    m_passing = false;
}

bool ChaseRunner::cyclesDone() const
{
    // Unlimited is never done; cycles 0 is done at once, so Timer4's first tick ends the run with
    // nothing sent.
    return m_cycles != Unlimited && m_offPasses >= m_cycles;
}

void ChaseRunner::end()
{
    m_timer4->setEnabled(false);
    m_timer5->setEnabled(false);
    m_session.recorder().sequenceStopped();
    Q_EMIT ended();
}

#include "moc_chaserunner.cpp"
