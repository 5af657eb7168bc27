/*
 * Drives missingDisplayMessage through a table of environment settings (DISPLAY, WAYLAND_DISPLAY,
 * QT_QPA_PLATFORM) and command lines. The X connection is replaced by a lambda that records each
 * display name it is asked for and answers with the row's reachable flag. Each row then checks
 * which display, if any, was tried, and either the first line of the returned message or that no
 * message came back at all. The environment is set before every call, so no row depends on the
 * machine's own display.
 */
#include "displaycheck.h"

#include <QTest>

// Which display a start would use, and what the user is told when there is none to reach.
class tst_DisplayCheck : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void message_data();
    void message();
};

void tst_DisplayCheck::message_data()
{
    QTest::addColumn<QString>("display");  // DISPLAY; unset when null
    QTest::addColumn<QString>("wayland");  // WAYLAND_DISPLAY; unset when null
    QTest::addColumn<QString>("platform"); // QT_QPA_PLATFORM; unset when null
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("reachable");  // what the X connection finds
    QTest::addColumn<QString>("probed");  // the display connected to; null: none
    QTest::addColumn<QString>("problem"); // the message's first line; null: no message

    // A null QString: setOrUnset reads it as "leave the variable unset", and the checks read it as
    // "expect nothing".
    const QString none;
    const QStringList plain{QStringLiteral("kseries")};
    const QString noDisplay =
        QStringLiteral("kseries: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set).");
    const QString gone99 = QStringLiteral("kseries: cannot connect to the X display \":99\".");

    // A reachable X display is tried once and gives no message.
    QTest::newRow("X display that answers")
        << ":0" << none << none << plain << true << ":0" << none;
    // A set but unreachable DISPLAY is still tried once, and the message names it in quotes.
    QTest::newRow("X display gone") << ":99" << none << none << plain << false << ":99" << gone99;
    // An empty DISPLAY counts as none: no connection is tried and the no-display message comes.
    QTest::newRow("empty DISPLAY") << "" << none << none << plain << true << none << noDisplay;
    QTest::newRow("no display at all")
        << none << none << none << plain << true << none << noDisplay;
    // With WAYLAND_DISPLAY set and no platform forced, X is not probed at all, even though ":99"
    // would fail.
    QTest::newRow("Wayland, X gone: left to Qt")
        << ":99"
        << "wayland-0" << none << plain << false << none << none;
    // A non-X platform, from the environment or from -platform / --platform, skips the probe even
    // with no display set.
    QTest::newRow("offscreen") << ":99" << none << "offscreen" << plain << false << none << none;
    QTest::newRow("-platform offscreen")
        << ":99" << none << none << QStringList{"kseries", "-platform", "offscreen"} << false
        << none << none;
    QTest::newRow("--platform offscreen, no display")
        << none << none << none << QStringList{"kseries", "--platform", "offscreen"} << true << none
        << none;
    // An explicit xcb platform wins over the presence of Wayland, so X is probed and its failure
    // is reported.
    QTest::newRow("xcb chosen beside Wayland, X gone")
        << ":99"
        << "wayland-0"
        << "xcb" << plain << false << ":99" << gone99;
    // The -platform argument outranks QT_QPA_PLATFORM: xcb on the command line brings back the X
    // probe.
    QTest::newRow("-platform xcb over offscreen, X gone")
        << ":99" << none << "offscreen" << QStringList{"kseries", "-platform", "xcb"} << false
        << ":99" << gone99;
    // xcb is forced but no DISPLAY is set: there is nothing to probe, so the no-display message
    // comes without a connection.
    QTest::newRow("-platform xcb, no display")
        << none << none << none << QStringList{"kseries", "-platform", "xcb"} << true << none
        << noDisplay;
    // -display on the command line replaces DISPLAY: ":7" is probed instead of ":0", and its
    // failure names ":7".
    QTest::newRow("-display names the display")
        << ":0" << none << none << QStringList{"kseries", "-display", ":7"} << false << ":7"
        << QStringLiteral("kseries: cannot connect to the X display \":7\".");
}

void tst_DisplayCheck::message()
{
    QFETCH(QString, display);
    QFETCH(QString, wayland);
    QFETCH(QString, platform);
    QFETCH(QStringList, arguments);
    QFETCH(bool, reachable);
    QFETCH(QString, probed);
    QFETCH(QString, problem);

    // A null value unsets the variable. This is the only way a row can say "absent", as opposed to
    // "set but empty".
    const auto setOrUnset = [](const char *name, const QString &value) {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value.toLocal8Bit());
    };
    setOrUnset("DISPLAY", display);
    setOrUnset("WAYLAND_DISPLAY", wayland);
    setOrUnset("QT_QPA_PLATFORM", platform);

    // Collects every name handed to the probe, in order, so the check sees both whether the probe
    // ran and how many times.
    QStringList connections;
    const QString message =
        missingDisplayMessage(QStringLiteral("kseries"), arguments, [&](const QByteArray &name) {
            connections.append(QString::fromLocal8Bit(name));
            return reachable;
        });

    // Either exactly one probe of the expected display, or none at all.
    QCOMPARE(connections, probed.isNull() ? QStringList() : QStringList(probed));
    if (problem.isNull()) {
        QCOMPARE(message, QString());
        return;
    }
    // The message spans several lines. Only its first line differs from row to row, and the fourth
    // line must be the indented xvfb-run command.
    const QStringList lines = message.split(u'\n');
    QCOMPARE(lines.constFirst(), problem);
    // The same hint follows, whatever the problem: a command to paste.
    QVERIFY2(lines.size() > 3 && lines[3].startsWith(QLatin1String("    xvfb-run -a /")),
             qPrintable(message));
}

// Runs under a QCoreApplication, so the test itself needs no display to start.
QTEST_GUILESS_MAIN(tst_DisplayCheck)
#include "tst_displaycheck.moc"
