/*
 * Turns SIGINT, SIGTERM and SIGHUP into a queued Qt signal. The handler records the first signal
 * in `caught`, puts the default actions back and writes one byte into a self-pipe. A
 * QSocketNotifier on the pipe's read end runs readPipe in the event loop, and readPipe emits
 * stopRequested. The pipe and `caught` are file-wide, shared by the handler, pending() and the
 * object.
 */
#include "stopsignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int pipeFds[2] = {-1, -1};
// A volatile sig_atomic_t, so the handler's write is seen by pending() wherever it is called.
volatile std::sig_atomic_t caught = 0;
// A hangup that was ignored when the program started (nohup) stays ignored.
volatile std::sig_atomic_t hangupHeard = 0;

extern "C" void noteStop(int signal)
{
    // write may change errno, which the interrupted code could be about to read.
    const int savedErrno = errno;
    // Only the first signal is kept; later ones only repeat the default reset.
    if (caught == 0)
        caught = signal;
    // A second signal ends the program as it would have without us.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    if (hangupHeard)
        ::sigaction(SIGHUP, &action, nullptr);
    const char byte = 1;
    // The pipe is non-blocking, so a full pipe makes this write fail instead of hanging the
    // handler; the first byte already wakes the reader.
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

void setHandler(void (*handler)(int), int flags = 0)
{
    struct sigaction action = {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    if (hangupHeard)
        ::sigaction(SIGHUP, &action, nullptr);
}

bool ignoredAtStart(int signal)
{
    struct sigaction current = {};
    return ::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

StopSignals::StopSignals(SlowCalls slowCalls, QObject *parent) : QObject(parent)
{
    // Non-blocking also lets readPipe drain until read fails.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // without the pipe the signals keep their default: the program ends
    m_notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readPipe);
    // Checked before the handler is installed, since after that SIGHUP would no longer read as
    // ignored.
    hangupHeard = !ignoredAtStart(SIGHUP);
    // The pipe exists before the handler is installed, so a signal that comes right away has
    // somewhere to write.
    setHandler(noteStop, slowCalls == SlowCalls::Restarted ? SA_RESTART : 0);
}

StopSignals::~StopSignals()
{
    // Defaults come back before the pipe is closed, so no handler writes to a closed or reused
    // descriptor.
    setHandler(SIG_DFL);
    hangupHeard = 0;
    delete m_notifier;
    for (int &fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

int StopSignals::pending()
{
    return caught;
}

QString StopSignals::name(int signal)
{
    switch (signal) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(signal);
    }
}

void StopSignals::readPipe()
{
    char bytes[16];
    // Drains every byte that was queued, so the notifier does not fire again for them.
    while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
    }
    // One emission is enough; `caught` stays set, so pending() still reports the signal.
    m_notifier->setEnabled(false); // the note stays; one request is enough
    Q_EMIT stopRequested(caught);
}

#include "moc_stopsignals.cpp"
