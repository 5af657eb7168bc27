#pragma once

#include <QObject>
#include <QString>
#include <functional>

// A command of kseries-cli, checked whole and ready to send. start() makes its sends; a
// command that takes its time (a test sequence, a wait, listen) is still running when start()
// returns and emits ended() when it is over. Errors of start() are thrown (AppError, or
// SendInterrupted when a stop signal arrived between two writes); errors of later timer
// ticks go to the session's message sink, as the window's do.
class CommandJob : public QObject
{
    Q_OBJECT
public:
    virtual void start() = 0;
    virtual bool isRunning() const { return false; }
    // A stop signal: the command stops as its kind stops (a test sequence ends as it ends
    // when it runs out), then emits ended(). Nothing at all when it is not running.
    virtual void interrupt() {}
    // Stops at once after an error; nothing more is sent.
    virtual void halt() {}
    // How far it got, for the message of an interruption ("3 of 10 cycles run").
    virtual QString progress() const { return {}; }

Q_SIGNALS:
    void ended();
};

// A command whose sends are over when start() returns.
class SendJob : public CommandJob
{
public:
    explicit SendJob(std::function<void()> sends, std::function<QString()> progress = {})
        : m_sends(std::move(sends)), m_progress(std::move(progress))
    {
    }
    void start() override { m_sends(); }
    QString progress() const override { return m_progress ? m_progress() : QString(); }

private:
    std::function<void()> m_sends;
    std::function<QString()> m_progress;
};
