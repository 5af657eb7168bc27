// How long one channel-slider change takes, end to end: from the slider's value change to
// the datagram handed to the socket, through the real handler, the real FrameSender and the
// real steady pause. Two cases: one loopback target, and "IP ALL" over 20 loopback targets
// (127.0.0.1 .. 127.0.0.20), a receiver bound on each. Every datagram is checked to arrive.
//
//   bench_slider [changes]      (default 400 per case; runs offscreen unless told otherwise)
//
// The yardstick is a C sender in this process: after each change, the same datagram the
// change sent, to the same targets from a plain socket, with the same 1 ms pause after each
// datagram where the program's sender keeps one, timed the same way. The program's times are
// printed as ratios to its times.

#include "formdriver.h"
#include "framesender.h"
#include "recorders.h"
#include "session.h"
#include "targetlist.h"
#include "tform1.h"
#include "udplink.h"
#include "udpreceiver.h"

#include <QApplication>
#include <QScrollBar>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d)
{
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Stats
{
    double median;
    double p95;
    double max;
};

Stats stats(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&](double q) {
        const auto i = std::size_t(std::ceil(q * double(values.size()))) - 1;
        return values.at(std::min(i, values.size() - 1));
    };
    return {at(0.5), at(0.95), values.back()};
}

// The same change as the program makes it, with nothing else: a datagram to each target
// from a plain socket, and where the program pauses, the same 1 ms pause after each one.
class CSender
{
public:
    CSender(const QStringList &addresses, quint16 port)
        : m_fd(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0))
    {
        for (const QString &address : addresses) {
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_port = htons(port);
            ::inet_pton(AF_INET, address.toLatin1().constData(), &to.sin_addr);
            m_targets.push_back(to);
        }
    }
    ~CSender() { ::close(m_fd); }
    CSender(const CSender &) = delete;
    CSender &operator=(const CSender &) = delete;

    // Returns when the last datagram, and its pause, are done; each datagram's hand-over
    // time is stamped, as the program's pause stamps it.
    void send(const QByteArray &datagram, bool pause, std::vector<Clock::time_point> &stamps)
    {
        for (const sockaddr_in &to : m_targets) {
            ::sendto(m_fd, datagram.constData(), size_t(datagram.size()), 0,
                     reinterpret_cast<const sockaddr *>(&to), sizeof to);
            if (pause) {
                stamps.push_back(Clock::now());
                pauseOneMillisecond();
            }
        }
    }

private:
    static void pauseOneMillisecond()
    {
        timespec until{};
        clock_gettime(CLOCK_MONOTONIC, &until);
        until.tv_nsec += 1'000'000;
        if (until.tv_nsec >= 1'000'000'000) {
            until.tv_nsec -= 1'000'000'000;
            ++until.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
        }
    }

    int m_fd;
    std::vector<sockaddr_in> m_targets;
};

// From a change's start to its first and last datagram handed over, and to its end.
struct Times
{
    std::vector<double> toFirst;
    std::vector<double> toLast;
    std::vector<double> total;

    void add(Clock::time_point start, const std::vector<Clock::time_point> &stamps,
             Clock::time_point end)
    {
        toFirst.push_back(microseconds((stamps.empty() ? end : stamps.front()) - start));
        toLast.push_back(microseconds((stamps.empty() ? end : stamps.back()) - start));
        total.push_back(microseconds(end - start));
    }
};

struct Result
{
    int targets;
    bool stamped;        // a pause follows each datagram, so its hand-over time is known
    Stats firstDatagram; // value change -> first datagram of the change handed to the socket
    Stats lastDatagram;  // value change -> last datagram of the change handed to the socket
    Stats handler;       // value change -> handler returns (what the window is blocked for)
    int datagrams;
    int expected;
    Stats referenceLast;    // the C sender's, from its start to its last datagram
    Stats referenceTotal;   // the C sender's, from its start to its end
    int referenceDatagrams; // the C sender's, received
};

