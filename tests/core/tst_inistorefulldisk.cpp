// Runs the store writer, and the main window switching pages, on a small tmpfs that is full or
// has a few KiB free, and checks that the write fails with a message (for the window, its error
// box) and leaves the store byte for byte as it was. The tmpfs is mounted in a mount namespace
// of its own (unshare -m), so nothing outside the test sees it; that needs root, and the test
// is skipped without it.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <cstring>
#include <unistd.h>

namespace {

// A store of about 10 KiB, so 4 KiB free takes only part of it.
QByteArray initialFile()
{
    QByteArray bytes = "; K-Series page store\r\n# kept by hand\r\n";
    for (int page = 1; page <= 4; ++page) {
        bytes += "\r\n[PAGE" + QByteArray::number(page) + "]\r\n";
        for (int channel = 1; channel <= 8; ++channel)
            bytes += "CH" + QByteArray::number(channel) + "=000\r\n";
    }
    bytes += "\r\n[Notes]\r\n";
    for (int note = 1; bytes.size() < 10 * 1024; ++note)
        bytes += "; show " + QByteArray::number(note) + ": levels as set at the rehearsal\r\n";
    return bytes;
}

// Run by unshare in the new namespace: $1 mount point, $2 store to start from, $3 bytes to
// leave free, $4 directory for the results, then the command that writes. The store as the
// command left it and the directory listing are copied out before the namespace, and its
// tmpfs, goes. A command that does not fail on its own is stopped after 30 s.
const char *const FullDiskScript = R"(
set -e
mount -t tmpfs -o size=64k kseries-full "$1"
cp "$2" "$1/default.ini"
dd if=/dev/zero of="$1/filler" bs=4096 2>/dev/null || true
if [ "$3" -gt 0 ]; then truncate -s -"$3" "$1/filler"; fi
echo $(( $(stat -f -c '%a * %S' "$1") )) > "$4/free"
mount="$1" results="$4"
shift 4
set +e
timeout 30 "$@" > /dev/null 2> "$results/errors"
echo $? > "$results/status"
cp "$mount/default.ini" "$results/after.ini"
ls -A "$mount" > "$results/listing"
)";

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class tst_IniStoreFullDisk : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void failedWriteKeepsTheStore_data();
    void failedWriteKeepsTheStore();
};

void tst_IniStoreFullDisk::initTestCase()
{
    if (::geteuid() != 0)
        QSKIP("needs root to mount a tmpfs in a mount namespace of its own");
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        QSKIP("needs unshare(1) to mount a tmpfs in a mount namespace of its own");
    QProcess probe;
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-m"), QStringLiteral("true")});
    if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        QSKIP(qPrintable(QStringLiteral("unshare -m does not work here: ") +
                         QString::fromLocal8Bit(probe.readAllStandardError()).trimmed()));
}

void tst_IniStoreFullDisk::failedWriteKeepsTheStore_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("options"); // before the store's name
    QTest::addColumn<int>("freeBytes");

    // One write; without the page switcher's error box it switches on until stopped.
    const QString writer = QStringLiteral(INISTORE_WRITER);
    const QString window = QStringLiteral(PAGESWITCHER);
    QTest::newRow("store, full") << writer << QStringList{"-n", "1"} << 0;
    QTest::newRow("store, 4 KiB free, part of it") << writer << QStringList{"-n", "1"} << 4096;
    QTest::newRow("page switch, full") << window << QStringList() << 0;
    QTest::newRow("page switch, 4 KiB free") << window << QStringList() << 4096;
}

void tst_IniStoreFullDisk::failedWriteKeepsTheStore()
{
    QFETCH(QString, program);
    QFETCH(QStringList, options);
    QFETCH(int, freeBytes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString mountPoint = dir.filePath(QStringLiteral("fs"));
    const QString original = dir.filePath(QStringLiteral("original.ini"));
    const QString results = dir.filePath(QStringLiteral("results"));
    QVERIFY(QDir().mkdir(mountPoint) && QDir().mkdir(results));
    const QByteArray store = initialFile();
    {
        QFile file(original);
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(store) == store.size());
    }

    QProcess run;
    const QString path = QDir::toNativeSeparators(mountPoint + QStringLiteral("/default.ini"));
    run.start(QStringLiteral("unshare"),
              QStringList{"-m", "sh", "-c", QString::fromLatin1(FullDiskScript), "sh", mountPoint,
                          original, QString::number(freeBytes), results, program} +
                  options + QStringList{path, "1", "999", "7"});
    QVERIFY(run.waitForFinished(60000));
    QVERIFY2(run.exitCode() == 0, run.readAllStandardError().constData());
    QCOMPARE(readFile(results + QStringLiteral("/free")).trimmed(), QByteArray::number(freeBytes));

    const QByteArray errors = readFile(results + QStringLiteral("/errors"));
    qInfo("status %s, stderr \"%s\"",
          readFile(results + QStringLiteral("/status")).trimmed().constData(),
          errors.trimmed().constData());
    QCOMPARE(readFile(results + QStringLiteral("/status")).trimmed(), QByteArray("1"));
    QVERIFY2(errors.contains(path.toLocal8Bit()), errors.constData());
    QVERIFY2(errors.contains(std::strerror(ENOSPC)), errors.constData());
    QCOMPARE(readFile(results + QStringLiteral("/after.ini")), store);
    QCOMPARE(readFile(results + QStringLiteral("/listing")), QByteArray("default.ini\nfiller\n"));
}

QTEST_GUILESS_MAIN(tst_IniStoreFullDisk)
#include "tst_inistorefulldisk.moc"
