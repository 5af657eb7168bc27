/*
 * Adapts the blink and chase runners, a timed pause and a listen period to the CommandJob
 * interface, so each one ends by emitting ended(). Blink and chase jobs create their runner as a
 * child, hand it their settings in start() and forward its ended signal. interrupt() asks the
 * runner to finish as running out would, and halt() passes on to the runner's halt(). progress()
 * reports how far a job came, with a note when a stop signal cut it short.
 */
#include "sequencejobs.h"

#include "blinkrunner.h"
#include "chaserunner.h"
#include "clioutput.h"

#include <QJsonObject>

BlinkJob::BlinkJob(Session &session, int hold1, int hold2, int repeat)
    : m_runner(new BlinkRunner(session, this)), m_hold1(hold1), m_hold2(hold2), m_repeat(repeat)
{
    connect(m_runner, &BlinkRunner::ended, this, &CommandJob::ended);
}

BlinkJob::~BlinkJob() = default;

void BlinkJob::start()
{
    m_runner->setGroup1Hold(m_hold1);
    m_runner->setGroup2Hold(m_hold2);
    m_runner->start(m_repeat);
}

bool BlinkJob::isRunning() const
{
    return m_runner->isRunning();
}

void BlinkJob::interrupt()
{
    // Only a running blink records its count, so a signal after the end leaves m_cyclesAtStop at
    // -1.
    if (!m_runner->isRunning())
        return;
    // finish() counts the run out; how far it got is what the user asks about.
    m_cyclesAtStop = m_repeat - m_runner->remainCount();
    m_runner->finish();
}

void BlinkJob::halt()
{
    m_runner->halt();
}

QString BlinkJob::progress() const
{
    // m_cyclesAtStop stays -1 unless interrupted, so a blink that ran out reads the live count.
    // For example, repeat 5 with 2 remaining at the stop gives "3 of 5 cycles run; the end set was
    // sent".
    const bool stopped = m_cyclesAtStop >= 0;
    return QStringLiteral("%1 of %2 cycles run%3")
        .arg(stopped ? m_cyclesAtStop : m_repeat - m_runner->remainCount())
        .arg(m_repeat)
        .arg(stopped ? QStringLiteral("; the end set was sent") : QString());
}

ChaseJob::ChaseJob(Session &session, int interval, int cycles)
    : m_runner(new ChaseRunner(session, this)), m_interval(interval), m_cycles(cycles)
{
    // Each pass the runner begins is counted, so progress() can report how many passes began.
    connect(m_runner, &ChaseRunner::passStarted, this, [this] { ++m_passes; });
    connect(m_runner, &ChaseRunner::ended, this, &CommandJob::ended);
}

ChaseJob::~ChaseJob() = default;

void ChaseJob::start()
{
    m_runner->setInterval(m_interval);
    m_runner->start(m_cycles);
}

bool ChaseJob::isRunning() const
{
    return m_runner->isRunning();
}

void ChaseJob::interrupt()
{
    if (!m_runner->isRunning())
        return;
    m_interrupted = true;
    m_runner->finish();
}

void ChaseJob::halt()
{
    m_runner->halt();
}

QString ChaseJob::progress() const
{
    // The total counts each cycle as two passes, an on pass and an off pass, so cycles 3 gives
    // "... of 6 passes started".
    return QStringLiteral("%1 of %2 passes started%3")
        .arg(m_passes)
        .arg(2 * m_cycles)
        .arg(m_interrupted ? QStringLiteral("; the channels were switched off") : QString());
}

WaitJob::WaitJob(int milliseconds, CliOutput &output, bool dryRun)
    : m_milliseconds(milliseconds), m_output(output), m_dryRun(dryRun)
{
    m_timer.setSingleShot(true);
    // PreciseTimer keeps the pause close to the asked milliseconds instead of letting Qt coarsen
    // it.
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &CommandJob::ended);
}

void WaitJob::start()
{
    // A dry run starts no timer, so isRunning() stays false and start() emits no ended() here.
    if (m_dryRun) {
        m_output.line(QStringLiteral("wait %1 ms").arg(m_milliseconds));
        m_output.event({{QStringLiteral("event"), QStringLiteral("wait")},
                        {QStringLiteral("ms"), m_milliseconds},
                        {QStringLiteral("dry_run"), true}});
        return;
    }
    // The clock starts only for a real wait; progress() reads 0 while it is invalid.
    m_clock.start();
    m_timer.start(m_milliseconds);
}

void WaitJob::interrupt()
{
    // An inactive timer means the wait already ended or never began, so ended() is not emitted a
    // second time.
    if (!m_timer.isActive())
        return;
    m_timer.stop();
    Q_EMIT ended();
}

QString WaitJob::progress() const
{
    return QStringLiteral("%1 of %2 ms waited").arg(m_clock.isValid() ? m_clock.elapsed() : 0).arg(m_milliseconds);
}

void ListenJob::start()
{
    m_running = true;
    // With zero or negative seconds no timer starts, and the job runs until interrupt() or halt().
    if (m_seconds > 0) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &ListenJob::stop);
        m_timer.start(m_seconds * 1000);
    }
}

void ListenJob::stop()
{
    // Whichever comes first, the timer, interrupt() or halt(), ended() is emitted once.
    if (!m_running)
        return;
    m_running = false;
    m_timer.stop();
    Q_EMIT ended();
}
