#include "mainwindowbench.h"

#include <QCheckBox>
#include <QWidget>

MainWindowBench::MainWindowBench(const QStringList &receiverAddresses)
    : m_receiver(receiverAddresses)
{
    if (!m_receiver.isValid())
        qFatal("cannot bind the loopback receivers");
    AppEnvironment env;
    env.messages = &messages;
    env.pause = pauses.function();
    env.udpDestinationPort = m_receiver.port();
    env.broadcastAddress = QHostAddress(QHostAddress::LocalHost);
    m_form = std::make_unique<TForm1>(env);
    // A free local port, so test programs can run side by side.
    type(QStringLiteral("Edit2"), QStringLiteral("0"));
    click(QStringLiteral("Button17"));
}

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
    if (!m_form->udpLink().isActive())
        qFatal("UDP link did not come up: %s", qPrintable(messages.errors.join(u'\n')));
    // On the bench's port 0 the window names the port it bound: the bench's own notice, not
    // one for the test to see.
    if (m_form->udpLocalPort() == 0) {
        const QString bound = QStringLiteral("port %1.").arg(m_form->udpLink().boundPort());
        if (messages.messages.isEmpty() || !messages.messages.last().endsWith(bound))
            qFatal("no notice of the bound UDP port");
        messages.messages.removeLast();
    }
    for (const QString &entry : entries)
        addTarget(entry);
    auto *ipAllBox = find<QCheckBox>(QStringLiteral("CheckBox17"));
    if (ipAllBox->isChecked() != ipAll)
        clickControl(ipAllBox);
}

void MainWindowBench::connectSerial(const PtyPair &pty)
{
    SerialSettings settings;
    settings.portName = pty.slavePath();
    m_form->serialLink().setSettings(settings);
    click(QStringLiteral("Button2"));
    if (!m_form->serialLink().isOpen())
        qFatal("serial link did not come up: %s", qPrintable(messages.errors.join(u'\n')));
}
