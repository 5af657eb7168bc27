/*
 * Turns SIGINT and SIGTERM into stopRequested() through a non-blocking pipe whose read end a
 * QSocketNotifier watches on the event loop.
 */
#include "stopsignals.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// At file scope so the C handler can reach the write end; -1 marks an end that is closed.
int pipeFds[2] = {-1, -1};

extern "C" void writeStopByte(int)
{
    // Saving and restoring errno keeps write() from changing what the interrupted code sees.
    const int savedErrno = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(pipeFds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

StopSignals::StopSignals(QObject *parent) : QObject(parent)
{
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return; // without the pipe the signals keep their default: the program ends
    m_notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &StopSignals::readPipe);
    struct sigaction action = {};
    action.sa_handler = writeStopByte;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupts rather than failing them with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

StopSignals::~StopSignals()
{
    // The default handlers come back before the pipe closes, so a late signal finds no closed
    // descriptor to write to.
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    delete m_notifier;
    for (int &fd : pipeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void StopSignals::readPipe()
{
    char bytes[16];
    // Draining every pending byte turns several signals into one notification; the non-blocking
    // read ends the loop once the pipe is empty.
    while (::read(pipeFds[0], bytes, sizeof bytes) > 0) {
    }
    m_stopped = true;
    Q_EMIT stopRequested();
}

#include "moc_stopsignals.cpp"
