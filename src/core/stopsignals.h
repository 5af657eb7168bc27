#pragma once

#include <QObject>

class QSocketNotifier;

// Ctrl-C (SIGINT), SIGTERM and a closed terminal (SIGHUP, unless started ignoring it, as
// under nohup) ask the work in progress to stop. The handler only notes the signal and writes
// a byte into a pipe: the sender reads the note between two writes (so a long send stops at
// once, whatever the event loop is doing), and the event loop reads the pipe and emits
// stopRequested(). After the first signal they all go back to their default, so a second one
// ends the program at once, as a user pressing Ctrl-C twice expects.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    // What a signal does to a system call that waits, such as a read of a slow input:
    // interrupted, it returns, so that the program hears the signal there too (a command line
    // reading a trickling pipe); restarted, the call goes on (a window, whose libraries need
    // not expect it).
    enum class SlowCalls
    {
        Interrupted,
        Restarted
    };
    explicit StopSignals(SlowCalls slowCalls = SlowCalls::Interrupted, QObject *parent = nullptr);
    ~StopSignals() override;

    // The signal that asked to stop, 0 while none has; safe to ask at any moment.
    static int pending();
    // "SIGINT", "SIGTERM", "SIGHUP".
    static QString name(int signal);

Q_SIGNALS:
    void stopRequested(int signal);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
