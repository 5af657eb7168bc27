/*
 * Builds the dry-run bench: it adds one UDP target, starts the clock and gives the sender a
 * callback that records each delivery with its time, or throws on the chosen attempt.
 */
#include "dryrunbench.h"

#include "conversion.h"
#include "formdriver.h"
#include "targetlist.h"

#include <QTimer>

DryRunBench::DryRunBench(bool serialUp, bool udpUp)
{
    session().targets().append(QStringLiteral("127.0.0.2"));
    m_clock.start();
    session().sender().startDryRun(serialUp, udpUp, [this](const Delivery &delivery) {
        // Attempts include failed ones, so after a failure each write index is one behind its
        // attempt index.
        if (m_attempts++ == failAt)
            throw AppError(QStringLiteral("write %1 failed").arg(failAt));
        writes.append({delivery.link, delivery.bytes, m_clock.nsecsElapsed()});
        if (afterWrite)
            afterWrite(int(writes.size()));
    });
}

QStringList DryRunBench::hex(int from, int count) const
{
    QStringList texts;
    const int end = count < 0 ? int(writes.size()) : qMin(int(writes.size()), from + count);
    for (int i = from; i < end; ++i)
        texts.append(hexOf(writes.at(i).bytes));
    return texts;
}

double DryRunBench::msBetween(int a, int b) const
{
    return double(writes.at(b).atNs - writes.at(a).atNs) / 1e6;
}

void DryRunBench::afterWrites(int count, std::function<void()> action)
{
    // Replaces any earlier afterWrite. The action runs only when exactly count writes are made,
    // and the zero-delay timer runs it outside the send.
    afterWrite = [count, action = std::move(action)](int made) {
        if (made == count)
            QTimer::singleShot(0, action);
    };
}
