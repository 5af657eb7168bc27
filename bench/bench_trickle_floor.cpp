// The floor for bench_serial_trickle: a program with no Qt that reads a serial line the way
// the program means to, and no cheaper: it waits for the first byte of a reception, gathers
// for 10 ms, then reads what came. It does nothing with the bytes.
//
//   bench_trickle_floor PATH SECONDS
//
// At the end it prints "cpu SECONDS bytes N reads N": its own CPU time, user and system.

#include "trickleread.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace {

double now()
{
    timespec at{};
    clock_gettime(CLOCK_MONOTONIC, &at);
    return double(at.tv_sec) + double(at.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const int fd = openRawForReading(argv[1]);
    if (fd < 0)
        return 1;
    const double end = now() + std::atof(argv[2]);
    long long bytes = 0, reads = 0;
    char buffer[4096];
    for (double left; (left = end - now()) > 0;) {
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, int(left * 1000) + 1) <= 0)
            continue;
        const timespec gather{0, 10'000'000};
        nanosleep(&gather, nullptr);
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            bytes += n;
        ++reads;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            break;
    }
    const double cpu = ownCpuSeconds();
    std::printf("cpu %.6f bytes %lld reads %lld\n", cpu, bytes, reads);
    close(fd);
    return 0;
}
