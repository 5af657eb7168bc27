#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

// The programs started as a user starts them, with no display at all unless a row sets one.
class tst_CommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void answers_data();
    void answers();
    void displayThatIsGone();
    void signalEndsAsClosingDoes_data();
    void signalEndsAsClosingDoes();
    void closedStandardStreamsStayClosed();
};

namespace {

// An X display number that no server listens on: neither its socket file nor the abstract
// socket of that name exists.
QString displayNobodyServes()
{
    QFile sockets(QStringLiteral("/proc/net/unix"));
    const QByteArray listening =
        sockets.open(QIODevice::ReadOnly) ? sockets.readAll() : QByteArray();
    for (int number = 4000;; ++number) {
        const QByteArray socket = "/tmp/.X11-unix/X" + QByteArray::number(number);
        if (!QFile::exists(QString::fromLatin1(socket)) && !listening.contains(socket + '\n'))
            return u':' + QString::number(number);
    }
}

// Whether the process has a handler of its own for `signal` (its SigCgt mask).
bool catches(qint64 pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("SigCgt:"))
            return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
    }
    return false;
}

// The window started offscreen, its settings kept in `folder`.
QProcessEnvironment offscreenWithSettingsIn(const QString &folder)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder);
    return environment;
}

} // namespace

void tst_CommandLine::answers_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM, unset when empty
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("output"); // pattern for standard output
    QTest::addColumn<QString>("errors"); // pattern for standard error

    const QString kseries = QStringLiteral(KSERIES_PROGRAM);
    const QString sim = QStringLiteral(KSERIES_SIM_PROGRAM);
    const QString version = QRegularExpression::escape(QStringLiteral(KSERIES_VERSION));
    const QString kseriesVersion = QStringLiteral("^kseries %1\n$").arg(version);
    const QString help = QStringLiteral("^Usage: \\S*kseries \\[options\\]\n.*K-Series.*"
                                        "-h, --help .*-v, --version ");

    QTest::newRow("--version") << kseries << QStringList{"--version"} << QString() << 0
                               << kseriesVersion << "^$";
    QTest::newRow("-v") << kseries << QStringList{"-v"} << QString() << 0 << kseriesVersion << "^$";
    QTest::newRow("--help") << kseries << QStringList{"--help"} << QString() << 0 << help << "^$";
    QTest::newRow("-h") << kseries << QStringList{"-h"} << QString() << 0 << help << "^$";
    // Qt's options pass; -reverse and -stylesheet are not bundles that spell -v or -h.
    QTest::newRow("Qt's options beside --version")
        << kseries << QStringList{"-platform", "xcb", "-reverse", "--version"} << QString() << 0
        << kseriesVersion << "^$";
    QTest::newRow("Qt's options alone")
        << kseries << QStringList{"-stylesheet", "x.qss", "-reverse"} << QString() << 2 << "^$"
        << "no display found";
    QTest::newRow("an option the program does not take")
        << kseries << QStringList{"-platform", "offscreen", "--bogus"} << QString() << 2 << "^$"
        << "(^|\n)kseries: Unknown option 'bogus'. \\(see --help\\)\n$";
    QTest::newRow("an argument the program does not take")
        << kseries << QStringList{"extra"} << QStringLiteral("offscreen") << 2 << "^$"
        << "(^|\n)kseries: unexpected argument 'extra' \\(see --help\\)\n$";
    QTest::newRow("kseries-sim --version")
        << sim << QStringList{"--version"} << QString() << 0
        << QStringLiteral("^kseries-sim %1\n$").arg(version) << "^$";
    QTest::newRow("kseries-sim --help") << sim << QStringList{"--help"} << QString() << 0
                                        << "--version +Show the simulator's version"
                                        << "^$";
}

void tst_CommandLine::answers()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(QString, platform);
    QFETCH(int, exitCode);
    QFETCH(QString, output);
    QFETCH(QString, errors);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    if (!platform.isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    QVERIFY(process.waitForFinished(30000));
    const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == exitCode, qPrintable(err));
    const auto matches = [](const QString &pattern, const QString &text) {
        return QRegularExpression(pattern, QRegularExpression::DotMatchesEverythingOption)
            .match(text)
            .hasMatch();
    };
    QVERIFY2(matches(output, out), qPrintable(out));
    QVERIFY2(matches(errors, err), qPrintable(err));
}

