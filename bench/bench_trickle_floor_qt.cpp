// The Qt floor for bench_serial_trickle: bench_trickle_floor's reading on a Qt event loop,
// and nothing else. A notifier wakes it for the first byte of a reception, a 10 ms timer
// for its end, when it reads what came; no window, no logs.
//
//   bench_trickle_floor_qt PATH SECONDS
//
// At the end it prints "cpu SECONDS bytes N reads N", as bench_trickle_floor does.

#include "trickleread.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const int fd = openRawForReading(argv[1]);
    if (fd < 0)
        return 1;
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
    const double started = ownCpuSeconds();
    app.exec();
    const double cpu = ownCpuSeconds() - started;
    std::printf("cpu %.6f bytes %lld reads %lld\n", cpu, bytes, reads);
    close(fd);
    return 0;
}
