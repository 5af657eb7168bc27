/*
 * Puts the real TForm1 on a SessionBench and works it only through named controls, as a user
 * would. Each helper goes through find(), which builds the form's deferred parts when a name is
 * missing. connectUdp and connectSerial bring a link up with clicks, then stop the test with
 * qFatal and the recorded errors if the session's link is not up.
 */
#include "mainwindowbench.h"

#include "seriallink.h"
#include "udplink.h"

#include <QCheckBox>
#include <QWidget>

MainWindowBench::MainWindowBench(const QStringList &receiverAddresses, MessageSink *sink)
    : SessionBench(receiverAddresses, sink)
{
    // The form must exist before type() and click() below, since find() dereferences m_form.
    m_form = std::make_unique<TForm1>(session());
    // A free local port, so test programs can run side by side.
    type(QStringLiteral("Edit2"), QStringLiteral("0"));
    click(QStringLiteral("Button17"));
}

MainWindowBench::~MainWindowBench() = default;

void MainWindowBench::click(const QString &name)
{
    clickControl(find<QWidget>(name));
}

void MainWindowBench::type(const QString &editName, const QString &text)
{
    typeInto(find<QWidget>(editName), text);
}

void MainWindowBench::addTarget(const QString &text)
{
    type(QStringLiteral("Edit1"), text);
    click(QStringLiteral("Button6"));
}

void MainWindowBench::connectUdp(const QStringList &entries, bool ipAll)
{
    click(QStringLiteral("Panel2"));
    click(QStringLiteral("Button2"));
    // Reads the link state from the session itself, not from the window.
    if (!session().udp().isActive())
        qFatal("UDP link did not come up: %s", qPrintable(messages.errors.join(u'\n')));
    // On the bench's port 0 the window names the port it bound: the bench's own notice, not
    // one for the test to see.
    if (session().udpLocalPort() == 0) {
        const QString bound = QStringLiteral("port %1.").arg(session().udp().boundPort());
        // The window's notice must be the last one recorded and end with, for example, "port
        // 40123." when the socket bound 40123.
        if (messages.messages.isEmpty() || !messages.messages.last().endsWith(bound))
            qFatal("no notice of the bound UDP port");
        messages.messages.removeLast();
    }
    for (const QString &entry : entries)
        addTarget(entry);
    auto *ipAllBox = find<QCheckBox>(QStringLiteral("CheckBox17"));
    // Clicks only when the state differs, so the box ends checked exactly when ipAll is true.
    if (ipAllBox->isChecked() != ipAll)
        clickControl(ipAllBox);
}

void MainWindowBench::connectSerial(const PtyPair &pty)
{
    // The port is set on the session directly, because the slave path of the pty is chosen by the
    // test and not by any control.
    SerialSettings settings;
    settings.portName = pty.slavePath();
    session().serial().setSettings(settings);
    click(QStringLiteral("Button2"));
    if (!session().serial().isOpen())
        qFatal("serial link did not come up: %s", qPrintable(messages.errors.join(u'\n')));
}
