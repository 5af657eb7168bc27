// The window's start against a Qt Widgets hello-world (bench_start_ref, a main window with
// ten widgets), on an X display: run it under a virtual one,
//
//   xvfb-run -a build-release/bench/bench_start [--rounds N] [KSERIES [OTHER_BUILD...]]
//
// Rounds of one run of each program, the order turning every round, after one round that
// only fills the page cache. For each run: the time from the spawn to the MapNotify of the
// child's first top-level window (told by its _NET_WM_PID), the child's CPU time once it
// is idle (no CPU for 300 ms; killed then, its rusage read as it is reaped), and its
// resident memory when idle. Each run has a settings folder of its own, empty: a first run.
// Other builds of the program given after the first join the same rounds. A second reference,
// bench_start_ref_libs, is the hello-world with the libraries the program must load
// (QtNetwork, QtSerialPort and theirs): what is left above it is the program's own.

#include "benchstats.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr int IdleQuietMs = 300;  // no CPU for this long: idle
constexpr int IdlePollMs = 20;
constexpr double IdleSlackMs = 0.5; // what a quiet child may still use in that time
constexpr int TimeoutMs = 20000;

double monotonicMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

double timevalMs(const timeval &t)
{
    return double(t.tv_sec) * 1e3 + double(t.tv_usec) / 1e3;
}

// CPU time of every thread of the process that is still running, in ms.
double runningCpuMs(pid_t pid)
{
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    DIR *tasks = opendir(folder.c_str());
    if (!tasks)
        return -1;
    double total = 0;
    while (const dirent *entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string path = folder + "/" + entry->d_name + "/schedstat";
        if (FILE *file = std::fopen(path.c_str(), "r")) {
            unsigned long long ns = 0;
            if (std::fscanf(file, "%llu", &ns) == 1)
                total += double(ns) / 1e6;
            std::fclose(file);
        }
    }
    closedir(tasks);
    return total;
}

double residentMiB(pid_t pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/status";
    FILE *file = std::fopen(path.c_str(), "r");
    if (!file)
        return -1;
    char line[256];
    double kib = -1;
    while (std::fgets(line, sizeof line, file)) {
        if (std::sscanf(line, "VmRSS: %lf kB", &kib) == 1)
            break;
    }
    std::fclose(file);
    return kib / 1024;
}

struct Program
{
    std::string name;
    std::string path;
    std::vector<double> mappedMs;
    std::vector<double> cpuMs;
    std::vector<double> residentMiB;
    int failures = 0;
};

struct Sample
{
    bool ok = false;
    double mappedMs = 0;
    double cpuMs = 0;
    double residentMiB = 0;
};

class Display
{
public:
    bool open()
    {
        int screenNumber = 0;
        m_connection = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(m_connection))
            return false;
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber; ++i)
            xcb_screen_next(&screens);
        // Top-level windows are the root's children: their maps come as its substructure.
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, screens.data->root, XCB_CW_EVENT_MASK, &mask);
        const char name[] = "_NET_WM_PID";
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> atom(
            xcb_intern_atom_reply(m_connection,
                                  xcb_intern_atom(m_connection, 0, sizeof name - 1, name), nullptr),
            &std::free);
        if (!atom)
            return false;
        m_pidAtom = atom->atom;
        xcb_flush(m_connection);
        return true;
    }

    ~Display()
    {
        if (m_connection)
            xcb_disconnect(m_connection);
    }

    void drain()
    {
        while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
            std::free(event);
    }

    // Waits for a top-level window of this process to be mapped: the time it was seen, or -1.
    double waitForMap(pid_t pid, double deadlineMs)
    {
        for (;;) {
            while (xcb_generic_event_t *event = xcb_poll_for_event(m_connection)) {
                const double now = monotonicMs();
                const bool mapped = (event->response_type & 0x7f) == XCB_MAP_NOTIFY &&
                                    windowPid(reinterpret_cast<xcb_map_notify_event_t *>(event)
                                                  ->window) == pid;
                std::free(event);
                if (mapped)
                    return now;
            }
            if (xcb_connection_has_error(m_connection))
                return -1;
            const double left = deadlineMs - monotonicMs();
            if (left <= 0)
                return -1;
            pollfd waiting{xcb_get_file_descriptor(m_connection), POLLIN, 0};
            poll(&waiting, 1, int(left) + 1);
        }
    }

private:
    pid_t windowPid(xcb_window_t window)
    {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(m_connection,
                                   xcb_get_property(m_connection, 0, window, m_pidAtom,
                                                    XCB_ATOM_CARDINAL, 0, 1),
                                   nullptr),
            &std::free);
        if (!reply || xcb_get_property_value_length(reply.get()) != 4)
            return -1;
        return pid_t(*static_cast<uint32_t *>(xcb_get_property_value(reply.get())));
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
};

// The environment of a child: this one, drawn on the X display, its settings in a folder
// of its own.
std::vector<std::string> childEnvironment(const std::string &configFolder)
{
    std::vector<std::string> result;
    for (char **variable = environ; *variable; ++variable) {
        const std::string text = *variable;
        if (text.rfind("QT_QPA_PLATFORM=", 0) != 0 && text.rfind("XDG_CONFIG_HOME=", 0) != 0)
            result.push_back(text);
    }
    result.push_back("QT_QPA_PLATFORM=xcb");
    result.push_back("XDG_CONFIG_HOME=" + configFolder);
    return result;
}

