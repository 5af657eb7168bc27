#pragma once

#include "framesender.h"
#include "sessionbench.h"

#include <QElapsedTimer>
#include <functional>

// A session whose sender reports each write instead of making it, with the time it was made,
// and can be told to fail one: the runners' frames, their order and their spacing, with
// nothing on the wire. UDP goes to one target, 127.0.0.2.
class DryRunBench : public SessionBench
{
public:
    explicit DryRunBench(bool serialUp = false, bool udpUp = true);

    struct Write
    {
        DeliveryLink link;
        QByteArray bytes;
        qint64 atNs; // since the bench was made
    };
    QVector<Write> writes;

    // The write with this index (counting those that failed) throws AppError instead.
    int failAt = -1;
    // Runs after each write with the number made so far, inside the send.
    std::function<void(int)> afterWrite;
    // Runs `action` once `count` writes have been made, from the event loop: after the tick
    // that made the write, before any timer of the runner is due again.
    void afterWrites(int count, std::function<void()> action);

    // The bytes of writes [from, from + count), in hex, one entry per write.
    QStringList hex(int from = 0, int count = -1) const;
    // Milliseconds from write `a` to write `b`.
    double msBetween(int a, int b) const;
    // Nanoseconds since the bench was made, on the writes' clock.
    qint64 nowNs() const { return m_clock.nsecsElapsed(); }

private:
    QElapsedTimer m_clock;
    int m_attempts = 0;
};
