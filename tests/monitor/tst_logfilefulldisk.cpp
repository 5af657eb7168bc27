// Logs a box to a file on a small tmpfs that is full, or has a few KiB free: the logging stops
// with an error box naming the file and the system's reason, the file keeps what was written
// before, and the log and the box go on. The tmpfs is mounted in a mount namespace of this
// test's own (unshare(CLONE_NEWNS), mounts made private), so nothing outside sees it; that
// needs root, and the test is skipped without it.

#include "logfilewriter.h"
#include "logview.h"
#include "logviewdriver.h"
#include "recorders.h"
#include "textlog.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QByteArray contentsOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Fills the file system at `folder` with a filler file, then gives back `freeBytes`.
bool fill(const QString &folder, qint64 freeBytes)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/filler"));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(4096, 'f');
    qint64 size = 0;
    for (ssize_t n; (n = ::write(fd, block.constData(), size_t(block.size()))) > 0;)
        size += n;
    const bool full = errno == ENOSPC;
    const bool given = ::ftruncate(fd, size - freeBytes) == 0;
    ::close(fd);
    return full && given;
}

qint64 freeBytesAt(const QString &folder)
{
    struct statvfs stats = {};
    if (::statvfs(QFile::encodeName(folder).constData(), &stats) != 0)
        return -1;
    return qint64(stats.f_bavail) * qint64(stats.f_frsize);
}

QAction *entry(LogView &view, const QString &text)
{
    for (QAction *action : view.actions()) {
        if (action->text() == text)
            return action;
    }
    qFatal("no entry %s", qPrintable(text));
}

} // namespace

class tst_LogFileFullDisk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void fullDiskStopsTheLogging_data();
    void fullDiskStopsTheLogging();
};

void tst_LogFileFullDisk::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root to mount a tmpfs in a mount namespace of its own");
    if (::unshare(CLONE_NEWNS) != 0)
        QSKIP(qPrintable(QStringLiteral("no mount namespace of its own: ") +
                         QString::fromLocal8Bit(std::strerror(errno))));
    // What is mounted from here on stays in this namespace.
    QVERIFY2(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0,
             std::strerror(errno));
}

void tst_LogFileFullDisk::fullDiskStopsTheLogging_data()
{
    QTest::addColumn<int>("freeBytes");

    QTest::newRow("full") << 0;
    QTest::newRow("8 KiB free: the logging runs a while") << 8192;
}

void tst_LogFileFullDisk::fullDiskStopsTheLogging()
{
    QFETCH(int, freeBytes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mountPoint = dir.filePath(QStringLiteral("fs"));
    QVERIFY(QDir().mkdir(mountPoint));
    QVERIFY2(::mount("kseries-logfull", QFile::encodeName(mountPoint).constData(), "tmpfs",
                     MS_NOSUID | MS_NODEV, "size=64k") == 0,
             std::strerror(errno));
    const auto unmount = qScopeGuard(
        [&mountPoint] { ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH); });
    QVERIFY(fill(mountPoint, freeBytes));
    QCOMPARE(freeBytesAt(mountPoint), qint64(freeBytes));

    TextLog log;
    LogView view;
    view.setAccessibleName(QStringLiteral("MONITOR RX hex log"));
    view.showLog(log);
    view.resize(310, 186);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    RecordingMessages messages;
    view.setMessageSink(messages);
    const QString fileName = mountPoint + QStringLiteral("/monitor.log");
    chooseFromMenu(view, QStringLiteral("Log to File..."), fileName);
    QCOMPARE(view.loggingTo(), fileName);

    // Datagram lines, a round at a time, until the logging stops.
    QString expected;
    int next = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const int end = next + 100; next < end; ++next) {
                const QString line =
                    QStringLiteral("PeerIP 127.0.0.1, PeerPort 50000 recv Message : \"%1\"")
                        .arg(next, 16, 10, QLatin1Char('0'));
                log.appendLine(line);
                expected += TextLog::timeText(log.lineTime(log.lineCount() - 1)) + u' ' + line +
                            u'\n';
            }
            return !messages.errors.isEmpty();
        }(),
        20000);
    QCOMPARE(messages.errors,
             QStringList{QStringLiteral("Cannot write \"%1\": %2. Logging to it has stopped.")
                             .arg(fileName, QString::fromLocal8Bit(std::strerror(ENOSPC)))});
    QTRY_COMPARE(view.loggingTo(), QString());
    QVERIFY(entry(view, QStringLiteral("Log to File..."))->isEnabled());
    QVERIFY(!entry(view, QStringLiteral("Stop Logging"))->isEnabled());

    // What was written is the start of what was logged, as far as the room went.
    const QByteArray written = contentsOf(fileName);
    QVERIFY(expected.toUtf8().startsWith(written));
    if (freeBytes > 0)
        QVERIFY2(written.size() > freeBytes / 2, qPrintable(QString::number(written.size())));
    else
        QCOMPARE(written, QByteArray());

    // The log and the box go on.
    log.appendLine(QStringLiteral("after the disk filled"));
    QTRY_COMPARE(view.visibleRows().last(), QStringLiteral("after the disk filled"));
    QCOMPARE(messages.errors.size(), 1);
}

QTEST_MAIN(tst_LogFileFullDisk)
#include "tst_logfilefulldisk.moc"
