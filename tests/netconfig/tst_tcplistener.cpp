#include "conversion.h"
#include "descriptorlimit.h"
#include "formdriver.h"
#include "netrig.h"
#include "tcplistener.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <map>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The listener in a child process (tcplistenerhost) whose descriptor limit, soft and hard,
// is set before it starts, and what it reports.
class ListenerProcess
{
public:
    ListenerProcess(int descriptorLimit, int connectionLimit)
    {
        m_process.setChildProcessModifier([descriptorLimit] {
            const rlimit limit{rlim_t(descriptorLimit), rlim_t(descriptorLimit)};
            ::setrlimit(RLIMIT_NOFILE, &limit);
        });
        // Under UndefinedBehaviorSanitizer a process with no descriptor left reports a bad
        // vptr at every virtual call it checks: the check tests memory through a pipe it
        // cannot open. Such a report says nothing about the listener, so it may not end it.
        const bool starved = connectionLimit > descriptorLimit;
        if (starved && qEnvironmentVariableIsSet("UBSAN_OPTIONS")) {
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("UBSAN_OPTIONS"),
                               environment.value(QStringLiteral("UBSAN_OPTIONS")) +
                                   QStringLiteral(":halt_on_error=0"));
            m_process.setProcessEnvironment(environment);
        }
        m_process.start(QStringLiteral(TCP_LISTENER_HOST), {QString::number(connectionLimit)});
    }
    ~ListenerProcess()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    // The port and limit it reports once listening; 0 until then.
    quint16 port() { return quint16(reported("port ").value(0).toUInt()); }
    int limit() { return reported("limit ").value(0).toInt(); }
    // The peer ports of the connections it took, in order.
    QStringList connected() { return reported("connected "); }
    // The lines telling on standard error that it stopped accepting.
    int pauseNotes()
    {
        m_errors += m_process.readAllStandardError();
        return int(m_errors.count("TCP listener: "));
    }
    QString errors() const { return QString::fromLocal8Bit(m_errors); }
    bool running() const { return m_process.state() == QProcess::Running; }

    // User and system time the process has taken, from /proc.
    double cpuSeconds() const
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(m_process.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        return double(fields.at(11).toLongLong() + fields.at(12).toLongLong()) /
               double(::sysconf(_SC_CLK_TCK));
    }

    // Waits until no connection has come for `quietMs`.
    void settle(int quietMs = 300)
    {
        QDeadlineTimer deadline(15000);
        qsizetype seen = -1;
        while (connected().size() != seen && !deadline.hasExpired()) {
            seen = connected().size();
            QTest::qWait(quietMs);
        }
    }

private:
    QStringList reported(const char *prefix)
    {
        m_output += m_process.readAllStandardOutput();
        QStringList values;
        for (const QByteArray &line : m_output.split('\n')) {
            if (line.startsWith(prefix))
                values << QString::fromLatin1(line.mid(int(qstrlen(prefix))));
        }
        return values;
    }

    QProcess m_process;
    QByteArray m_output;
    QByteArray m_errors;
};

// Peers that all connect at once from 127.0.0.9 without waiting: those the listener's queue
// cannot hold keep trying, as a controller's network stack does.
class PeerCrowd
{
public:
    PeerCrowd(quint16 port, int count)
    {
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            sockaddr_in address{};
            address.sin_family = AF_INET;
            ::inet_pton(AF_INET, "127.0.0.9", &address.sin_addr);
            socklen_t size = sizeof address;
            if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), size) != 0 ||
                ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size) != 0)
                qFatal("cannot make peer %d: %s", i, strerror(errno));
            const quint16 localPort = ntohs(address.sin_port);
            address.sin_port = htons(port);
            ::inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
            if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 &&
                errno != EINPROGRESS)
                qFatal("cannot connect peer %d: %s", i, strerror(errno));
            m_peers[QString::number(localPort)] = fd;
        }
    }
    ~PeerCrowd() { leaveAll(); }

    void leave(const QString &localPort)
    {
        const auto found = m_peers.find(localPort);
        QVERIFY(found != m_peers.end());
        ::close(found->second);
        m_peers.erase(found);
    }
    void leaveAll()
    {
        for (const auto &peer : m_peers)
            ::close(peer.second);
        m_peers.clear();
    }
    QStringList ports() const
    {
        QStringList ports;
        for (const auto &peer : m_peers)
            ports << peer.first;
        return ports;
    }
    // Peers refused or reset: none should be, they wait.
    int turnedAway() const
    {
        int count = 0;
        for (const auto &peer : m_peers) {
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(peer.second, SOL_SOCKET, SO_ERROR, &error, &size);
            count += error != 0;
        }
        return count;
    }

