/*
 * Takes every file descriptor the process may still open, so that code under test meets EMFILE.
 * The constructor lowers the soft RLIMIT_NOFILE to 16 above a probe descriptor, then duplicates
 * the probe until fcntl fails. release(), which the destructor also calls, closes all taken
 * descriptors and restores the saved soft limit.
 */
#include "descriptorsusedup.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

DescriptorsUsedUp::DescriptorsUsedUp()
{
    rlimit limit{};
    // If the limit cannot be read, nothing is taken and active() stays false.
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return;
    m_softLimit = limit.rlim_cur;
    // The lowest free descriptor tells how many the process holds now, near enough.
    const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (probe < 0)
        return;
    m_taken.push_back(probe);
    rlimit lowered = limit;
    // For example, a probe of 5 gives a soft limit of 21, so descriptors up to 20 can still be
    // filled.
    lowered.rlim_cur = rlim_t(probe) + 16;
    // When the probe is already near the current soft limit, raising is refused and the object
    // stays inactive; the probe sits in m_taken, so release() still closes it.
    if (lowered.rlim_cur > limit.rlim_cur || ::setrlimit(RLIMIT_NOFILE, &lowered) != 0)
        return;
    m_lowered = true;
    for (;;) {
        // Duplicating from 0 takes the lowest free number each time, so gaps below the probe are
        // filled as well as those above it.
        const int fd = ::fcntl(probe, F_DUPFD_CLOEXEC, 0);
        if (fd < 0)
            break;
        m_taken.push_back(fd);
    }
    // A failure other than EMFILE means the table was not truly exhausted.
    m_active = errno == EMFILE;
}

DescriptorsUsedUp::~DescriptorsUsedUp()
{
    release();
}

void DescriptorsUsedUp::release()
{
    for (const int fd : m_taken)
        ::close(fd);
    // Clearing the list and the flag makes a second call, as from the destructor after an explicit
    // release(), do nothing.
    m_taken.clear();
    if (m_lowered) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = rlim_t(m_softLimit);
        ::setrlimit(RLIMIT_NOFILE, &limit);
        m_lowered = false;
    }
}
