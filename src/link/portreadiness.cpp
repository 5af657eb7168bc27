#include "portreadiness.h"

#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <sys/epoll.h>
#include <unistd.h>
#endif

PortReadiness::PortReadiness(QObject *parent) : QObject(parent) {}

PortReadiness::~PortReadiness()
{
    stop();
    delete m_notifier; // before its descriptor closes
#ifdef Q_OS_LINUX
    if (m_epoll >= 0)
        ::close(m_epoll);
#endif
}

bool PortReadiness::watch(int fd)
{
    stop();
#ifdef Q_OS_LINUX
    if (m_epoll < 0)
        m_epoll = ::epoll_create1(EPOLL_CLOEXEC);
    if (m_epoll < 0 || fd < 0)
        return false;
    if (!m_notifier) {
        m_notifier = new QSocketNotifier(qintptr(m_epoll), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &PortReadiness::ready);
    }
    m_fd = fd;
    return setArmed(true);
#else
    Q_UNUSED(fd);
    return false;
#endif
}

void PortReadiness::stop()
{
    setArmed(false);
    m_fd = -1;
}

bool PortReadiness::setArmed(bool armed)
{
    if (m_fd < 0 || armed == m_armed)
        return m_fd >= 0;
#ifdef Q_OS_LINUX
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = m_fd;
    // Out of the set rather than EPOLLIN cleared: a hang-up is reported whatever the events.
    if (::epoll_ctl(m_epoll, armed ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, m_fd, &event) != 0 && armed) {
        m_fd = -1;
        return false;
    }
#endif
    m_armed = armed;
    return true;
}
