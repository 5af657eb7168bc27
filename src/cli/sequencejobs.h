#pragma once

#include "commandjob.h"

#include <QElapsedTimer>
#include <QTimer>

class BlinkRunner;
class ChaseRunner;
class CliOutput;
class Session;

// The blink test, run out: one hold2 after the start step A, one hold1 later step B, and one
// hold2 after the last step B the end set. A stop signal ends it as running out does: the end
// set goes out, so no channel stays lit by the test.
class BlinkJob : public CommandJob
{
public:
    BlinkJob(Session &session, int hold1, int hold2, int repeat);
    ~BlinkJob() override;
    void start() override;
    bool isRunning() const override;
    void interrupt() override;
    void halt() override;
    QString progress() const override;

private:
    BlinkRunner *m_runner;
    int m_hold1;
    int m_hold2;
    int m_repeat;
    int m_cyclesAtStop = -1; // cycles run when a stop signal came
};

// The chase test: `cycles` passes on and off. A stop signal ends it as running out does,
// with an off pass.
class ChaseJob : public CommandJob
{
public:
    ChaseJob(Session &session, int interval, int cycles);
    ~ChaseJob() override;
    void start() override;
    bool isRunning() const override;
    void interrupt() override;
    void halt() override;
    QString progress() const override;

private:
    ChaseRunner *m_runner;
    int m_interval;
    int m_cycles;
    int m_passes = 0;
    bool m_interrupted = false;
};

// A pause between script lines: a timer, so a stop signal ends it at once. A dry run prints
// it and goes on.
class WaitJob : public CommandJob
{
public:
    WaitJob(int milliseconds, CliOutput &output, bool dryRun);
    void start() override;
    bool isRunning() const override { return m_timer.isActive(); }
    void interrupt() override;
    void halt() override { m_timer.stop(); }
    QString progress() const override;

private:
    int m_milliseconds;
    CliOutput &m_output;
    bool m_dryRun;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// Prints what arrives until the time is up (0: until a stop signal).
class ListenJob : public CommandJob
{
public:
    ListenJob(int seconds, bool timestamps) : m_seconds(seconds), m_timestamps(timestamps) {}
    void start() override;
    bool isRunning() const override { return m_running; }
    void interrupt() override { stop(); }
    void halt() override { stop(); }
    bool timestamps() const { return m_timestamps; }

private:
    void stop();

    int m_seconds;
    bool m_timestamps;
    bool m_running = false;
    QTimer m_timer;
};
