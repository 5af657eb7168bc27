/*
 * Helpers for end-to-end tests that drive the real main window against a simulated controller,
 * either inside the test process (LocalController) or as the kseries-sim child process
 * (SimProcess). Pseudo-terminal paths are handed out through PortAlias symbolic links in the
 * temporary directory, each removed again when its alias goes. ControllerBench builds the E2eRig
 * first, gives its receiver's port to the controller, then connects the window over UDP or the
 * pty. SimProcess gathers the child's output as it arrives and splits it into whole lines, which
 * its wait and read methods poll.
 */
#include "e2erig.h"

#include "ptylink.h"
#include "seriallink.h"
#include "udpendpoint.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>

PortAlias::PortAlias(const QString &devicePath)
{
    // A name unique to this process and call: the PID plus a random 32-bit number as 8 zero-padded
    // hex digits.
    m_path = QDir::temp().filePath(
        QStringLiteral("kseries-sim-pty-%1-%2")
            .arg(QCoreApplication::applicationPid())
            .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
    // A symbolic link to the device; the tests cannot go on without it, so a failure is fatal.
    if (!QFile::link(devicePath, m_path))
        qFatal("cannot link %s to %s", qPrintable(m_path), qPrintable(devicePath));
}

PortAlias::~PortAlias()
{
    // Removes only the link, not the device it points to.
    QFile::remove(m_path);
}

LocalController::LocalController(sim::Model model, const QString &address, quint16 port)
    : m_simulator(model), m_address(address)
{
    // The UDP side listens at the given address and port, the port the program sends to.
    auto &udp =
        m_simulator.addLink(std::make_unique<sim::UdpEndpoint>(QHostAddress(address), port));
    auto &pty = m_simulator.addLink(std::make_unique<sim::PtyLink>());
    udp.start();
    pty.start();
    // The pty's slave is reached through an alias of its own.
    m_alias = std::make_unique<PortAlias>(pty.slavePath());
    // The simulator is the context object, so the connection ends with it; each reception is
    // appended as its description.
    QObject::connect(&m_simulator, &sim::Simulator::received, &m_simulator,
                     [this](const sim::Reception &reception) {
                         lines.append(protocol::describe(reception.item));
                     });
}

SimProcess::SimProcess(const QStringList &arguments, const QProcessEnvironment &environment)
{
    // Set before start() so that the child starts with it.
    m_process.setProcessEnvironment(environment);
    // Both streams are collected whenever data arrives; the line lists grow only while the event
    // loop runs, as the qWaitFor loops here let it.
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { collect(); });
    QObject::connect(&m_process, &QProcess::readyReadStandardError, [this] { collect(); });
    m_process.start(program(), arguments);
}

SimProcess::~SimProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        // Asks the child to stop, kills it if it has not stopped after 5 s, then waits again for
        // the kill to take effect.
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QString SimProcess::program()
{
    // The path is fixed when the tests are built, from the KSERIES_SIM_PATH macro.
    return QStringLiteral(KSERIES_SIM_PATH);
}

void SimProcess::collect()
{
    m_out += m_process.readAllStandardOutput();
    m_err += m_process.readAllStandardError();
    // Only whole lines are taken; a partial line stays in the buffer until its newline arrives.
    // For example, "a\nb" gives "a" and keeps "b".
    const auto takeLines = [](QByteArray &buffer, QStringList &into) {
        int end;
        while ((end = buffer.indexOf('\n')) >= 0) {
            into.append(QString::fromLocal8Bit(buffer.left(end)));
            buffer.remove(0, end + 1);
        }
    };
    takeLines(m_out, m_lines);
    takeLines(m_err, m_news);
}

bool SimProcess::waitReady(int timeoutMs)
{
    // Stops waiting early if the child exits, but then returns false: true needs the ready news in
    // time and a child that is still running.
    return QTest::qWaitFor(
               [this] {
                   // filter() matches substrings, so any news line containing the phrase counts.
                   return !m_news.filter(QStringLiteral("controller ready")).isEmpty() ||
                          m_process.state() == QProcess::NotRunning;
               },
               timeoutMs) &&
           m_process.state() == QProcess::Running;
}

