/*
 * Runs commands on a private QEventLoop. runCommand or runScript starts the first job, and exec()
 * spins the loop until finish() sets m_done; it then turns --keep-going failures and any
 * standard-output error into the exit status. Each job goes start(), then commandDone() (at once
 * or on ended()), then an optional reply wait, then next(). next() either asks the script for
 * another line or finishes. Deliveries and replies become text lines or JSON events through
 * CliOutput. A stop signal goes to stopRequested(), which may let the running job end its own way
 * before finishInterrupted() reports where it stopped.
 */
#include "clirun.h"

#include "clioutput.h"
#include "commandjob.h"
#include "commandtable.h"
#include "hex.h"
#include "receivelines.h"
#include "scriptsource.h"
#include "sequencejobs.h"
#include "seriallink.h"
#include "session.h"
#include "stopsignals.h"
#include "textlog.h"
#include "udplink.h"
#include "virtualclock.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>

namespace {

// The name a link has in the "link" field of JSON events and at the start of a dry-run line. The
// empty return only covers a value outside the enum.
QString deliveryLinkName(DeliveryLink link)
{
    switch (link) {
    case DeliveryLink::Serial:
        return QStringLiteral("serial");
    case DeliveryLink::Udp:
        return QStringLiteral("udp");
    case DeliveryLink::Broadcast:
        return QStringLiteral("broadcast");
    case DeliveryLink::Tcp:
        return QStringLiteral("tcp");
    }
    return {};
}

} // namespace

CliRun::CliRun(Session &session, const CliOptions &options, CliOutput &output,
               StopSignals &stop)
    : m_session(session), m_options(options), m_output(output)
{
    // Stop signals arrive as a Qt signal, so they are handled on the loop between events, never in
    // the middle of a job's code.
    connect(&stop, &StopSignals::stopRequested, this, &CliRun::stopRequested);
    // One reply wait per command; when it times out, replyWaitOver() chooses between NoReply and
    // going on.
    m_replyWait.setSingleShot(true);
    connect(&m_replyWait, &QTimer::timeout, this, &CliRun::replyWaitOver);

    FrameSender &sender = session.sender();
    sender.setKeepGoing(options.keepGoing);
    // A stop signal ends a send between two writes; a stopped test sequence may still end.
    sender.setStopCheck([this] { return StopSignals::pending() != 0 && !m_finishingJob; });
    // A dry run sends nothing, so the delivery observer is its only trace of the frames. JSON mode
    // needs the observer for its "sent" events.
    if (options.dryRun || options.json)
        sender.setDeliveryObserver([this](const Delivery &delivery) { printDelivery(delivery); });
    if (options.dryRun) {
        // A test sequence's timeline passes at once, its waits printed between its frames.
        auto *clock = new VirtualClock(this);
        // The clock belongs to this run. Each advance is a test sequence's wait passing at once,
        // printed as a line and as an event. Only one of line() and event() prints, depending on
        // the mode, so both are called.
        connect(clock, &VirtualClock::advanced, this, [this](qint64 milliseconds) {
            m_output.line(QStringLiteral("wait %1 ms").arg(milliseconds));
            m_output.event({{QStringLiteral("event"), QStringLiteral("wait")},
                            {QStringLiteral("ms"), milliseconds},
                            {QStringLiteral("dry_run"), true}});
        });
    }

    // The TX log is echoed only in plain text runs that really send. JSON and dry runs show their
    // frames through printDelivery() instead.
    if (!options.quiet && !options.json && !options.dryRun) {
        TextLog &txLog = session.txLog();
        connect(&txLog, &TextLog::appended, this, [this, &txLog] {
            // Takes the newest line after each append; an empty line or a bare newline is skipped.
            const QString line = txLog.lineText(txLog.lineCount() - 1);
            if (!line.isEmpty() && line != QLatin1String("\n"))
                m_output.line(line);
        });
    }

    // Every datagram goes through printReply(), which counts it for --expect-reply but prints it
    // only while listen runs or with --wait.
    connect(&session.udp(), &UdpLink::datagramReceived, this,
            [this](const QByteArray &data, const QString &peer, quint16 port) {
                // The window shows no empty datagram; neither does this.
                if (data.isEmpty())
                    return;
                printReply({{QStringLiteral("event"), QStringLiteral("reply")},
                            {QStringLiteral("link"), QStringLiteral("udp")},
                            {QStringLiteral("from"), QStringLiteral("%1:%2").arg(peer).arg(port)},
                            {QStringLiteral("bytes"), protocol::hexRendering(data)}},
                           ReceiveLines::datagramLine(data, peer, port));
            });
    connect(&session.udp(), &UdpLink::receiveError, this,
            [this](const QString &peer, const QString &message) {
                // A receive error also counts as a reply for --expect-reply, because printReply()
                // counts every event it is given.
                printReply({{QStringLiteral("event"), QStringLiteral("receive_error")},
                            {QStringLiteral("link"), QStringLiteral("udp")},
                            {QStringLiteral("from"), peer},
                            {QStringLiteral("message"), message}},
                           ReceiveLines::receiveErrorLine(peer, message));
            });
    // A serial reply has no peer, so its "from" is the device from the options and its text line
    // is the hex alone.
    connect(&session.serial(), &SerialLink::received, this, [this](const QByteArray &bytes) {
        printReply({{QStringLiteral("event"), QStringLiteral("reply")},
                    {QStringLiteral("link"), QStringLiteral("serial")},
                    {QStringLiteral("from"), m_options.links.serialDevice},
                    {QStringLiteral("bytes"), protocol::hexRendering(bytes)}},
                   protocol::hexRendering(bytes));
    });
    // A lost serial port ends the whole run as Failed, or is noted as the interrupted send if a
    // stop signal is pending.
    connect(&session.serial(), &SerialLink::lost, this,
            [this](const QString &message) { fail(message, Failed); });
}