private:
    std::map<QString, int> m_peers; // local port: descriptor
};

} // namespace

// The listener on its own: where it binds, what a connection reports, and the writes of the
// MAC read.
class tst_TcpListener : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startFailures_data();
    void startFailures();
    void peersArePlainIPv4AndRepeat_data();
    void peersArePlainIPv4AndRepeat();
    void peerGoneWhileWaiting();
    void incomingBytesAreDropped();
    void writesReachEveryConnection();
    void failedWriteEndsTheLoop();
    void stopClosesConnections();
    void raiseTakesTheHardLimit();
    void waitsAtItsDescriptorLimit_data();
    void waitsAtItsDescriptorLimit();
};

void tst_TcpListener::startFailures_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port"); // -2: the port a squatter holds
    QTest::addColumn<QString>("reason");

    QTest::newRow("port in use") << "127.0.0.1" << -2 << "";
    QTest::newRow("not an address of this machine") << "192.0.2.1" << 0 << "";
    QTest::newRow("host name") << "localhost" << 3000 << "not a dotted IPv4 address";
    QTest::newRow("short form") << "127.1" << 3000 << "not a dotted IPv4 address";
    QTest::newRow("inner blank") << "127.0. 0.1" << 3000 << "not a dotted IPv4 address";
    QTest::newRow("port above 16 bits") << "127.0.0.1" << 70000 << "not a port number";
    QTest::newRow("negative port") << "" << -1 << "not a port number";
}

void tst_TcpListener::startFailures()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, reason);

    QTcpServer squatter;
    if (port == -2) {
        QVERIFY(squatter.listen(QHostAddress(address), 0));
        port = squatter.serverPort();
    }
    TcpListener listener;
    QSignalSpy changes(&listener, &TcpListener::listeningChanged);
    QString message;
    try {
        listener.start(address, port);
    } catch (const AppError &error) {
        message = error.message();
    }
    const QString shownAddress = address.isEmpty() ? QStringLiteral("0.0.0.0") : address;
    QVERIFY2(
        message.startsWith(
            QStringLiteral("Cannot listen for TCP on %1 port %2: ").arg(shownAddress).arg(port)),
        qPrintable(message));
    if (!reason.isEmpty())
        QVERIFY2(message.endsWith(reason), qPrintable(message));
    QVERIFY(!listener.isListening());
    QCOMPARE(listener.serverPort(), quint16(0));
    QCOMPARE(changes.size(), 0);
}

void tst_TcpListener::peersArePlainIPv4AndRepeat_data()
{
    QTest::addColumn<QString>("listenOn");
    QTest::newRow("every local IPv4 address") << "";
    QTest::newRow("one address") << "127.0.0.1";
}

void tst_TcpListener::peersArePlainIPv4AndRepeat()
{
    QFETCH(QString, listenOn);
    TcpListener listener;
    QSignalSpy changes(&listener, &TcpListener::listeningChanged);
    QSignalSpy connects(&listener, &TcpListener::clientConnected);
    listener.start(listenOn, 0);
    QVERIFY(listener.isListening());
    QCOMPARE(changes.size(), 1);
    QCOMPARE(changes[0][0].toBool(), true);

    auto first = connectPeer(QStringLiteral("127.0.0.5"), listener.serverPort());
    auto second = connectPeer(QStringLiteral("127.0.0.5"), listener.serverPort());
    QTRY_COMPARE(connects.size(), 2);
    QCOMPARE(connects[0][0].toString(), QStringLiteral("127.0.0.5"));
    QCOMPARE(connects[0][1].value<quint16>(), first->localPort());
    QCOMPARE(connects[1][0].toString(), QStringLiteral("127.0.0.5"));
    QCOMPARE(connects[1][1].value<quint16>(), second->localPort());
    QCOMPARE(listener.connectionCount(), 2);

    first->disconnectFromHost();
    QTRY_COMPARE(listener.connectionCount(), 1);
    QCOMPARE(connects.size(), 2);
}