Sample runOnce(Display &display, const Program &program, const std::string &scratch, int run)
{
    Sample sample;
    const std::string configFolder = scratch + "/config-" + std::to_string(run);
    mkdir(configFolder.c_str(), 0700);
    std::vector<std::string> environment = childEnvironment(configFolder);
    std::vector<char *> envp;
    for (std::string &text : environment)
        envp.push_back(text.data());
    envp.push_back(nullptr);
    char *argv[] = {const_cast<char *>(program.path.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    display.drain();
    const double start = monotonicMs();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        std::fprintf(stderr, "%s: %s\n", argv[0], std::strerror(spawned));
        return sample;
    }
    const double mapped = display.waitForMap(pid, start + TimeoutMs);
    bool idle = false;
    if (mapped >= 0) {
        double quietSince = monotonicMs();
        double quietCpu = runningCpuMs(pid);
        while (!idle && quietCpu >= 0 && monotonicMs() < start + TimeoutMs) {
            usleep(IdlePollMs * 1000);
            const double cpu = runningCpuMs(pid);
            const double now = monotonicMs();
            if (cpu < 0 || cpu - quietCpu > IdleSlackMs) {
                quietCpu = cpu;
                quietSince = now;
            } else if (now - quietSince >= IdleQuietMs) {
                idle = true;
            }
        }
        sample.residentMiB = residentMiB(pid);
    }
    // Killed outright: its rusage is then the CPU it took to come to rest, nothing after.
    kill(pid, SIGKILL);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    sample.ok = mapped >= 0 && idle && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    sample.mappedMs = mapped - start;
    sample.cpuMs = timevalMs(usage.ru_utime) + timevalMs(usage.ru_stime);
    return sample;
}


std::string loadAverage()
{
    char text[64] = {};
    if (FILE *file = std::fopen("/proc/loadavg", "r")) {
        if (!std::fgets(text, sizeof text, file))
            text[0] = 0;
        std::fclose(file);
    }
    std::string result(text);
    const std::size_t third = result.find(' ', result.find(' ', result.find(' ') + 1) + 1);
    return result.substr(0, third);
}

} // namespace

int main(int argc, char *argv[])
{
    std::vector<Program> programs = {
        {"hello-world", KSERIES_START_REF_PATH, {}, {}, {}, 0},
        {"hello + net, serial", KSERIES_START_REF_LIBS_PATH, {}, {}, {}, 0}};
    std::string program = KSERIES_PATH;
    bool programGiven = false;
    std::vector<std::string> otherBuilds;
    int rounds = 15;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--rounds" && i + 1 < argc) {
            rounds = std::max(1, std::atoi(argv[++i]));
        } else if (argument.rfind('-', 0) == 0) {
            std::fprintf(stderr, "usage: %s [--rounds N] [KSERIES [OTHER_BUILD...]]\n", argv[0]);
            return 2;
        } else if (!programGiven) {
            program = argument;
            programGiven = true;
        } else {
            otherBuilds.push_back(argument);
        }
    }
    programs.push_back({"kseries", program, {}, {}, {}, 0});
    for (const std::string &build : otherBuilds)
        programs.push_back({build, build, {}, {}, {}, 0});

    Display display;
    if (!std::getenv("DISPLAY") || !display.open()) {
        std::fprintf(stderr, "bench_start needs an X display: run it under xvfb-run -a\n");
        return 2;
    }
    char scratchTemplate[] = "/tmp/bench_start.XXXXXX";
    if (!mkdtemp(scratchTemplate)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string scratch = scratchTemplate;

    int run = 0;
    // One round unmeasured: every program, library and font read once into the caches.
    for (const Program &p : programs)
        runOnce(display, p, scratch, run++);
    const std::size_t count = programs.size();
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < count; ++i) {
            Program &p = programs[(std::size_t(round) + i) % count];
            const Sample sample = runOnce(display, p, scratch, run++);
            if (!sample.ok) {
                ++p.failures;
                continue;
            }
            p.mappedMs.push_back(sample.mappedMs);
            p.cpuMs.push_back(sample.cpuMs);
            p.residentMiB.push_back(sample.residentMiB);
        }
    }
    const std::string removal = "rm -rf '" + scratch + "'";
    if (std::system(removal.c_str()) != 0)
        std::fprintf(stderr, "could not remove %s\n", scratch.c_str());

    std::printf("start, %d rounds (load %s): spawn -> window mapped, CPU to idle, ms; "
                "resident when idle, MiB\n",
                rounds, loadAverage().c_str());
    std::printf("program              mapped median  mapped min  cpu median  cpu min  idle MiB  "
                "failed\n");
    bool allRan = true;
    for (const Program &p : programs) {
        std::printf("%-20s %13.1f  %10.1f  %10.1f  %7.1f  %8.1f  %6d\n", p.name.c_str(),
                    median(p.mappedMs), minimum(p.mappedMs), median(p.cpuMs), minimum(p.cpuMs),
                    median(p.residentMiB), p.failures);
        allRan = allRan && p.failures == 0;
    }
    for (std::size_t i = 1; i < count; ++i) {
        const Program &p = programs[i];
        const Program &ref = programs[0];
        std::printf("%s / hello-world: mapped %.2f (min %.2f, paired %.2f)  cpu %.2f (min %.2f, "
                    "paired %.2f)  idle memory %.2f\n",
                    p.name.c_str(), median(p.mappedMs) / median(ref.mappedMs),
                    minimum(p.mappedMs) / minimum(ref.mappedMs),
                    pairedRatio(p.mappedMs, ref.mappedMs), median(p.cpuMs) / median(ref.cpuMs),
                    minimum(p.cpuMs) / minimum(ref.cpuMs), pairedRatio(p.cpuMs, ref.cpuMs),
                    median(p.residentMiB) / median(ref.residentMiB));
    }
    std::printf("goal: the window mapped and the CPU to idle within 1.15x of the hello-world\n");
    return allRan ? 0 : 1;
}