// Started with DISPLAY naming a display that is gone, the program gives the hint instead of
// letting Qt abort.
void tst_CommandLine::displayThatIsGone()
{
    const QString display = displayNobodyServes();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(name);
    environment.insert(QStringLiteral("DISPLAY"), display);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(KSERIES_PROGRAM), {});
    QVERIFY(process.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 2, qPrintable(err));
    QVERIFY2(
        err.startsWith(
            QStringLiteral("kseries: cannot connect to the X display \"%1\".\n").arg(display)) &&
            err.contains(QStringLiteral("\n    xvfb-run -a %1\n").arg(KSERIES_PROGRAM)),
        qPrintable(err));
    QCOMPARE(process.readAllStandardOutput(), QByteArray());
}

void tst_CommandLine::signalEndsAsClosingDoes_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("errorsRead"); // false: standard error a pipe nobody reads any more
    QTest::newRow("Ctrl-C") << int(SIGINT) << QStringLiteral("SIGINT") << true;
    QTest::newRow("SIGTERM") << int(SIGTERM) << QStringLiteral("SIGTERM") << true;
    QTest::newRow("terminal closed") << int(SIGHUP) << QStringLiteral("SIGHUP") << true;
    // `kseries 2>&1 | grep ...` whose grep has ended: the last words cannot kill it.
    QTest::newRow("SIGTERM, standard error's reader gone")
        << int(SIGTERM) << QStringLiteral("SIGTERM") << false;
}

// Ctrl-C or SIGTERM closes the window as a user would, so the program returns from its event
// loop and tidies up (the port, the logs to files), and says how it ended.
void tst_CommandLine::signalEndsAsClosingDoes()
{
    QFETCH(int, signal);
    QFETCH(QString, name);
    QFETCH(bool, errorsRead);

    int errorPipe[2] = {-1, -1};
    if (!errorsRead)
        QCOMPARE(::pipe2(errorPipe, O_CLOEXEC), 0);
    QTemporaryDir settings;
    QVERIFY(settings.isValid());
    QProcess process;
    process.setProcessEnvironment(offscreenWithSettingsIn(settings.path()));
    if (!errorsRead) {
        const int writeEnd = errorPipe[1];
        process.setChildProcessModifier([writeEnd] { ::dup2(writeEnd, STDERR_FILENO); });
    }
    process.start(QStringLiteral(KSERIES_PROGRAM), {});
    QVERIFY(process.waitForStarted());
    if (!errorsRead) {
        ::close(errorPipe[0]);
        ::close(errorPipe[1]);
    }
    QTRY_VERIFY_WITH_TIMEOUT(catches(process.processId(), signal), 30000);
    ::kill(pid_t(process.processId()), signal);
    QVERIFY(process.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(process.exitCode() == 128 + signal, qPrintable(err));
    if (errorsRead)
        QVERIFY2(err.endsWith(QStringLiteral("kseries: ended by %1\n").arg(name)), qPrintable(err));
}

// Started with its standard streams closed (`kseries <&- >&- 2>&-`), the window's descriptors
// (the display's connection, sockets, the event loop's own) must not take their numbers, or a
// warning would be written into them.
void tst_CommandLine::closedStandardStreamsStayClosed()
{
    QTemporaryDir settings;
    QVERIFY(settings.isValid());
    QProcess process;
    process.setProcessEnvironment(offscreenWithSettingsIn(settings.path()));
    process.setChildProcessModifier([] {
        ::close(STDIN_FILENO);
        ::close(STDOUT_FILENO);
        ::close(STDERR_FILENO);
    });
    process.start(QStringLiteral(KSERIES_PROGRAM), {});
    QVERIFY(process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(catches(process.processId(), SIGTERM), 30000);
    for (int fd = 0; fd <= 2; ++fd) {
        const QString held = QFile::symLinkTarget(
            QStringLiteral("/proc/%1/fd/%2").arg(process.processId()).arg(fd));
        QVERIFY2(held == QStringLiteral("/dev/null"),
                 qPrintable(QStringLiteral("descriptor %1 is %2").arg(fd).arg(held)));
    }
    ::kill(pid_t(process.processId()), SIGTERM);
    QVERIFY(process.waitForFinished(30000));
    QCOMPARE(process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(process.exitCode(), 128 + SIGTERM);
}

QTEST_GUILESS_MAIN(tst_CommandLine)
#include "tst_commandline.moc"