// A controller that gives up (resets) while it waits in the queue for a free place is gone
// by its turn: it is neither announced nor kept, and the one after it is let in.
void tst_TcpListener::peerGoneWhileWaiting()
{
    TcpListener listener;
    listener.setConnectionLimit(1);
    QSignalSpy connects(&listener, &TcpListener::clientConnected);
    listener.start(QStringLiteral("127.0.0.1"), 0);
    auto first = connectPeer(QStringLiteral("127.0.0.5"), listener.serverPort());
    QTRY_COMPARE(listener.connectionCount(), 1);
    auto gone = connectPeer(QStringLiteral("127.0.0.6"), listener.serverPort());
    auto next = connectPeer(QStringLiteral("127.0.0.7"), listener.serverPort());
    const quint16 firstPort = first->localPort();
    const quint16 nextPort = next->localPort();
    resetPeer(*gone);
    QTest::qWait(100);
    QCOMPARE(connects.size(), 1); // both wait

    first->disconnectFromHost();
    QTRY_COMPARE(connects.size(), 2);
    QTest::qWait(100);
    QStringList announced;
    for (const QList<QVariant> &connect : connects)
        announced << QStringLiteral("%1 port %2").arg(connect[0].toString()).arg(connect[1].toUInt());
    QCOMPARE(announced, QStringList({QStringLiteral("127.0.0.5 port %1").arg(firstPort),
                                     QStringLiteral("127.0.0.7 port %1").arg(nextPort)}));
    QCOMPARE(listener.peerAddresses(), QStringList{QStringLiteral("127.0.0.7")});
}

void tst_TcpListener::incomingBytesAreDropped()
{
    TcpListener listener;
    listener.start(QStringLiteral("127.0.0.1"), 0);
    auto peer = connectPeer(QStringLiteral("127.0.0.6"), listener.serverPort());
    QTRY_COMPARE(listener.connectionCount(), 1);

    // A reply ended by 0x04, then bytes that never end: nothing comes back, and the
    // connection stays usable.
    peer->write(QByteArray::fromHex("0101044400C0A800E604") + QByteArray(5000, 'x'));
    QVERIFY(peer->waitForBytesWritten(1000));
    QVERIFY(drainPeer(*peer, 100).isEmpty());
    QCOMPARE(listener.connectionCount(), 1);
    listener.writeToEach({QByteArray::fromHex("010001400604")});
    QCOMPARE(hexOf(readPeer(*peer, 6)), QStringLiteral("01 00 01 40 06 04"));
}

void tst_TcpListener::writesReachEveryConnection()
{
    TcpListener listener;
    listener.start(QString(), 0);
    auto first = connectPeer(QStringLiteral("127.0.0.2"), listener.serverPort());
    auto second = connectPeer(QStringLiteral("127.0.0.3"), listener.serverPort());
    QTRY_COMPARE(listener.connectionCount(), 2);

    listener.writeToEach(
        {QByteArray::fromHex("010001400604"), QByteArray::fromHex("010104440004")});
    for (QTcpSocket *peer : {first.get(), second.get()})
        QCOMPARE(hexOf(readPeer(*peer, 12)), QStringLiteral("01 00 01 40 06 04 01 01 04 44 00 04"));
    QVERIFY(drainPeer(*first).isEmpty());
}

void tst_TcpListener::failedWriteEndsTheLoop()
{
    TcpListener listener;
    listener.start(QStringLiteral("127.0.0.1"), 0);
    auto first = connectPeer(QStringLiteral("127.0.0.2"), listener.serverPort());
    auto second = connectPeer(QStringLiteral("127.0.0.3"), listener.serverPort());
    QTRY_COMPARE(listener.connectionCount(), 2);

    // The first controller resets its connection before the listener has noticed.
    resetPeer(*first);
    QVERIFY_THROWS_EXCEPTION(AppError, listener.writeToEach({QByteArray::fromHex("010001400604")}));
    QVERIFY(drainPeer(*second).isEmpty()); // the loop ended at the first connection
    QCOMPARE(listener.connectionCount(), 1);

    listener.writeToEach({QByteArray::fromHex("010001400604")});
    QCOMPARE(hexOf(readPeer(*second, 6)), QStringLiteral("01 00 01 40 06 04"));
}

void tst_TcpListener::stopClosesConnections()
{
    TcpListener listener;
    QSignalSpy changes(&listener, &TcpListener::listeningChanged);
    listener.start(QStringLiteral("127.0.0.1"), 0);
    const quint16 port = listener.serverPort();
    auto peer = connectPeer(QStringLiteral("127.0.0.4"), port);
    QTRY_COMPARE(listener.connectionCount(), 1);

    listener.stop();
    QVERIFY(!listener.isListening());
    QCOMPARE(listener.connectionCount(), 0);
    QCOMPARE(changes.size(), 2);
    QCOMPARE(changes[1][0].toBool(), false);
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
    auto late = connectPeer(QStringLiteral("127.0.0.4"), port);
    QCOMPARE(late->state(), QAbstractSocket::UnconnectedState); // refused

    listener.stop(); // stopping again changes nothing
    QCOMPARE(changes.size(), 2);
}