CliRun::~CliRun()
{
    // Both callbacks capture this. Clearing them keeps the session's sender from calling into a
    // run that no longer exists.
    m_session.sender().setStopCheck({});
    m_session.sender().setDeliveryObserver({});
}

int CliRun::runCommand(std::unique_ptr<CommandJob> job, const QString &name)
{
    // The job starts from the loop, once exec() is running, so an immediate finish() happens
    // inside the loop. The job travels as a raw pointer and is owned again by start(); if the run
    // is already done, start() drops it.
    QTimer::singleShot(0, this, [this, name, job = job.release()]() mutable {
        start(std::unique_ptr<CommandJob>(job), name);
    });
    return exec();
}

int CliRun::runScript(ScriptSource &source)
{
    // Lines come one at a time: requestLine() is called again only after the previous command is
    // over, so a script's commands never overlap.
    m_source = &source;
    connect(&source, &ScriptSource::lineReady, this, &CliRun::takeLine);
    connect(&source, &ScriptSource::finished, this, [this] { finish(Success); });
    connect(&source, &ScriptSource::failed, this,
            [this](const QString &message) { fail(message, Failed); });
    source.requestLine();
    return exec();
}

int CliRun::exec()
{
    // A signal that came before the loop (while the targets were read) is heard at once.
    if (StopSignals::pending() != 0)
        QTimer::singleShot(0, this, [this] { stopRequested(StopSignals::pending()); });
    // quit() has no effect on a loop that is not yet running. A run that finished before the loop
    // (an early stop) must skip exec() or it would hang.
    if (!m_done)
        m_loop.exec();
    // Failures under --keep-going turn Success into Failed, but keep a more specific status such
    // as NoReply or 128 + signal. Two failures print "2 targets failed:" with each on an indented
    // line.
    if (!m_failures.isEmpty()) {
        m_output.note(QStringLiteral("%1 target%2 failed:\n  %3")
                          .arg(m_failures.size())
                          .arg(m_failures.size() == 1 ? QString() : QStringLiteral("s"))
                          .arg(m_failures.join(QStringLiteral("\n  "))));
        if (m_status == Success)
            m_status = Failed;
    }
    // A failed standard output also downgrades only a Success, so the exit status shows the
    // printed results are incomplete.
    if (!m_output.outputError().isEmpty()) {
        m_output.note(QStringLiteral("standard output: %1; what was printed is incomplete")
                          .arg(m_output.outputError()));
        if (m_status == Success)
            m_status = Failed;
    }
    return m_status;
}

