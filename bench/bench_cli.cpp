// kseries-cli's start-up against programs that send the same frame: one with no Qt
// (bench_cli_ref_c) and the least a Qt program does (bench_cli_ref_qt; the same with a
// QSerialPort, bench_cli_ref_qt_serial; and binding its sockets first as kseries-cli does,
// with and without Qt's system proxy look-up). Rounds of one run of each, the order turning
// every round: the time from the spawn to the datagram's arrival on a loopback socket (the
// kernel's receive time, so a busy machine delays no reading of the clock) and the CPU time
// of the child. Then kseries-cli sending one level to 1, 10, 100 and 1000 loopback targets
// (127.0.x.y, all received on one socket): the time from the first datagram to the last
// against the 1 ms pacing floor between targets.
//
//   build/bench/bench_cli [--rounds N] [--startup-only] [KSERIES_CLI [OTHER_BUILD...]]
//
// Other builds of kseries-cli given after the first join the start-up rounds.

#include "benchstats.h"

#include "benchsupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// What kseries-cli's `comform` sends, and so every reference.
constexpr unsigned char ComformFrame[] = {0x01, 0x00, 0x01, 0x2C, 0x04, 0x04};
constexpr const char StartupAddress[] = "127.0.0.2";

struct StartProgram
{
    StartProgram(std::string name, std::string path, std::vector<std::string> arguments)
        : name(std::move(name)), path(std::move(path)), arguments(std::move(arguments))
    {
    }
    std::string name;
    std::string path;
    std::vector<std::string> arguments; // after the port has been filled in
    std::vector<double> startMs;
    std::vector<double> cpuMs;
    int failures = 0;
};

struct StartSample
{
    bool ok = false;
    double startMs = 0;
    double cpuMs = 0;
};

double realtimeMs(const timespec &t)
{
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double timevalMs(const timeval &t)
{
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

// A socket on 127.0.0.2, port 0, that stamps each datagram with its arrival time.
int openStartupSocket(quint16 *port)
{
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const int on = 1;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, StartupAddress, &address.sin_addr);
    socklen_t length = sizeof address;
    if (setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) != 0 ||
        bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        close(fd);
        return -1;
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// Reads one datagram: true with its arrival time if it is the frame expected.
bool receiveFrame(int fd, int timeoutMs, double *arrivalMs, bool *isFrame)
{
    pollfd waiting{fd, POLLIN, 0};
    if (poll(&waiting, 1, timeoutMs) <= 0)
        return false;
    unsigned char data[64];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    iovec io{data, sizeof data};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t size = recvmsg(fd, &message, 0);
    if (size < 0)
        return false;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    *arrivalMs = realtimeMs(now);
    for (cmsghdr *c = CMSG_FIRSTHDR(&message); c; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp;
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            *arrivalMs = realtimeMs(stamp);
        }
    }
    *isFrame = size == ssize_t(sizeof ComformFrame) &&
               std::memcmp(data, ComformFrame, sizeof ComformFrame) == 0;
    return true;
}

// One run: spawned with its output thrown away, timed to its datagram, reaped for its CPU.
StartSample startOnce(const StartProgram &program, int fd)
{
    StartSample sample;
    unsigned char stale[64];
    while (recv(fd, stale, sizeof stale, MSG_DONTWAIT) >= 0) {
    }
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(program.path.c_str()));
    for (const std::string &argument : program.arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    timespec start{};
    clock_gettime(CLOCK_REALTIME, &start);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(spawned));
        return sample;
    }
    double arrivalMs = 0;
    bool isFrame = false;
    const bool received = receiveFrame(fd, 10000, &arrivalMs, &isFrame);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    sample.ok = received && isFrame && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    sample.startMs = arrivalMs - realtimeMs(start);
    sample.cpuMs = timevalMs(usage.ru_utime) + timevalMs(usage.ru_stime);
    return sample;
}


void printRatio(const std::string &what, const StartProgram &a, const StartProgram &b)
{
    std::printf("%-36s  start %5.2f (min %5.2f, paired %5.2f)  cpu %5.2f (min %5.2f)\n",
                what.c_str(), median(a.startMs) / median(b.startMs),
                minimum(a.startMs) / minimum(b.startMs), pairedRatio(a.startMs, b.startMs),
                median(a.cpuMs) / median(b.cpuMs), minimum(a.cpuMs) / minimum(b.cpuMs));
}