void tst_TcpListener::raiseTakesTheHardLimit()
{
    rlimit before{};
    QCOMPARE(::getrlimit(RLIMIT_NOFILE, &before), 0);
    if (before.rlim_max < 64)
        QSKIP("the hard descriptor limit is too low to lower the soft one");
    rlimit lowered = before;
    lowered.rlim_cur = 32;
    QCOMPARE(::setrlimit(RLIMIT_NOFILE, &lowered), 0);
    QCOMPARE(descriptorLimit(), 32);

    const int raised = raiseDescriptorLimit();
    rlimit after{};
    ::getrlimit(RLIMIT_NOFILE, &after);
    ::setrlimit(RLIMIT_NOFILE, &before);
    QCOMPARE(after.rlim_cur, before.rlim_max);
    QCOMPARE(rlim_t(raised), std::min<rlim_t>(before.rlim_max, INT_MAX));
}

void tst_TcpListener::waitsAtItsDescriptorLimit_data()
{
    QTest::addColumn<int>("connectionLimit"); // 0: from the descriptor limit
    QTest::addColumn<QString>("told");

    QTest::newRow("connection limit reached") << 0 << "connections open, as many as it takes";
    QTest::newRow("descriptors run out first") << 100000 << "cannot accept a connection";
}

// A listener with 160 descriptors and a crowd of 300 peers: it takes what it can, the rest
// wait without costing it time, and they get in as others leave. A listener that keeps
// retrying the accept spins at most of a core; one that waits stays near 0 %. The bound,
// 20 % of a core over 2 s, leaves room for a busy machine.
void tst_TcpListener::waitsAtItsDescriptorLimit()
{
    QFETCH(int, connectionLimit);
    QFETCH(QString, told);
    constexpr int descriptors = 160;
    constexpr int crowdSize = 300;

    ListenerProcess child(descriptors, connectionLimit);
    QTRY_VERIFY(child.port() != 0);
    if (connectionLimit == 0)
        QCOMPARE(child.limit(), descriptors - TcpListener::ReservedDescriptors);

    auto crowd = std::make_unique<PeerCrowd>(child.port(), crowdSize);
    QTRY_COMPARE_WITH_TIMEOUT(child.pauseNotes(), 1, 30000);
    child.settle();
    const int in = int(child.connected().size());
    if (connectionLimit == 0)
        QCOMPARE(in, child.limit());
    else
        QVERIFY2(in > descriptors / 2 && in < descriptors, qPrintable(QString::number(in)));
    QVERIFY2(child.errors().contains(told), qPrintable(child.errors()));

    const double cpuBefore = child.cpuSeconds();
    QTest::qWait(2000);
    const double busy = (child.cpuSeconds() - cpuBefore) / 2.0;
    qInfo("%d in, %d waiting; the listener took %.1f %% of a core meanwhile", in, crowdSize - in,
          busy * 100);
    QVERIFY2(child.running(), qPrintable(child.errors()));
    QVERIFY(busy >= 0);
    QVERIFY2(busy < 0.2, qPrintable(QString::number(busy)));
    QCOMPARE(crowd->turnedAway(), 0);
    QCOMPARE(int(child.connected().size()), in);
    QCOMPARE(child.pauseNotes(), 1);

    // Ten leave: ten who waited get in, and it stops again without telling again.
    for (const QString &port : child.connected().mid(0, 10))
        crowd->leave(port);
    QTRY_COMPARE(int(child.connected().size()), in + 10);
    child.settle();
    QCOMPARE(int(child.connected().size()), in + 10);
    QCOMPARE(child.pauseNotes(), 1);
    QCOMPARE(crowd->turnedAway(), 0);

    // Everybody leaves: newcomers get in at once, and a full listener is news again.
    crowd.reset();
    child.settle();
    {
        const qsizetype before = child.connected().size();
        PeerCrowd few(child.port(), 3);
        QTRY_COMPARE(child.connected().size(), before + 3);
        QStringList newcomers = child.connected().mid(before);
        newcomers.sort();
        QStringList ports = few.ports();
        ports.sort();
        QCOMPARE(newcomers, ports);
    }
    child.settle();
    QCOMPARE(child.pauseNotes(), 1);
    PeerCrowd again(child.port(), crowdSize);
    QTRY_COMPARE_WITH_TIMEOUT(child.pauseNotes(), 2, 30000);
    QVERIFY2(child.running(), qPrintable(child.errors()));
}

QTEST_MAIN(tst_TcpListener)
#include "tst_tcplistener.moc"
