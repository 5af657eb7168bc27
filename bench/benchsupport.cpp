/*
 * Helpers the benchmarks share: they run Qt's event loop for a while, measure the process's own
 * CPU time, resident memory and the machine's load, read the kernel's UDP drop counters, and run
 * bench_feeder as a child process. CpuShare takes a baseline of process CPU time and monotonic
 * wall time in start(), and its readings are differences from that baseline, so start() must come
 * first. Feeder starts the child in its constructor, and its report methods parse one "sent N
 * failed M seconds S" line into the counters, which stay -1 until a line matches.
 */
#include "benchsupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <sys/resource.h>

namespace {

// A monotonic clock is not moved by changes to the system time, so differences between two
// readings stay meaningful.
double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) {
        return double(t.tv_sec) + double(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

} // namespace

void runEventLoopUntil(const std::function<bool()> &done)
{
    // Asked once before any loop is made, so a condition that is already true returns at once.
    if (done())
        return;
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        if (done())
            loop.quit();
    });
    // done() is asked only from this timer, so a condition that turns true is noticed up to 20 ms
    // late; without the timer the nested loop would never quit.
    check.start(20);
    loop.exec();
}

void runEventLoopFor(int ms)
{
    QElapsedTimer timer;
    timer.start();
    // The wait ends at the first 20 ms check that is at or past `ms`, so runEventLoopFor(50)
    // returns after about 60 ms.
    runEventLoopUntil([&] { return timer.elapsed() >= ms; });
}

void CpuShare::start()
{
    m_cpu0 = processCpuSeconds();
    m_wall0 = monotonicSeconds();
}

double CpuShare::cpuSeconds() const
{
    return processCpuSeconds() - m_cpu0;
}

double CpuShare::wallSeconds() const
{
    return monotonicSeconds() - m_wall0;
}

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // The line reads like "VmRSS:   12345 kB": past the 6-character tag, the first word is the
        // size in kB, and 12345 / 1024 gives about 12.06 MiB; 0 when the file or the line is
        // missing.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

QString loadAverage()
{
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    const QList<QByteArray> parts = file.readAll().split(' ');
    // The first three space-separated fields of /proc/loadavg are the 1, 5 and 15 minute averages;
    // the rest of the line is dropped.
    return QString::fromLatin1(parts.mid(0, 3).join(' '));
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Nearest rank on the sorted copy, at index p·(n−1) rounded half up: for 5 values and p = 0.9,
    // 0.9·4 + 0.5 = 4.1 gives index 4, the largest. p runs from 0 for the smallest to 1 for the
    // largest.
    return values[size_t(p * double(values.size() - 1) + 0.5)];
}

qint64 kernelDropsOnPort(quint16 port)
{
    qint64 drops = 0;
    // The local address column ends in a colon and the port as four upper-case hex digits, so port
    // 5000 becomes ":1388".
    const QString portHex = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    for (const char *path : {"/proc/net/udp", "/proc/net/udp6"}) {
        QFile file(QString::fromLatin1(path));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> lines = file.readAll().split('\n');
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QStringList fields = QString::fromLatin1(lines.at(i).simplified()).split(u' ');
            if (fields.size() >= 13 && fields.at(1).endsWith(portHex))
                drops += fields.last().toLongLong();
        }
    }
    return drops;
}

Feeder::Feeder(const QStringList &arguments)
{
    // The child's standard error goes straight to this process's, which leaves its standard output
    // as the only stream that readLine and the report parsing see.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/bench_feeder"),
                    arguments);
    if (!m_process.waitForStarted())
        qFatal("cannot start bench_feeder: %s", qPrintable(m_process.errorString()));
}

Feeder::~Feeder()
{
    // The child's standard input is closed first. A child still running 5 s later is killed, and
    // the last wait reaps it.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished();
}

QString Feeder::readLine(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Waits in slices no longer than the deadline's remaining time, at least 1 ms each, until a
    // whole line is buffered, the deadline passes or the child exits; then it returns what
    // readLine gives, trimmed, which is empty when nothing came.
    while (!m_process.canReadLine() && !deadline.hasExpired() &&
           m_process.state() != QProcess::NotRunning)
        m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    return QString::fromLocal8Bit(m_process.readLine()).trimmed();
}

void Feeder::write(const QByteArray &bytes)
{
    m_process.write(bytes);
    m_process.waitForBytesWritten();
}

bool Feeder::takeReport()
{
    // canReadLine keeps a poll from taking half a line that is still arriving.
    return m_process.canReadLine() && parseReport(QString::fromLocal8Bit(m_process.readLine()));
}

bool Feeder::waitForReport(int timeoutMs)
{
    return parseReport(readLine(timeoutMs));
}

bool Feeder::parseReport(const QString &line)
{
    static const QRegularExpression report(
        QStringLiteral("^sent (\\d+) failed (\\d+) seconds ([0-9.]+)$"));
    // Trimmed before matching, so a trailing newline or carriage return does not defeat the
    // anchored $. On a mismatch the previous counters are left as they were.
    const QRegularExpressionMatch match = report.match(line.trimmed());
    if (!match.hasMatch())
        return false;
    m_sent = match.captured(1).toLongLong();
    m_failed = match.captured(2).toLongLong();
    m_seconds = match.captured(3).toDouble();
    return true;
}