// False when a run failed: every figure then stands on fewer runs than asked.
// Other builds of kseries-cli, if given, run in the same rounds: a build option is measured
// against the same machine state.
bool measureStartup(const std::string &cliPath, const std::vector<std::string> &otherBuilds,
                    int rounds)
{
    quint16 port = 0;
    const int fd = openStartupSocket(&port);
    if (fd < 0) {
        std::fprintf(stderr, "cannot bind a UDP socket on %s\n", StartupAddress);
        return false;
    }
    const std::string portText = std::to_string(port);
    std::vector<StartProgram> programs = {
        {"kseries-cli",
         cliPath,
         {"--udp", StartupAddress, "--udp-port", portText, "--local-port", "0", "--quiet",
          "comform"}},
        {"bench_cli_ref_qt", KSERIES_REF_QT_PATH, {StartupAddress, portText}},
        {"bench_cli_ref_qt_serial", KSERIES_REF_QT_SERIAL_PATH, {StartupAddress, portText}},
        {"bench_cli_ref_c", KSERIES_REF_C_PATH, {StartupAddress, portText}},
        {"ref_qt --bind", KSERIES_REF_QT_PATH, {StartupAddress, portText, "--bind"}},
        {"ref_qt --bind --no-proxy",
         KSERIES_REF_QT_PATH,
         {StartupAddress, portText, "--bind", "--no-proxy"}},
    };
    const std::size_t firstOtherBuild = programs.size();
    for (const std::string &build : otherBuilds)
        programs.emplace_back(build, build, programs[0].arguments);
    // One round unmeasured: every program and library read once into the page cache.
    for (const StartProgram &program : programs)
        startOnce(program, fd);
    const std::size_t count = programs.size();
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < count; ++i) {
            StartProgram &program = programs[(std::size_t(round) + i) % count];
            const StartSample sample = startOnce(program, fd);
            if (!sample.ok) {
                ++program.failures;
                continue;
            }
            program.startMs.push_back(sample.startMs);
            program.cpuMs.push_back(sample.cpuMs);
        }
    }
    close(fd);

    std::printf("start-up, %d rounds (load %s): spawn -> datagram arrived, CPU of the child, ms\n",
                rounds, qPrintable(loadAverage()));
    std::printf("program                   start median  start min  cpu median  cpu min  failed\n");
    bool allRan = true;
    for (const StartProgram &p : programs) {
        std::printf("%-24s  %12.2f  %9.2f  %10.2f  %7.2f  %6d\n", p.name.c_str(), median(p.startMs),
                    minimum(p.startMs), median(p.cpuMs), minimum(p.cpuMs), p.failures);
        allRan = allRan && p.failures == 0;
    }
    if (!allRan)
        return false;
    printRatio("kseries-cli / Qt reference", programs[0], programs[1]);
    printRatio("kseries-cli / C reference", programs[0], programs[3]);
    printRatio("Qt reference: with / without serial", programs[2], programs[1]);
    printRatio("bound Qt reference: proxy / none", programs[4], programs[5]);
    for (std::size_t i = firstOtherBuild; i < programs.size(); ++i)
        printRatio(programs[i].name + " / Qt reference", programs[i], programs[1]);
    std::printf("goal: kseries-cli's start within 2x of the Qt reference\n\n");
    return true;
}

struct Figures
{
    double startToFirstMs = 0;
    double firstToLastMs = 0;
    double wallMs = 0;
    int received = 0;
};

Figures runOnce(const QString &program, const QString &targetsFile, int targets, QUdpSocket &socket)
{
    Figures figures;
    QElapsedTimer clock;
    QProcess cli;
    clock.start();
    cli.start(program, {QStringLiteral("--targets"), targetsFile, QStringLiteral("--udp-port"),
                        QString::number(socket.localPort()), QStringLiteral("--local-port"),
                        QStringLiteral("0"), QStringLiteral("--quiet"), QStringLiteral("level"),
                        QStringLiteral("--model"), QStringLiteral("KA"), QStringLiteral("3"),
                        QStringLiteral("200")});
    double first = -1;
    double last = -1;
    while (figures.received < targets && clock.elapsed() < 60000) {
        if (!socket.waitForReadyRead(50)) {
            if (cli.state() == QProcess::NotRunning && !socket.hasPendingDatagrams())
                break;
            continue;
        }
        while (socket.hasPendingDatagrams()) {
            socket.receiveDatagram();
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (first < 0)
                first = now;
            last = now;
            ++figures.received;
        }
    }
    cli.waitForFinished(60000);
    figures.wallMs = double(clock.nsecsElapsed()) / 1e6;
    figures.startToFirstMs = first;
    figures.firstToLastMs = last - first;
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString program = QStringLiteral(KSERIES_CLI_PATH);
    bool programGiven = false;
    std::vector<std::string> otherBuilds;
    int rounds = 30;
    bool startupOnly = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, QByteArray(argv[++i]).toInt());
        } else if (argument == "--startup-only") {
            startupOnly = true;
        } else if (argument.startsWith('-')) {
            std::fprintf(stderr,
                         "usage: %s [--rounds N] [--startup-only] [KSERIES_CLI [OTHER_BUILD...]]\n",
                         argv[0]);
            return 2;
        } else if (!programGiven) {
            program = QString::fromLocal8Bit(argument);
            programGiven = true;
        } else {
            otherBuilds.push_back(argument.toStdString());
        }
    }
    const bool startupMeasured = measureStartup(program.toStdString(), otherBuilds, rounds);
    if (startupOnly)
        return startupMeasured ? 0 : 1;
    QUdpSocket socket;
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8 * 1024 * 1024);
    // Every loopback address, one port: 127.0.x.y reaches it without leaving the machine.
    if (!socket.bind(QHostAddress::AnyIPv4, 0)) {
        std::fprintf(stderr, "cannot bind a UDP socket\n");
        return 1;
    }
    QTemporaryDir dir;
    std::printf("targets  received  start->first ms  first->last ms  floor ms  ratio  wall ms\n");
    for (int targets : {1, 10, 100, 1000}) {
        const QString fileName = dir.filePath(QStringLiteral("targets-%1").arg(targets));
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < targets; ++i)
            file.write(QStringLiteral("127.0.%1.%2\n").arg(i / 250).arg(i % 250 + 2).toLatin1());
        file.close();
        const Figures f = runOnce(program, fileName, targets, socket);
        // The pause follows every datagram, so between the first and the last lie
        // targets - 1 of them.
        const double floorMs = targets - 1;
        const QString ratio =
            targets > 1 ? QString::number(f.firstToLastMs / floorMs, 'f', 2) : QStringLiteral("-");
        std::printf("%7d  %8d  %15.1f  %14.1f  %8.0f  %5s  %7.1f\n", targets, f.received,
                    f.startToFirstMs, f.firstToLastMs, floorMs, qPrintable(ratio), f.wallMs);
    }
    std::printf("goal: ratio near 1 (the 1 ms pacing is the floor); start->first is the program's "
                "start-up\n");
    return startupMeasured ? 0 : 1;
}
