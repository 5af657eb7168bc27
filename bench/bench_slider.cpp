// How long one channel-slider change takes, end to end: from the slider's value change to
// the datagram handed to the socket, through the real handler, the real FrameSender and the
// real steady pause. Two cases: one loopback target, and "IP ALL" over 20 loopback targets
// (127.0.0.1 .. 127.0.0.20), a receiver bound on each. Every datagram is checked to arrive.
//
//   bench_slider [changes]      (default 400 per case; runs offscreen unless told otherwise)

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
#include <chrono>
#include <cmath>
#include <cstdio>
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

struct Result
{
    int targets;
    bool stamped;        // a pause follows each datagram, so its hand-over time is known
    Stats firstDatagram; // value change -> first datagram of the change handed to the socket
    Stats lastDatagram;  // value change -> last datagram of the change handed to the socket
    Stats handler;       // value change -> handler returns (what the window is blocked for)
    int datagrams;
    int expected;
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
    auto *slider = control<QScrollBar>(&form, QStringLiteral("ScrollBar20")); // "KB" CH_01

    constexpr int warmUp = 20;
    std::vector<double> toFirst;
    std::vector<double> toLast;
    std::vector<double> total;
    int received = 0;
    for (int i = 0; i < warmUp + changes; ++i) {
        pauseCalls.clear();
        const int value = 1 + i % 998; // every change a real one
        const auto start = Clock::now();
        slider->setValue(value);
        const auto end = Clock::now();
        const auto first = pauseCalls.empty() ? end : pauseCalls.front();
        const auto last = pauseCalls.empty() ? end : pauseCalls.back();
        received += int(receiver.receive(targetCount, 1000).size());
        if (i >= warmUp) {
            toFirst.push_back(microseconds(first - start));
            toLast.push_back(microseconds(last - start));
            total.push_back(microseconds(end - start));
        }
    }
    if (!messages.messages.isEmpty() || !messages.errors.isEmpty()) {
        std::fprintf(stderr, "%s: unexpected message box\n", title);
        return false;
    }
    result = {targetCount,
              ipAll,
              stats(toFirst),
              stats(toLast),
              stats(total),
              received,
              (warmUp + changes) * targetCount};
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
        ok = ok && result.datagrams == result.expected;
    }
    return ok ? 0 : 1;
}
