// The Qt floor for bench_serial_trickle: bench_trickle_floor's reading on a Qt event loop,
// and nothing else. A notifier wakes it for the first byte of a reception, a 10 ms timer
// for its end, when it reads what came; no window, no logs.
//
//   bench_trickle_floor_qt PATH SECONDS
//
// At the end it prints "cpu SECONDS bytes N reads N", as bench_trickle_floor does.

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace {

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const int fd = open(argv[1], O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::perror(argv[1]);
        return 1;
    }
    termios raw{};
    if (tcgetattr(fd, &raw) == 0) {
        cfmakeraw(&raw);
        tcsetattr(fd, TCSANOW, &raw);
    }
    long long bytes = 0, reads = 0;
    QSocketNotifier firstByte(fd, QSocketNotifier::Read);
    QTimer gathered;
    gathered.setSingleShot(true);
    gathered.setTimerType(Qt::PreciseTimer);
    gathered.setInterval(10);
    QObject::connect(&firstByte, &QSocketNotifier::activated, [&] {
        firstByte.setEnabled(false);
        gathered.start();
    });
    QObject::connect(&gathered, &QTimer::timeout, [&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(fd, buffer, sizeof buffer)) > 0)
            bytes += n;
        ++reads;
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            app.quit();
        else
            firstByte.setEnabled(true);
    });
    QTimer::singleShot(int(std::atof(argv[2]) * 1000), Qt::PreciseTimer, &app,
                       &QCoreApplication::quit);
    // The loop's CPU alone: Qt's own start is no part of reading.
    const double started = cpuSeconds();
    app.exec();
    const double cpu = cpuSeconds() - started;
    std::printf("cpu %.6f bytes %lld reads %lld\n", cpu, bytes, reads);
    close(fd);
    return 0;
}
