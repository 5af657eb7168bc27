#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QProcess>
#include <QStringList>
#include <QUdpSocket>
#include <QVector>
#include <functional>

// kseries-cli as a child process, and what a test needs around it.

struct CliResult
{
    int exitCode = -1; // -1: it did not end normally
    QStringList out;   // standard output, a line each
    QString err;
};

// Runs kseries-cli to its end (30 s at most) with `input` on its standard input, keeping the
// event loop turning meanwhile, so sockets of the test can answer it.
CliResult runCli(const QStringList &arguments, const QByteArray &input = {});

// Every datagram to any loopback address at one port: a socket on all IPv4 addresses.
class LoopbackSink
{
public:
    struct Datagram
    {
        QString to;
        QByteArray data;
    };

    LoopbackSink();
    quint16 port() const { return m_socket.localPort(); }
    bool isValid() const { return m_socket.state() == QAbstractSocket::BoundState; }

    // Reads what has arrived; waits up to timeoutMs for `count` in all.
    const QVector<Datagram> &receive(int count, int timeoutMs = 5000);
    // Reads for timeoutMs, whatever comes.
    const QVector<Datagram> &settle(int timeoutMs);
    const QVector<Datagram> &received() const { return m_received; }

private:
    void readPending();

    QUdpSocket m_socket;
    QVector<Datagram> m_received;
};

// A kseries-cli of the test's own, started and left running.
class CliProcess
{
public:
    // Started in `workingDirectory` when one is given, else in the test's own.
    explicit CliProcess(const QStringList &arguments, const QString &workingDirectory = {});
    ~CliProcess();
    QProcess &process() { return m_process; }
    void signal(int signal);
    // Waits for the end (up to timeoutMs, the event loop turning); the result as runCli's.
    CliResult finish(int timeoutMs = 10000);

private:
    QProcess m_process;
};

// A UDP port that was free a moment ago (0 when none could be bound), for a program to bind.
quint16 freeUdpPort();

// A file of `count` loopback targets 127.0.x.y from 127.0.0.2 on, in `dir`.
QString writeTargets(const QString &dir, int count);
