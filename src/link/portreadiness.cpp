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
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event) != 0)
        return false;
    if (!m_notifier) {
        m_notifier = new QSocketNotifier(qintptr(m_epoll), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, &PortReadiness::ready);
    }
    m_fd = fd;
    m_armed = true;
    return true;
#else
    Q_UNUSED(fd);
    return false;
#endif
}

void PortReadiness::stop()
{
#ifdef Q_OS_LINUX
    if (m_fd >= 0)
        ::epoll_ctl(m_epoll, EPOLL_CTL_DEL, m_fd, nullptr);
#endif
    m_fd = -1;
    m_armed = false;
}

bool PortReadiness::setArmed(bool armed)
{
    if (m_fd < 0 || armed == m_armed)
        return m_fd >= 0;
#ifdef Q_OS_LINUX
    // The port stays in the set (taking it out and back costs the kernel an allocation);
    // disarmed, it waits for nothing, though a hang-up is still reported.
    epoll_event event{};
    event.events = armed ? uint32_t(EPOLLIN) : 0U;
    event.data.fd = m_fd;
    if (::epoll_ctl(m_epoll, EPOLL_CTL_MOD, m_fd, &event) != 0) {
        stop();
        return false;
    }
#endif
    m_armed = armed;
    return true;
}
