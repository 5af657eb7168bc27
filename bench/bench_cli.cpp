// kseries-cli sending one level to 1, 10, 100 and 1000 loopback targets (127.0.x.y, all
// received on one socket): the time from the first datagram to the last against the 1 ms
// pacing floor between targets, and the time from the program's start to its first datagram.
//
//   build/bench/bench_cli [PATH_TO_KSERIES_CLI]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <cstdio>

namespace {

struct Figures
{
    double startToFirstMs = 0;
    double firstToLastMs = 0;
    double wallMs = 0;
    int received = 0;
};

Figures runOnce(const QString &program, const QString &targetsFile, int targets, QUdpSocket &socket)
{
    Figures figures;
    QElapsedTimer clock;
    QProcess cli;
    clock.start();
    cli.start(program, {QStringLiteral("--targets"), targetsFile, QStringLiteral("--udp-port"),
                        QString::number(socket.localPort()), QStringLiteral("--local-port"),
                        QStringLiteral("0"), QStringLiteral("--quiet"), QStringLiteral("level"),
                        QStringLiteral("--model"), QStringLiteral("KA"), QStringLiteral("3"),
                        QStringLiteral("200")});
    double first = -1;
    double last = -1;
    while (figures.received < targets && clock.elapsed() < 60000) {
        if (!socket.waitForReadyRead(50)) {
            if (cli.state() == QProcess::NotRunning && !socket.hasPendingDatagrams())
                break;
            continue;
        }
        while (socket.hasPendingDatagrams()) {
            socket.receiveDatagram();
            const double now = double(clock.nsecsElapsed()) / 1e6;
            if (first < 0)
                first = now;
            last = now;
            ++figures.received;
        }
    }
    cli.waitForFinished(60000);
    figures.wallMs = double(clock.nsecsElapsed()) / 1e6;
    figures.startToFirstMs = first;
    figures.firstToLastMs = last - first;
    return figures;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QString program =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(KSERIES_CLI_PATH);
    QUdpSocket socket;
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 8 * 1024 * 1024);
    // Every loopback address, one port: 127.0.x.y reaches it without leaving the machine.
    if (!socket.bind(QHostAddress::AnyIPv4, 0)) {
        std::fprintf(stderr, "cannot bind a UDP socket\n");
        return 1;
    }
    QTemporaryDir dir;
    std::printf("targets  received  start->first ms  first->last ms  floor ms  ratio  wall ms\n");
    for (int targets : {1, 10, 100, 1000}) {
        const QString fileName = dir.filePath(QStringLiteral("targets-%1").arg(targets));
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        for (int i = 0; i < targets; ++i)
            file.write(QStringLiteral("127.0.%1.%2\n").arg(i / 250).arg(i % 250 + 2).toLatin1());
        file.close();
        const Figures f = runOnce(program, fileName, targets, socket);
        // The pause follows every datagram, so between the first and the last lie
        // targets - 1 of them.
        const double floorMs = targets - 1;
        const QString ratio =
            targets > 1 ? QString::number(f.firstToLastMs / floorMs, 'f', 2) : QStringLiteral("-");
        std::printf("%7d  %8d  %15.1f  %14.1f  %8.0f  %5s  %7.1f\n", targets, f.received,
                    f.startToFirstMs, f.firstToLastMs, floorMs, qPrintable(ratio), f.wallMs);
    }
    std::printf("goal: ratio near 1 (the 1 ms pacing is the floor); start->first is the program's "
                "start-up\n");
    return 0;
}