void CliRun::start(std::unique_ptr<CommandJob> job, const QString &name)
{
    // A stop or an error may have ended the run while this call waited in the queue; the job is
    // then destroyed unstarted.
    if (m_done)
        return;
    m_job = std::move(job);
    m_jobName = name;
    // Replies are counted per command, so --expect-reply judges only what came after this command.
    m_replies = 0;
    // During a stop, ended() goes straight to finishInterrupted(). Otherwise commandDone() is
    // queued so that it runs after the job's emitting code has returned.
    connect(m_job.get(), &CommandJob::ended, this, [this] {
        if (m_finishingJob)
            finishInterrupted();
        else
            QTimer::singleShot(0, this, &CliRun::commandDone);
    });
    try {
        m_job->start();
    } catch (const SendInterrupted &interrupted) {
        m_interruptedAt = interrupted.message(); // may be empty: the job says how far
        finishInterrupted();
        return;
    } catch (const AppError &error) {
        fail(error.message(), Failed);
        return;
    }
    // A job whose sends all happened in start() is over already. A running job will emit ended()
    // later.
    if (!m_job->isRunning())
        commandDone();
}

void CliRun::commandDone()
{
    if (m_done)
        return;
    collectFailures();
    // A dry run sends nothing that could be answered, so it never waits for replies even with
    // --wait.
    if (m_options.waitMs > 0 && !m_options.dryRun)
        m_replyWait.start(m_options.waitMs);
    else
        next();
}

void CliRun::replyWaitOver()
{
    // m_replies counts replies and receive errors since start(), so a single receive error also
    // satisfies --expect-reply.
    if (m_options.expectReply && m_replies == 0) {
        fail(QStringLiteral("%1: no reply within %2 ms").arg(m_jobName).arg(m_options.waitMs),
             NoReply);
        return;
    }
    next();
}

void CliRun::next()
{
    if (m_done)
        return;
    if (m_source) {
        // Resetting the job here makes a stop signal during the next requestLine() report "waiting
        // for line N" rather than the finished command.
        m_job.reset(); // done: a stop from now on is no stop of it
        m_source->requestLine();
    } else {
        finish(Success);
    }
}

void CliRun::takeLine(int number, const QString &text)
{
    m_line = number;
    const QString line = text.trimmed();
    // Blank lines and lines starting with # ask for the next line without creating a job.
    if (line.isEmpty() || line.startsWith(u'#')) {
        m_source->requestLine();
        return;
    }
    // Shell-like splitting, so a quoted word stays one argument: raw "01 02" gives the words raw
    // and 01 02.
    const QStringList words = QProcess::splitCommand(line);
    CommandContext context{m_session, m_options.links, m_output, m_options.dryRun};
    // Relative page store paths in a script resolve against the script's directory. Standard input
    // ("-") has none, so they stay relative to the working directory.
    if (m_source->fileName() != QLatin1String("-"))
        context.scriptDir = QFileInfo(m_source->fileName()).absolutePath();
    QString help;
    std::unique_ptr<CommandJob> job;
    try {
        job = prepareCommand(words, context, &help);
    } catch (const AppError &error) {
        fail(error.message(), Failed);
        return;
    }
    // No job and no exception means --help was given. The command's help is printed, and the
    // script goes on.
    if (!job) {
        m_output.line(help);
        m_source->requestLine();
        return;
    }
    start(std::move(job), words.value(0));
}

void CliRun::stopRequested(int)
{
    // A second signal while the job is finishing, or any signal after the end, is ignored, so the
    // closing sends are not cut short.
    if (m_done || m_finishingJob)
        return;
    m_replyWait.stop();
    // Listening until Ctrl-C is listen's own way to end.
    if (!m_source && dynamic_cast<ListenJob *>(m_job.get())) {
        m_job->halt();
        finish(Success);
        return;
    }
    if (m_job && m_job->isRunning()) {
        // Set before interrupt(): it lets the sender's stop check pass the job's closing sends,
        // and it sends ended() to finishInterrupted().
        m_finishingJob = true;
        try {
            m_job->interrupt();
        } catch (const AppError &error) {
            // The end of a test sequence did not go out; say so with the rest.
            m_interruptedAt = error.message();
        }
        // A job that keeps running emits ended() when its closing steps are over; a job that
        // stopped at once falls through.
        if (m_job->isRunning())
            return; // it ends the way its kind ends, then finishInterrupted()
    }
    finishInterrupted();
}

