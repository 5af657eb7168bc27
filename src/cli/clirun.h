#pragma once

#include "clioptions.h"
#include "framesender.h"
#include "messagesink.h"

#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <memory>

class CliOutput;
class CommandJob;
class ScriptSource;
class Session;
class StopSignals;

// Exit statuses of kseries-cli.
enum ExitStatus
{
    Success = 0,
    Failed = 1,     // a send, a script line or the output failed
    UsageError = 2, // the command line is wrong; nothing was sent
    NoReply = 3,    // --expect-reply and nothing arrived in time
};

// Runs kseries-cli's commands on the event loop, one after the other: one command, or the
// lines of a script as they arrive. After each, with --wait, it prints what arrives for a
// while. A stop signal ends the command in progress as its kind ends, and the run with
// 128 + the signal's number.
class CliRun : public QObject, public MessageSink
{
    Q_OBJECT
public:
    CliRun(Session &session, const CliOptions &options, CliOutput &output, StopSignals &stop);
    ~CliRun() override;

    int runCommand(std::unique_ptr<CommandJob> job, const QString &name);
    int runScript(ScriptSource &source);

    // The session's message boxes: "Not Connected!!", a failed tick of a test sequence, a
    // lost port. Each one ends the run as a failure.
    void showMessage(const QString &text) override { fail(text, Failed); }
    void showError(const QString &text) override { fail(text, Failed); }

private:
    int exec();
    void start(std::unique_ptr<CommandJob> job, const QString &name);
    void commandDone();
    void replyWaitOver();
    void next();
    void takeLine(int number, const QString &text);
    void stopRequested(int signal);
    void finishInterrupted();
    void fail(const QString &message, int status);
    void finish(int status);
    // "FILE:LINE: " in a script.
    QString where() const;
    void printDelivery(const Delivery &delivery);
    void printReply(QJsonObject event, const QString &line);
    void collectFailures();

    Session &m_session;
    const CliOptions &m_options;
    CliOutput &m_output;
    QEventLoop m_loop;
    QTimer m_replyWait;
    ScriptSource *m_source = nullptr;
    std::unique_ptr<CommandJob> m_job;
    QString m_jobName;
    int m_line = 0;
    int m_replies = 0;
    bool m_finishingJob = false; // sends allowed again so a stopped test can end
    QString m_interruptedAt;     // what the sender said when a stop arrived mid-send
    QStringList m_failures;      // --keep-going: "TARGET: reason" with where it happened
    bool m_done = false;
    int m_status = Success;
};
