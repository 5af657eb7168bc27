#include "logfilewriter.h"
#include "textlog.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

qint64 at(int second)
{
    return QDateTime(QDate(2024, 3, 1), QTime(11, 0, second, 500)).toMSecsSinceEpoch();
}

QByteArray contentsOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(cannot be read)");
}

// A log whose lines arrive one second apart.
struct ClockedLog
{
    ClockedLog()
    {
        log.setClock([this] { return at(second++); });
    }
    TextLog log;
    int second = 0;
};

} // namespace

class tst_LogFileWriter : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void followsTheLog_data();
    void followsTheLog();
    void beginsWhereALineBegins_data();
    void beginsWhereALineBegins();
    void stopsOnAWriteError_data();
    void stopsOnAWriteError();
    void stalledDiskHoldsNothingUp();
};

void tst_LogFileWriter::followsTheLog_data()
{
    QTest::addColumn<LogFileWriter::Encoding>("encoding");
    QTest::addColumn<QByteArray>("received"); // what the bytes of the line below become

    QTest::newRow("UTF-8") << LogFileWriter::Encoding::Utf8 << QByteArray("\xC3\xA9\x1B");
    QTest::newRow("bytes as received") << LogFileWriter::Encoding::Bytes << QByteArray("\xE9\x1B");
}

// While the writer lives, the file catches up with the log without waiting for more text
// or for the end; it holds what a save with times holds, from the line arriving when it
// began, after what the file already held.
void tst_LogFileWriter::followsTheLog()
{
    QFETCH(LogFileWriter::Encoding, encoding);
    QFETCH(QByteArray, received);

    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("rx text.log"));
    {
        QFile old(fileName);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("kept\n");
    }
    ClockedLog clocked;
    TextLog &log = clocked.log;
    log.appendLine(QStringLiteral("before"));
    log.appendText(QStringLiteral("arriv"));
    auto writer = std::make_unique<LogFileWriter>(log, fileName, encoding);
    QSignalSpy failed(writer.get(), &LogFileWriter::failed);
    log.appendText(QStringLiteral("ing\r"));
    log.appendText(QStringLiteral("\nK-Series ") + QString::fromLatin1("\xE9\x1B"));
    log.appendLine(QStringLiteral("\n")); // the TX log's separator line
    QByteArray expected = "kept\n11:00:01.500 arriving\r\n11:00:02.500 K-Series " + received +
                          "\n11:00:03.500 \n";
    QTRY_COMPARE(contentsOf(fileName), expected);

    // Emptied by CLR: what follows goes on in the file.
    log.clear();
    log.appendText(QStringLiteral("after CLR"));
    expected += "11:00:04.500 after CLR";
    QTRY_COMPARE(contentsOf(fileName), expected);

    // The last text is in the file as soon as the writer ends.
    log.appendText(QStringLiteral(", last\n"));
    writer.reset();
    QCOMPARE(contentsOf(fileName), expected + ", last\n");
    QCOMPARE(failed.count(), 0);
}

void tst_LogFileWriter::beginsWhereALineBegins_data()
{
    QTest::addColumn<QString>("before"); // the log's text when the logging begins
    QTest::addColumn<QString>("after");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("a line arriving") << QStringLiteral("arriv") << QStringLiteral("ing\n")
                                     << QByteArray("11:00:00.500 arriving\n");
    QTest::newRow("a line ended") << QStringLiteral("before\n") << QStringLiteral("next\n")
                                  << QByteArray("11:00:01.500 next\n");
    // The LF belongs to the line before, which the box shows as ended already.
    QTest::newRow("a CR whose LF comes next")
        << QStringLiteral("before\r") << QStringLiteral("\nnext\n")
        << QByteArray("11:00:01.500 next\n");
    QTest::newRow("a CR whose LF comes alone")
        << QStringLiteral("before\r") << QStringLiteral("\n") << QByteArray();
}