void CliRun::finishInterrupted()
{
    if (m_done)
        return;
    const int signal = StopSignals::pending();
    QString what = m_job ? where() + m_jobName : QStringLiteral("waiting for the next line");
    if (!m_job && m_source)
        what = QStringLiteral("%1: waiting for line %2")
                   .arg(m_source->fileName())
                   .arg(m_source->lineNumber() + 1);
    // Joins the sender's message with the job's progress, such as "...; 3 of 4 pages sent".
    QString how = m_interruptedAt;
    if (m_job) {
        const QString progress = m_job->progress();
        if (!progress.isEmpty())
            how = how.isEmpty() ? progress : how + QStringLiteral("; ") + progress;
    }
    QString message = QStringLiteral("stopped by %1: %2").arg(StopSignals::name(signal), what);
    if (!how.isEmpty())
        message += QStringLiteral(": ") + how;
    m_output.note(message);
    m_output.event({{QStringLiteral("event"), QStringLiteral("interrupted")},
                    {QStringLiteral("signal"), StopSignals::name(signal)},
                    {QStringLiteral("message"), message}});
    collectFailures();
    // The shell's convention of 128 + the signal's number, so SIGINT (2) exits 130.
    finish(128 + signal);
}

void CliRun::fail(const QString &message, int status)
{
    if (m_done)
        return;
    // After a stop signal, an error is the send that the signal ended, not a failure.
    if (StopSignals::pending() != 0) {
        // Once a stop is pending, an error is the send the signal cut off. Its message is kept for
        // finishInterrupted()'s report, and the run is not ended here.
        m_interruptedAt = message;
        return;
    }
    // Halting first keeps a test sequence from sending more after the failure is reported.
    if (m_job)
        m_job->halt();
    m_replyWait.stop();
    const QString located = where() + message;
    // With m_line 0 no script line has been read yet, so the error carries no place.
    if (m_source && m_line > 0)
        m_output.lineError(located, m_line);
    else
        m_output.error(located);
    collectFailures();
    finish(status);
}

void CliRun::finish(int status)
{
    if (m_done)
        return;
    // The first status wins: every later finish(), fail() or finishInterrupted() returns at its
    // m_done check.
    m_done = true;
    m_status = status;
    m_loop.quit();
}

QString CliRun::where() const
{
    // Empty outside a script or before its first line, so messages then start with the command
    // name.
    if (!m_source || m_line == 0)
        return {};
    return QStringLiteral("%1:%2: ").arg(m_source->fileName()).arg(m_line);
}

void CliRun::printDelivery(const Delivery &delivery)
{
    QString target;
    // The target depends on the link: the serial device, host:port for UDP and broadcast, and the
    // address alone for TCP.
    switch (delivery.link) {
    case DeliveryLink::Serial:
        target = m_options.links.serialDevice;
        break;
    case DeliveryLink::Udp:
    case DeliveryLink::Broadcast:
        target = QStringLiteral("%1:%2").arg(delivery.address).arg(delivery.port);
        break;
    case DeliveryLink::Tcp:
        target = delivery.address;
        break;
    }
    const QString hex = protocol::hexRendering(delivery.bytes);
    if (m_options.dryRun)
        m_output.line(QStringLiteral("%1 %2 : %3").arg(deliveryLinkName(delivery.link), target, hex));
    QJsonObject event{{QStringLiteral("event"), QStringLiteral("sent")},
                      {QStringLiteral("link"), deliveryLinkName(delivery.link)},
                      {QStringLiteral("target"), target},
                      {QStringLiteral("bytes"), hex}};
    if (m_options.dryRun)
        event.insert(QStringLiteral("dry_run"), true);
    // In a script, the event carries the line that sent the frame.
    if (m_source)
        event.insert(QStringLiteral("line"), m_line);
    m_output.event(event);
}

void CliRun::printReply(QJsonObject event, const QString &line)
{
    // Counted before the print filter, so --expect-reply sees replies even when they are not
    // printed.
    ++m_replies;
    const auto *listen = dynamic_cast<const ListenJob *>(m_job.get());
    const bool listening = listen && listen->isRunning();
    // Outside a running listen, replies are printed only with --wait.
    if (!listening && m_options.waitMs == 0)
        return;
    QString text = line;
    // --timestamps prefixes local wall-clock time with milliseconds, unlike the UTC "time" of JSON
    // events.
    if (listening && listen->timestamps())
        text.prepend(QDateTime::currentDateTime().toString(QStringLiteral("HH:mm:ss.zzz ")));
    m_output.line(text);
    if (m_source)
        event.insert(QStringLiteral("line"), m_line);
    m_output.event(event);
    // Printing is all listen does: with its output gone (`listen | head -1`), it is done.
    if (listening && !m_output.outputError().isEmpty())
        m_job->halt();
}

void CliRun::collectFailures()
{
    for (const TargetFailure &failure : m_session.sender().takeFailures())
        m_failures.append(QStringLiteral("%1%2: %3: %4")
                              .arg(where(), m_jobName, failure.target, failure.reason));
}

#include "moc_clirun.cpp"
