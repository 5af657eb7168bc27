/*
 * Opens a raw pseudo-terminal, links its slave under a name unique to this process, and makes the
 * master non-blocking. Reads poll the master in 10 ms steps while processing Qt events, so the
 * program under test can write during the wait.
 */
#include "ptypair.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair()
{
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    // The raw termios means the line passes bytes unchanged from the start.
    if (openpty(&m_master, &m_slave, name, &raw, nullptr) != 0) {
        // On failure both ends are -1, so isValid() is false and every master operation does
        // nothing.
        m_master = m_slave = -1;
        return;
    }
    m_devicePath = QString::fromLocal8Bit(name);
    m_slavePath = QDir::temp().filePath(
        QStringLiteral("kseries-pty-%1-%2")
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    // If the link cannot be made, the device path is used, and the destructor then removes
    // nothing.
    if (!QFile::link(m_devicePath, m_slavePath))
        m_slavePath = m_devicePath;
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
}

PtyPair::~PtyPair()
{
    closeMaster();
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_slavePath != m_devicePath)
        QFile::remove(m_slavePath);
}

QByteArray PtyPair::readMaster(int count, int timeoutMs)
{
    QByteArray bytes;
    QDeadlineTimer deadline(timeoutMs);
    // Reading stops when count is reached, when the deadline passes, or once the master has been
    // closed.
    while (m_master >= 0 && bytes.size() < count && !deadline.hasExpired()) {
        QCoreApplication::processEvents();
        pollfd fd{m_master, POLLIN, 0};
        if (::poll(&fd, 1, 10) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        // A single read can take more than is still needed, so the result may be longer than
        // count.
        if (got > 0)
            bytes.append(buffer, int(got));
    }
    return bytes;
}

QByteArray PtyPair::drainMaster(int timeoutMs)
{
    // A count of 1 << 30 is never reached, so this always runs until the timeout.
    return readMaster(1 << 30, timeoutMs);
}

void PtyPair::writeMaster(const QByteArray &bytes)
{
    if (m_master >= 0)
        (void)!::write(m_master, bytes.constData(), size_t(bytes.size()));
}

void PtyPair::closeMaster()
{
    if (m_master >= 0)
        ::close(m_master);
    // Setting -1 makes closing twice harmless, as when a test hangs up and the destructor then
    // runs.
    m_master = -1;
}

termios PtyPair::lineSettings() const
{
    termios line{};
    if (m_master < 0 || ::tcgetattr(m_master, &line) != 0)
        qFatal("cannot read the line settings of %s", qPrintable(m_devicePath));
    return line;
}
