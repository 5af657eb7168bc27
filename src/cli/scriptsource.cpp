/*
 * Reads a script file or standard input one line at a time for the command-line run. InputFile
 * opens the named file or takes standard input, refuses a named file that is neither a regular
 * file nor a pipe, and can read everything up to a byte cap. ScriptSource wraps it: each
 * requestLine schedules one answer on the event loop. A regular file is read in a loop, while a
 * pipe or terminal is made non-blocking and read when a socket notifier fires. Each answer emits
 * one of lineReady, finished or failed, and the caller must call requestLine again for the next
 * line.
 */
#include "scriptsource.h"

#include "conversion.h"
#include "stopsignals.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qsizetype ChunkSize = 64 * 1024;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

InputFile::InputFile(const QString &option, const QString &fileName)
    : m_option(option), m_fileName(fileName)
{
    if (fileName == QLatin1String("-")) {
        m_fd = STDIN_FILENO;
    } else {
        // O_CLOEXEC keeps the descriptor out of any child process started later.
        m_fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
        if (m_fd < 0)
            throw AppError(QStringLiteral("%1: %2: %3").arg(option, fileName, systemError(errno)));
        // Only a descriptor this object opened is closed by it; standard input stays open.
        m_owned = true;
    }
    struct stat status = {};
    if (::fstat(m_fd, &status) != 0)
        throw AppError(QStringLiteral("%1: %2: %3").arg(option, fileName, systemError(errno)));
    m_regular = S_ISREG(status.st_mode);
    // Standard input may be a terminal too; a named file must be a file or a pipe.
    if (m_owned && !m_regular && !S_ISFIFO(status.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        throw AppError(QStringLiteral("%1: %2: not a regular file or a pipe").arg(option, fileName));
    }
}

InputFile::~InputFile()
{
    if (m_owned && m_fd >= 0)
        ::close(m_fd);
}

QByteArray InputFile::readAll(qsizetype maxTotal)
{
    QByteArray data;
    char chunk[ChunkSize];
    for (;;) {
        const ssize_t got = ::read(m_fd, chunk, sizeof chunk);
        if (got < 0) {
            // An interrupted read is retried unless a stop signal is pending, so a signal while a
            // pipe trickles ends the read with a message naming that signal.
            if (errno == EINTR && StopSignals::pending() == 0)
                continue;
            if (errno == EINTR)
                throw AppError(QStringLiteral("%1: %2: reading stopped by %3")
                                   .arg(m_option, m_fileName,
                                        StopSignals::name(StopSignals::pending())));
            throw AppError(QStringLiteral("%1: %2: %3").arg(m_option, m_fileName, systemError(errno)));
        }
        if (got == 0)
            return data;
        // The cap is checked before appending: with maxTotal 100, 90 bytes held and 20 more read,
        // it throws even though no byte past 100 is kept.
        if (data.size() + got > maxTotal)
            throw AppError(QStringLiteral("%1: %2: longer than %3 bytes")
                               .arg(m_option, m_fileName)
                               .arg(maxTotal));
        data.append(chunk, got);
    }
}

ScriptSource::ScriptSource(const QString &fileName, QObject *parent)
    : QObject(parent), m_input(QStringLiteral("--script"), fileName)
{
    if (!m_input.isRegular()) {
        // Read when the system says there is something; never block the event loop.
        const int flags = ::fcntl(m_input.fd(), F_GETFL);
        if (flags >= 0)
            ::fcntl(m_input.fd(), F_SETFL, flags | O_NONBLOCK);
        m_notifier = new QSocketNotifier(m_input.fd(), QSocketNotifier::Read, this);
        // Off until a line is asked for, so nothing is read while no request is pending.
        m_notifier->setEnabled(false);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] {
            readSome();
            // Once answer has emitted something, the notifier stays off until the next
            // requestLine.
            if (m_wanted && answer())
                m_notifier->setEnabled(false);
        });
    }
}

ScriptSource::~ScriptSource()
{
    if (m_notifier) {
        // Standard input goes back as it was given to us.
        const int flags = ::fcntl(m_input.fd(), F_GETFL);
        if (flags >= 0)
            ::fcntl(m_input.fd(), F_SETFL, flags & ~O_NONBLOCK);
    }
}

void ScriptSource::requestLine()
{
    m_wanted = true;
    // Deferred to the event loop, so no signal is emitted inside the requestLine call itself.
    QTimer::singleShot(0, this, [this] {
        if (!m_wanted)
            return;
        if (m_notifier) {
            if (!answer())
                m_notifier->setEnabled(true);
            return;
        }
        // For a regular file, readSome repeats until answer has a line, the end or an error;
        // readSome sets m_ended at end of input or on a real error, which stops the loop.
        while (!answer())
            readSome();
    });
}

void ScriptSource::readSome()
{
    if (m_ended)
        return;
    char chunk[ChunkSize];
    const ssize_t got = ::read(m_input.fd(), chunk, sizeof chunk);
    if (got > 0) {
        m_buffer.append(chunk, got);
    } else if (got == 0) {
        m_ended = true;
    } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
        m_readError = systemError(errno);
        m_ended = true;
    }
}

bool ScriptSource::answer()
{
    const qsizetype end = m_buffer.indexOf('\n');
    // A partial line already past MaxLine fails at once, so the buffer does not keep growing while
    // waiting for a newline.
    if (end < 0 && m_buffer.size() > InputFile::MaxLine) {
        m_wanted = false;
        Q_EMIT failed(QStringLiteral("%1:%2: the line is longer than %3 bytes")
                          .arg(fileName())
                          .arg(m_lineNumber + 1)
                          .arg(InputFile::MaxLine));
        return true;
    }
    if (end < 0 && !m_ended)
        return false;
    m_wanted = false;
    if (end < 0 && m_buffer.isEmpty()) {
        if (m_readError.isEmpty())
            Q_EMIT finished();
        else
            Q_EMIT failed(QStringLiteral("%1: %2").arg(fileName(), m_readError));
        return true;
    }
    // At end of input a last line without a newline is still delivered, and the newline itself is
    // dropped: a buffer holding "a\nb" gives "a", then "b", then finished.
    const QByteArray line = end < 0 ? m_buffer : m_buffer.left(end);
    m_buffer.remove(0, end < 0 ? m_buffer.size() : end + 1);
    ++m_lineNumber;
    Q_EMIT lineReady(m_lineNumber, QString::fromUtf8(line));
    return true;
}

#include "moc_scriptsource.cpp"
