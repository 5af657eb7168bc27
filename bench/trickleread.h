#pragma once

// What the trickle's two floors share: the port opened raw for reading, and their own CPU.

#include <cstdio>
#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>

// The pseudo-terminal's reading end, raw and non-blocking; -1 (said on standard error) if not.
inline int openRawForReading(const char *path)
{
    const int fd = open(path, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::perror(path);
        return -1;
    }
    termios raw{};
    if (tcgetattr(fd, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
    }
    return fd;
}

// This process's CPU time so far, user and system, in seconds.
inline double ownCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}
