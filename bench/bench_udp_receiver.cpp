// The yardstick of bench_udp_flood: a program with no Qt that receives a flood on a loopback
// port of its own the cheapest way, and does nothing with the datagrams: poll, then recvmmsg
// until the socket is empty. Its receive buffer is asked for as the program asks for its own.
//
//   bench_udp_receiver RCVBUF
//
// Prints "port N" once bound to 127.0.0.1. Each line on standard input ("report") is
// answered with "cpu SECONDS received N": its own CPU time so far, user and system, and the
// datagrams read. At the end of standard input it answers once more and ends.

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int request = std::atoi(argv[1]);
    if (::setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &request, sizeof request) != 0)
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &request, sizeof request);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof at;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&at), sizeof at) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&at), &length) != 0) {
        std::perror("bench_udp_receiver");
        return 1;
    }
    std::printf("port %d\n", ntohs(at.sin_port));
    std::fflush(stdout);

    constexpr int Batch = 64;
    static char buffers[Batch][2048];
    iovec pieces[Batch];
    mmsghdr messages[Batch];
    for (int i = 0; i < Batch; ++i) {
        pieces[i] = {buffers[i], sizeof buffers[i]};
        messages[i] = {};
        messages[i].msg_hdr.msg_iov = &pieces[i];
        messages[i].msg_hdr.msg_iovlen = 1;
    }
    long long received = 0;
    char line[64];
    for (;;) {
        pollfd waiting[2] = {{fd, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
        if (::poll(waiting, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (waiting[0].revents & POLLIN) {
            int n;
            while ((n = ::recvmmsg(fd, messages, Batch, 0, nullptr)) > 0)
                received += n;
        }
        if (waiting[1].revents & (POLLIN | POLLHUP)) {
            const ssize_t got = ::read(STDIN_FILENO, line, sizeof line);
            std::printf("cpu %.6f received %lld\n", ownCpuSeconds(), received);
            std::fflush(stdout);
            if (got <= 0)
                break;
        }
    }
    ::close(fd);
    return 0;
}