QString SimProcess::ptyPath()
{
    // Made once: until the announcement has been read the result is an empty string, and later
    // calls reuse the alias.
    if (!m_alias) {
        static const QRegularExpression announced(QStringLiteral("^kseries-sim: pty (\\S+): "));
        for (const QString &line : std::as_const(m_news)) {
            const auto match = announced.match(line);
            // If several lines match, each one replaces the previous alias, so the last announced
            // pty is kept.
            if (match.hasMatch())
                m_alias = std::make_unique<PortAlias>(match.captured(1));
        }
    }
    return m_alias ? m_alias->path() : QString();
}

QStringList SimProcess::readLines(int count, int timeoutMs)
{
    // On time-out the caller gets fewer lines and its comparison says what is missing.
    static_cast<void>(QTest::qWaitFor([&] { return m_lines.size() >= count; }, timeoutMs));
    // Takes at most count lines off the front and leaves the rest for the next call; rest() passes
    // a huge count, so it waits the whole time-out and takes everything.
    const QStringList taken = m_lines.mid(0, count);
    m_lines.remove(0, taken.size());
    return taken;
}

bool SimProcess::waitFinished(int timeoutMs)
{
    return QTest::qWaitFor([this] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
}

E2eRig::E2eRig() : MainWindowBench({QStringLiteral("127.0.0.1")}) {}

void E2eRig::connectTo(Wire wire, const QString &address, const QString &ptyPath)
{
    if (wire == Wire::Udp) {
        // IP ALL with the address as the only entry.
        connectUdp({address}, true);
        return;
    }
    SerialSettings settings;
    settings.portName = ptyPath;
    session().serial().setSettings(settings);
    // A click on Button2 must leave the serial link open; otherwise the test aborts, printing the
    // error boxes collected so far.
    click(QStringLiteral("Button2"));
    if (!session().serial().isOpen())
        qFatal("serial link did not come up: %s", qPrintable(messages.errors.join(u'\n')));
}

bool E2eRig::showActive()
{
    // Shown and activated so that keyboard input reaches it; returns false if activation times
    // out.
    form().show();
    form().activateWindow();
    return QTest::qWaitForWindowActive(&form());
}

void E2eRig::selectTab(const QString &caption)
{
    auto *tabs = find<QTabWidget>(QStringLiteral("PageControl1"));
    for (int i = 0; i < tabs->count(); ++i) {
        // Every tab with this caption is made current in turn; an unknown caption leaves the
        // current tab unchanged.
        if (tabs->tabText(i) == caption)
            tabs->setCurrentIndex(i);
    }
}

void E2eRig::pressOn(QScrollBar *slider, const QList<Qt::Key> &keys)
{
    slider->setFocus(Qt::TabFocusReason);
    // The focus arrives through the event loop, so it is waited for; key clicks without it would
    // miss the slider.
    if (!QTest::qWaitFor([slider] { return slider->hasFocus(); }))
        qFatal("%s did not take the focus", qPrintable(slider->objectName()));
    for (Qt::Key key : keys)
        QTest::keyClick(slider, key);
}

void E2eRig::tick(const QStringList &checkBoxes)
{
    for (const QString &name : checkBoxes)
        clickControl(find<QCheckBox>(name));
}

// controller's initializer reads rig's port, which works because rig is declared before controller
// and so is constructed first.
ControllerBench::ControllerBench(sim::Model model, Wire wire)
    : controller(model, QStringLiteral("127.0.0.2"), rig.destinationPort())
{
    rig.connectTo(wire, controller.address(), controller.ptyPath());
}

bool ControllerBench::received(qint64 frames)
{
    const sim::Simulator &simulator = controller.simulator();
    // Waits up to 5 s for the count to reach frames.
    if (!QTest::qWaitFor([&] { return simulator.frameCount() >= frames; }, 5000))
        return false;
    QTest::qWait(50); // and nothing more after them
    // Then there must be exactly that many and no error: a frame arriving within the extra 50 ms
    // makes this false.
    return simulator.frameCount() == frames && simulator.errorCount() == 0;
}

QString wireName(Wire wire)
{
    return wire == Wire::Udp ? QStringLiteral("UDP") : QStringLiteral("pty");
}

QTestData &wireRow(const char *name, Wire wire)
{
    // The name is formatted into the row title, for example "level over pty", and the wire fills
    // the first column.
    return QTest::addRow("%s over %s", name, qPrintable(wireName(wire))) << wire;
}

QList<int> levelsOf(const sim::ControllerModel &model)
{
    QList<int> levels;
    // One level per channel, 1 to ChannelCount, in order.
    for (int channel = 1; channel <= sim::ChannelCount; ++channel)
        levels.append(model.level(channel));
    return levels;
}
