#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Runs the event loop, waiting for events, until `done` says so (asked every 20 ms).
void runEventLoopUntil(const std::function<bool()> &done);
void runEventLoopFor(int ms);

// Process CPU time (all threads, user and system) over wall time since start().
class CpuShare
{
public:
    void start();
    double cpuSeconds() const;
    double wallSeconds() const;
    double share() const { return cpuSeconds() / wallSeconds(); } // 1.0 = one core

private:
    double m_cpu0 = 0;
    double m_wall0 = 0;
};

double residentMiB();
// "1.23 0.98 0.71": the load averages, to show how busy the machine was.
QString loadAverage();
double percentile(std::vector<double> values, double p);

// The kernel's count of datagrams it dropped for want of room on the UDP sockets bound to
// this local port (the drops column of /proc/net/udp and /proc/net/udp6).
qint64 kernelDropsOnPort(quint16 port);

// bench_feeder, started as a process of its own beside this benchmark.
class Feeder
{
public:
    explicit Feeder(const QStringList &arguments);
    ~Feeder();
    QString readLine(int timeoutMs = 5000);
    void write(const QByteArray &bytes);
    // Takes "sent N failed M" if it has come, without waiting: for polling from an event loop.
    bool takeReport();
    // Waits for "sent N failed M"; false if it did not come.
    bool waitForReport(int timeoutMs);
    bool finished() const { return m_process.state() == QProcess::NotRunning; }
    qint64 sent() const { return m_sent; }
    qint64 failed() const { return m_failed; }
    double seconds() const { return m_seconds; }

private:
    bool parseReport(const QString &line);

    QProcess m_process;
    qint64 m_sent = -1;
    qint64 m_failed = -1;
    double m_seconds = 0;
};
