#pragma once

#include "mainwindowbench.h"
#include "simulator.h"

#include <QProcess>
#include <QStringList>
#include <QTest>
#include <array>
#include <memory>

class QScrollBar;

// Which of the program's links carries the frames to the simulator.
enum class Wire
{
    Udp,
    Pty
};
Q_DECLARE_METATYPE(Wire)
inline constexpr std::array<Wire, 2> Wires = {Wire::Udp, Wire::Pty};

// A second name for a pseudo-terminal's slave. The serial port locks a port by its name,
// and test runs in other work trees number their pseudo-terminals from 0 as well; a name of
// our own keeps their locks apart.
class PortAlias
{
public:
    explicit PortAlias(const QString &devicePath);
    ~PortAlias();
    PortAlias(const PortAlias &) = delete;
    PortAlias &operator=(const PortAlias &) = delete;

    QString path() const { return m_path; }

private:
    QString m_path;
};

// A simulated controller in the test's own process: it listens on one loopback address at
// the port the program sends to, and on a pseudo-terminal of its own.
class LocalController
{
public:
    LocalController(sim::Model model, const QString &address, quint16 port);

    sim::Simulator &simulator() { return m_simulator; }
    const sim::ControllerModel &model() const { return m_simulator.model(); }
    QString address() const { return m_address; }
    QString ptyPath() const { return m_alias->path(); }

    QStringList lines; // describe() of every frame and error received, in order

private:
    sim::Simulator m_simulator;
    QString m_address;
    std::unique_ptr<PortAlias> m_alias;
};

// kseries-sim as a child process. Standard output holds one line per frame or error,
// standard error the link news.
class SimProcess
{
public:
    explicit SimProcess(const QStringList &arguments, const QProcessEnvironment &environment =
                                                          QProcessEnvironment::systemEnvironment());
    ~SimProcess();

    static QString program();

    bool waitReady(int timeoutMs = 15000); // the "ready" news has been printed
    // The pty it announced, under an alias of our own.
    QString ptyPath();
    // Output lines until `count` are in or the time is up.
    QStringList readLines(int count, int timeoutMs = 5000);
    QStringList rest(int timeoutMs = 150) { return readLines(1 << 30, timeoutMs); }
    QStringList news() const { return m_news; }
    bool waitFinished(int timeoutMs = 15000);
    int exitCode() const { return m_process.exitCode(); }

private:
    void collect();

    QProcess m_process;
    QByteArray m_out;
    QByteArray m_err;
    QStringList m_lines;
    QStringList m_news;
    std::unique_ptr<PortAlias> m_alias;
};

// The real main window as a user drives it, pointed at a simulator. Its loopback receiver
// on 127.0.0.1 stands for every address that is not a simulator: it must hear nothing.
class E2eRig : public MainWindowBench
{
public:
    E2eRig();

    quint16 destinationPort() { return receiver().port(); }

    // Ethenet mode with the address as the only target, or RS232 on the pty.
    void connectTo(Wire wire, const QString &address, const QString &ptyPath);
    bool showActive();
    void selectTab(const QString &caption);

    // Level keys on a slider that has the keyboard focus, as a user presses them.
    void pressOn(QScrollBar *slider, const QList<Qt::Key> &keys);
    void tick(const QStringList &checkBoxes);
};

// A simulated controller in this process at 127.0.0.2 and on its pty, and the main window
// connected to it over the wire.
struct ControllerBench
{
    ControllerBench(sim::Model model, Wire wire);

    // Exactly this many frames have come, and no decode error.
    bool received(qint64 frames);

    E2eRig rig;
    LocalController controller;
};

QString wireName(Wire wire);
// A data row "<name> over UDP" or "<name> over pty", the wire in its first column.
QTestData &wireRow(const char *name, Wire wire);
// The controller's channel levels, CH1 first.
QList<int> levelsOf(const sim::ControllerModel &model);
