#include "ptylink.h"

#include "conversion.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

namespace sim {

namespace {

QString systemError(const char *what)
{
    return QStringLiteral("cannot create a pseudo-terminal (%1): %2")
        .arg(QString::fromLatin1(what), QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

PtyLink::PtyLink(QObject *parent) : StreamLink(parent) {}

PtyLink::~PtyLink()
{
    closeAll();
}

QString PtyLink::description() const
{
    return QStringLiteral("pty %1").arg(m_slavePath);
}

void PtyLink::start()
{
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0)
        throw AppError(systemError("posix_openpt"));
    char name[128] = {};
    if (::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0 ||
        ::ptsname_r(m_master, name, sizeof name) != 0) {
        const QString message = systemError("grantpt");
        closeAll();
        throw AppError(message);
    }
    // The simulator keeps the slave open itself: with no slave open the master reads as
    // hung up, and its notifier would fire on end. Until the program opens the port and
    // sets its own line settings, the line is raw, so bytes are never echoed back.
    m_slave = ::open(name, O_RDWR | O_NOCTTY);
    if (m_slave < 0) {
        const QString message = systemError("open");
        closeAll();
        throw AppError(message);
    }
    termios raw{};
    if (::tcgetattr(m_slave, &raw) == 0) {
        ::cfmakeraw(&raw);
        ::tcsetattr(m_slave, TCSANOW, &raw);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_slavePath = QString::fromLocal8Bit(name);
    m_notifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &PtyLink::readMaster);
}

void PtyLink::readMaster()
{
    char buffer[4096];
    for (;;) {
        const ssize_t got = ::read(m_master, buffer, sizeof buffer);
        if (got <= 0)
            return; // drained (EAGAIN), or nothing to read
        receiveBytes(QByteArrayView(buffer, got));
    }
}

void PtyLink::closeAll()
{
    m_notifier.reset();
    if (m_slave >= 0)
        ::close(m_slave);
    if (m_master >= 0)
        ::close(m_master);
    m_slave = m_master = -1;
}

} // namespace sim

#include "moc_ptylink.cpp"