bool run(const char *title, int targetCount, bool ipAll, int changes, Result &result)
{
    QStringList addresses;
    for (int i = 1; i <= targetCount; ++i)
        addresses << QStringLiteral("127.0.0.%1").arg(i);
    UdpReceiver receiver(addresses);
    if (!receiver.isValid()) {
        std::fprintf(stderr, "%s: cannot bind the loopback receivers\n", title);
        return false;
    }

    RecordingMessages messages;
    std::vector<Clock::time_point> pauseCalls;
    SessionOptions options;
    options.udpDestinationPort = receiver.port();
    options.pause = [&pauseCalls](int milliseconds) {
        pauseCalls.push_back(Clock::now()); // the datagram before it has been handed over
        steadyPause(milliseconds);
    };
    Session session(messages, options);
    TForm1 form(session);
    session.udp().activate(0);
    for (const QString &address : addresses)
        session.targets().append(address);
    if (!ipAll) {
        session.targets().setSendToAll(false);
        for (int row = 0; row < targetCount; ++row)
            session.targets().setChecked(row, true);
    }
    form.buildDeferredParts(); // "KB" made, as when it has been shown
    auto *slider = control<QScrollBar>(&form, QStringLiteral("ScrollBar20")); // "KB" CH_01

    CSender reference(addresses, receiver.port());
    std::vector<Clock::time_point> referenceStamps;

    constexpr int warmUp = 20;
    Times program, c;
    int received = 0;
    int referenceReceived = 0;
    for (int i = 0; i < warmUp + changes; ++i) {
        pauseCalls.clear();
        const int value = 1 + i % 998; // every change a real one
        const auto start = Clock::now();
        slider->setValue(value);
        const auto end = Clock::now();
        const QVector<UdpReceiver::Datagram> sent = receiver.receive(targetCount, 1000);
        received += int(sent.size());
        if (sent.isEmpty())
            continue;

        // The same datagram again, from the C sender, right after.
        referenceStamps.clear();
        const auto referenceStart = Clock::now();
        reference.send(sent.first().data, ipAll, referenceStamps);
        const auto referenceEnd = Clock::now();
        const QVector<UdpReceiver::Datagram> again = receiver.receive(targetCount, 1000);
        for (const UdpReceiver::Datagram &datagram : again)
            referenceReceived += datagram.data == sent.first().data ? 1 : 0;
        if (i >= warmUp) {
            program.add(start, pauseCalls, end);
            c.add(referenceStart, referenceStamps, referenceEnd);
        }
    }
    if (!messages.messages.isEmpty() || !messages.errors.isEmpty()) {
        std::fprintf(stderr, "%s: unexpected message box\n", title);
        return false;
    }
    result = {targetCount,
              ipAll,
              stats(program.toFirst),
              stats(program.toLast),
              stats(program.total),
              received,
              (warmUp + changes) * targetCount,
              stats(c.toLast),
              stats(c.total),
              referenceReceived};
    return true;
}

void print(const char *title, const Result &r)
{
    std::printf("%s\n", title);
    if (r.stamped && r.targets > 1)
        std::printf("%-4s to first datagram:     median %8.1f us  p95 %8.1f us  max %8.1f us\n", "",
                    r.firstDatagram.median, r.firstDatagram.p95, r.firstDatagram.max);
    if (r.stamped)
        std::printf("%-4s to last datagram:      median %8.1f us  p95 %8.1f us  max %8.1f us\n", "",
                    r.lastDatagram.median, r.lastDatagram.p95, r.lastDatagram.max);
    else
        std::printf("%-4s to last datagram:      no pause to stamp it; at most the handler time\n",
                    "");
    std::printf("%-4s handler (window busy): median %8.1f us  p95 %8.1f us  max %8.1f us\n", "",
                r.handler.median, r.handler.p95, r.handler.max);
    std::printf("%-4s datagrams received: %d of %d\n", "", r.datagrams, r.expected);
    if (r.stamped)
        std::printf("%-4s C sender, to last datagram: median %8.1f us  p95 %8.1f us  "
                    "(program x%.2f the C sender at the median, x%.2f at p95)\n",
                    "", r.referenceLast.median, r.referenceLast.p95,
                    r.lastDatagram.median / r.referenceLast.median,
                    r.lastDatagram.p95 / r.referenceLast.p95);
    std::printf("%-4s C sender, whole change:     median %8.1f us  p95 %8.1f us  (handler x%.2f "
                "the C sender at the median, x%.2f at p95); received %d of %d\n",
                "", r.referenceTotal.median, r.referenceTotal.p95,
                r.handler.median / r.referenceTotal.median, r.handler.p95 / r.referenceTotal.p95,
                r.referenceDatagrams, r.expected);
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int changes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;

    struct Case
    {
        const char *title;
        int targets;
        bool ipAll;
    };
    const Case cases[] = {
        {"1 target, \"IP ALL\" on (1 ms pause)", 1, true},
        {"1 target ticked, \"IP ALL\" off", 1, false},
        {"20 targets, \"IP ALL\" on (1 ms each)", 20, true},
    };
    std::printf("bench_slider: %d changes of the \"KB\" CH_01 slider per case, real steady pause\n",
                changes);
    bool ok = true;
    for (const Case &c : cases) {
        Result result;
        if (!run(c.title, c.targets, c.ipAll, changes, result)) {
            ok = false;
            continue;
        }
        print(c.title, result);
        ok = ok && result.datagrams == result.expected &&
             result.referenceDatagrams == result.expected;
    }
    return ok ? 0 : 1;
}
