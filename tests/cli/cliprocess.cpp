/*
 * Test helpers that run kseries-cli as a child process and capture the UDP traffic it sends to
 * loopback. CliProcess starts the program; finish waits while the event loop turns, then resultOf
 * gathers the exit code and output. LoopbackSink binds one socket at an ephemeral port and keeps
 * adding datagrams across receive and settle calls.
 */
#include "cliprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QTest>

#include <csignal>

namespace {

// A process still running is killed and reaped before its pipes are read. Its result then has
// exitCode -1 and a note in err.
CliResult resultOf(QProcess &process, bool ended)
{
    CliResult result;
    if (!ended) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("kseries-cli did not end\n");
    }
    // A crash or kill gives -1 rather than whatever code QProcess reports.
    result.exitCode = ended && process.exitStatus() == QProcess::NormalExit ? process.exitCode()
                                                                            : -1;
    result.out =
        QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    result.err += QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

} // namespace

CliResult runCli(const QStringList &arguments, const QByteArray &input)
{
    CliProcess cli(arguments);
    if (!input.isEmpty())
        cli.process().write(input);
    // Stdin is closed even when empty, so a program reading to end of input can finish.
    cli.process().closeWriteChannel();
    return cli.finish(30000);
}

LoopbackSink::LoopbackSink()
{
    m_socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8 * 1024 * 1024);
    m_socket.bind(QHostAddress::AnyIPv4, 0);
}

void LoopbackSink::readPending()
{
    while (m_socket.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket.receiveDatagram();
        m_received.append({datagram.destinationAddress().toString(), datagram.data()});
    }
}

const QVector<LoopbackSink::Datagram> &LoopbackSink::receive(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    readPending();
    // m_received is never cleared, so count includes datagrams from earlier calls.
    while (m_received.size() < count && !deadline.hasExpired()) {
        // Waits in slices of 1 to 50 ms, so the deadline is checked often; with 120 ms left it
        // waits 50.
        m_socket.waitForReadyRead(int(qMin<qint64>(50, qMax<qint64>(1, deadline.remainingTime()))));
        readPending();
    }
    return m_received;
}

const QVector<LoopbackSink::Datagram> &LoopbackSink::settle(int timeoutMs)
{
    // INT_MAX is never reached, so this reads until the timeout.
    return receive(INT_MAX, timeoutMs);
}

CliProcess::CliProcess(const QStringList &arguments, const QString &workingDirectory)
{
    if (!workingDirectory.isEmpty())
        m_process.setWorkingDirectory(workingDirectory);
    m_process.start(QStringLiteral(KSERIES_CLI_PATH), arguments);
    m_process.waitForStarted();
}

CliProcess::~CliProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

void CliProcess::signal(int signal)
{
    ::kill(pid_t(m_process.processId()), signal);
}

CliResult CliProcess::finish(int timeoutMs)
{
    // qWaitFor processes events while waiting, so the test's own sockets can answer.
    const bool ended = QTest::qWaitFor(
        [this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    return resultOf(m_process, ended);
}

quint16 freeUdpPort()
{
    QUdpSocket free;
    // The socket closes on return, so another binder may take the port first.
    return free.bind(QHostAddress::AnyIPv4, 0) ? free.localPort() : 0;
}

QString writeTargets(const QString &dir, int count)
{
    const QString fileName = dir + QStringLiteral("/targets-%1.txt").arg(count);
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    for (int i = 0; i < count; ++i)
        file.write(QStringLiteral("127.0.%1.%2\n").arg(i / 250).arg(i % 250 + 2).toLatin1());
    return fileName;
}
