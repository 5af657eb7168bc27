#pragma once

#include <QObject>

class QSocketNotifier;

// Ctrl-C (SIGINT) and SIGTERM as a signal of the event loop. The handler only writes a byte
// into a pipe; the loop reads it and emits stopRequested(), so nothing unsafe runs inside
// the handler. Once made, the two signals no longer end the program by themselves.
class StopSignals : public QObject
{
    Q_OBJECT
public:
    explicit StopSignals(QObject *parent = nullptr);
    ~StopSignals() override;

    bool stopped() const { return m_stopped; }

Q_SIGNALS:
    void stopRequested();

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
    bool m_stopped = false;
};