// The file begins with a line as the box shows it, its time first: never with the end of a
// line the box showed before the logging began.
void tst_LogFileWriter::beginsWhereALineBegins()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("rx text.log"));
    ClockedLog clocked;
    clocked.log.appendText(before);
    auto writer =
        std::make_unique<LogFileWriter>(clocked.log, fileName, LogFileWriter::Encoding::Bytes);
    clocked.log.appendText(after);
    writer.reset();
    QCOMPARE(contentsOf(fileName), expected);
}

void tst_LogFileWriter::stopsOnAWriteError_data()
{
    QTest::addColumn<QString>("file"); // in a fresh folder
    QTest::addColumn<bool>("removed"); // the file is removed once the logging runs
    QTest::addColumn<QString>("reason");

    QTest::newRow("folder missing") << QStringLiteral("missing/rx.log") << false
                                    << QString::fromLocal8Bit(std::strerror(ENOENT));
    QTest::newRow("file removed") << QStringLiteral("rx.log") << true
                                  << QStringLiteral("the file was removed");
}

void tst_LogFileWriter::stopsOnAWriteError()
{
    QFETCH(QString, file);
    QFETCH(bool, removed);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString fileName = dir.filePath(file);
    ClockedLog clocked;
    LogFileWriter writer(clocked.log, fileName, LogFileWriter::Encoding::Utf8);
    QSignalSpy failed(&writer, &LogFileWriter::failed);
    clocked.log.appendLine(QStringLiteral("first"));
    if (removed) {
        QTRY_VERIFY(contentsOf(fileName).endsWith("first\n"));
        QVERIFY(QFile::remove(fileName));
        clocked.log.appendLine(QStringLiteral("second"));
    }
    QTRY_COMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(),
             QStringLiteral("Cannot write \"%1\": %2. Logging to it has stopped.")
                 .arg(fileName, reason));
    QVERIFY(writer.hasFailed());
    // The log goes on; the writer says no more.
    clocked.log.appendLine(QStringLiteral("third"));
    QTest::qWait(2 * LogFileWriter::HandOverMs);
    QCOMPARE(failed.count(), 1);
    QVERIFY(!QFile::exists(fileName));
}

// A pipe that nobody reads stands for a stalled disk: the writer's thread waits in write(),
// and the log, the event loop and the end of the writer go on without it. Once the pipe is
// read, everything arrives.
void tst_LogFileWriter::stalledDiskHoldsNothingUp()
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("stalled"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    const auto closeReader = qScopeGuard([reader] { ::close(reader); });

    ClockedLog clocked;
    TextLog &log = clocked.log;
    auto writer = std::make_unique<LogFileWriter>(log, fifo, LogFileWriter::Encoding::Utf8);
    QSignalSpy failed(writer.get(), &LogFileWriter::failed);
    const QString line = QStringLiteral("PeerIP 127.0.0.1, PeerPort 50000 recv Message : \"%1\"");
    QString expected;
    int next = 0;
    const auto append = [&](int count) {
        for (int end = next + count; next < end; ++next) {
            log.appendLine(line.arg(next));
            expected += TextLog::timeText(log.lineTime(log.lineCount() - 1)) + u' ' +
                        line.arg(next) + u'\n';
        }
    };
    append(4000); // some 300 KiB: more than the pipe holds
    // The writer's thread is stuck while the event loop runs on: timers fire, appends go on.
    int ticks = 0;
    QTimer tick;
    connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(10);
    QTRY_VERIFY(ticks >= 20);
    append(4000);
    QTRY_VERIFY(ticks >= 40);
    QCOMPARE(failed.count(), 0);

    // Its end hands the rest over and waits a while, not for ever.
    writer.reset();

    // Read, the pipe lets the thread write everything and close.
    QByteArray got;
    char buffer[65536];
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (;;) {
                const ssize_t n = ::read(reader, buffer, sizeof buffer);
                if (n > 0) {
                    got.append(buffer, qsizetype(n));
                    continue;
                }
                return n == 0; // the writing end closed
            }
        }(),
        20000);
    QCOMPARE(got.size(), expected.toUtf8().size());
    QCOMPARE(got, expected.toUtf8());
}

QTEST_GUILESS_MAIN(tst_LogFileWriter)
#include "tst_logfilewriter.moc"
