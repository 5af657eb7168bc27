#pragma once

#include <QObject>

class QSocketNotifier;

// Tells when a port has bytes to read, and can be told to keep quiet without the event loop
// hearing of it: the loop watches an epoll set that holds the port, and keeping quiet leaves
// the port in the set waiting for nothing. Enabling or disabling a socket notifier instead wakes the loop
// each time (the glib loop signals itself on every change to what it polls), which a
// serial trickle would do twice a reception.
class PortReadiness : public QObject
{
    Q_OBJECT
public:
    explicit PortReadiness(QObject *parent = nullptr);
    ~PortReadiness() override;

    // Watches `fd`, armed. False where this system cannot: the port's own notifier must do.
    bool watch(int fd);
    // Watches nothing; before the port closes.
    void stop();
    // Disarmed, it stays quiet however much arrives, until armed again; only a hang-up is
    // still told. False when the system refused; the watch then stops.
    bool setArmed(bool armed);

Q_SIGNALS:
    void ready(); // armed and the port has bytes, or the port has gone away

private:
    int m_epoll = -1;
    int m_fd = -1;
    bool m_armed = false;
    QSocketNotifier *m_notifier = nullptr;
};
