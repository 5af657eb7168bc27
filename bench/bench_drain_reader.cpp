// The yardstick of bench_tcp_drain: a program with no Qt that drains one TCP stream the
// cheapest way and keeps nothing of it: poll, then read into one 64 KiB buffer until the
// socket is empty, until the peer closes.
//
//   bench_drain_reader
//
// Prints "port N" once listening on 127.0.0.1, takes one connection, and at its end prints
// "bytes N maxrss KiB grown KiB": what it read, its peak resident memory (VmHWM), and how
// much that peak grew from before the connection came.

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The peak resident memory of this program (VmHWM): ru_maxrss would keep the parent's from
// before the exec.
long peakResidentKiB()
{
    FILE *status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, status)) {
        if (std::sscanf(line, "VmHWM: %ld kB", &kib) == 1)
            break;
    }
    std::fclose(status);
    return kib;
}

} // namespace

int main()
{
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&at), &length) != 0) {
        std::perror("bench_drain_reader");
        return 1;
    }
    static char buffer[64 * 1024];
    const long before = peakResidentKiB();
    std::printf("port %d\n", ntohs(at.sin_port));
    std::fflush(stdout);

    const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        std::perror("accept");
        return 1;
    }
    long long bytes = 0;
    for (bool open = true; open;) {
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, -1) < 0 && errno != EINTR)
            break;
        ssize_t n;
        while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
            bytes += n;
        open = n < 0 && (errno == EAGAIN || errno == EINTR);
    }
    const long peak = peakResidentKiB();
    std::printf("bytes %lld maxrss %ld grown %ld\n", bytes, peak, peak - before);
    ::close(fd);
    ::close(listener);
    return 0;
}
