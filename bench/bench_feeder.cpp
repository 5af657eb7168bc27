// Feeds a benchmark from a process of its own, so that what the benchmark measures of its own
// process (CPU time) is the program's work alone.
//
//   bench_feeder udp PORT[,PORT2] RATE SECONDS [NICE [stop]]
//       RATE*SECONDS datagrams of 9 bytes, 01 00 01 20 n n n n 04 with n the datagram's
//       number, to 127.0.0.1:PORT and nowhere else. With "stop", it stops after SECONDS
//       however many it managed to send. With PORT2, each datagram goes to both ports, one
//       right after the other in one system call: two equal floods (the counts are per
//       port).
//   bench_feeder pty RATE SECONDS [NICE]
//       Opens a pseudo-terminal, prints the path to open its slave by, waits for a line on
//       stdin, then writes RATE*SECONDS bytes one at a time into it; keeps the line up until
//       stdin closes.
//
// Both pace themselves on a steady clock and catch up when they fall behind. NICE lowers
// the feeder's priority. At the end they print "sent N failed M".

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <pty.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

void sleepUntil(Clock::time_point due)
{
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(due.time_since_epoch());
    timespec at{};
    at.tv_sec = time_t(ns.count() / 1'000'000'000);
    at.tv_nsec = long(ns.count() % 1'000'000'000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

Clock::time_point dueOf(Clock::time_point start, long long n, long long rate)
{
    return start + std::chrono::nanoseconds(n * 1'000'000'000LL / rate);
}

int feedUdp(const char *ports, long long rate, long long seconds, bool stopOnTime)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0) {
        std::perror("socket");
        return 1;
    }
    sockaddr_in to[2]{};
    int destinations = 0;
    for (const char *port = ports; port && destinations < 2; ++destinations) {
        to[destinations].sin_family = AF_INET;
        to[destinations].sin_port = htons(uint16_t(std::atoi(port)));
        // Loopback only, by construction.
        to[destinations].sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        port = std::strchr(port, ',');
        if (port)
            ++port;
    }
    const long long total = rate * seconds;
    // Sleeping for every datagram would cap the rate at the timer's resolution.
    const long long burst = rate >= 20'000 ? 32 : 10;
    long long sent = 0, failed = 0;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    for (long long n = 0; n < total; ++n) {
        if (n % burst == 0) {
            sleepUntil(dueOf(start, n, rate));
            if (stopOnTime && Clock::now() >= end)
                break;
        }
        const unsigned char datagram[9] = {0x01,
                                           0x00,
                                           0x01,
                                           0x20,
                                           (unsigned char)(n >> 24),
                                           (unsigned char)(n >> 16),
                                           (unsigned char)(n >> 8),
                                           (unsigned char)n,
                                           0x04};
        // Both copies in one system call: a second port costs the feeder little, so the
        // flood to each stays as strong as to one.
        iovec piece{const_cast<unsigned char *>(datagram), sizeof datagram};
        mmsghdr messages[2]{};
        for (int d = 0; d < destinations; ++d) {
            messages[d].msg_hdr.msg_name = &to[d];
            messages[d].msg_hdr.msg_namelen = sizeof to[d];
            messages[d].msg_hdr.msg_iov = &piece;
            messages[d].msg_hdr.msg_iovlen = 1;
        }
        const int taken = ::sendmmsg(fd, messages, unsigned(destinations), 0);
        if (taken == destinations)
            ++sent;
        else
            ++failed;
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    ::close(fd);
    std::printf("sent %lld failed %lld seconds %.3f\n", sent, failed, took);
    return 0;
}

int feedPty(long long rate, long long seconds)
{
    int master = -1, slave = -1;
    char name[256] = {};
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&master, &slave, name, &raw, nullptr) != 0) {
        std::perror("openpty");
        return 1;
    }
    // A name of our own: the serial port locks by name, and other runs number their
    // pseudo-terminals too.
    const std::string link = "/tmp/kseries-bench-pty-" + std::to_string(::getpid());
    if (::symlink(name, link.c_str()) != 0) {
        std::perror("symlink");
        return 1;
    }
    std::printf("%s\n", link.c_str());
    std::fflush(stdout);
    char line[64];
    if (!std::fgets(line, sizeof line, stdin)) {
        ::unlink(link.c_str());
        return 1;
    }

    // Text as a controller might print it, a line at a time.
    static const char text[] = "K-Series ch3=200 ok\r\n";
    const long long total = rate * seconds;
    long long sent = 0, failed = 0;
    const auto start = Clock::now();
    for (long long n = 0; n < total; ++n) {
        sleepUntil(dueOf(start, n, rate));
        const char byte = text[n % (sizeof text - 1)];
        if (::write(master, &byte, 1) == 1)
            ++sent;
        else
            ++failed;
    }
    const double took = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("sent %lld failed %lld seconds %.3f\n", sent, failed, took);
    std::fflush(stdout);
    while (std::fgets(line, sizeof line, stdin)) {
    }
    ::unlink(link.c_str());
    ::close(slave);
    ::close(master);
    return 0;
}

void lowerPriority(int argc, char **argv, int at)
{
    if (argc > at)
        ::setpriority(PRIO_PROCESS, 0, std::atoi(argv[at]));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc >= 5 && std::strcmp(argv[1], "udp") == 0) {
        lowerPriority(argc, argv, 5);
        const bool stopOnTime = argc > 6 && std::strcmp(argv[6], "stop") == 0;
        return feedUdp(argv[2], std::atoll(argv[3]), std::atoll(argv[4]), stopOnTime);
    }
    if (argc >= 4 && std::strcmp(argv[1], "pty") == 0) {
        lowerPriority(argc, argv, 4);
        return feedPty(std::atoll(argv[2]), std::atoll(argv[3]));
    }
    std::fprintf(stderr,
                 "usage: %s udp PORT[,PORT2] RATE SECONDS [NICE [stop]] | pty RATE SECONDS "
                 "[NICE]\n",
                 argv[0]);
    return 2;
}
