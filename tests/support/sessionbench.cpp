/*
 * Builds a Session without a window, with UDP traffic aimed at loopback receivers, the page store
 * in a fresh temporary directory, and pauses and boxes recorded. The helpers then bring links up
 * by calling the session directly.
 */
#include "sessionbench.h"

#include "seriallink.h"
#include "targetlist.h"
#include "udplink.h"

SessionBench::SessionBench(const QStringList &receiverAddresses, MessageSink *sink)
    : m_receiver(receiverAddresses)
{
    if (!m_receiver.isValid())
        qFatal("cannot bind the loopback receivers");
    SessionOptions options;
    // The lambda records each pause in the bench's vector instead of sleeping.
    options.pause = pauses.function();
    options.udpDestinationPort = m_receiver.port();
    options.broadcastAddress = QHostAddress(QHostAddress::LocalHost);
    if (!m_pageStoreDir.isValid())
        qFatal("cannot make a directory for the page store");
    options.pageStoreFile = m_pageStoreDir.filePath(QStringLiteral("default.ini"));
    // messages and pauses are declared before m_session, so they outlive the session that refers
    // to them.
    m_session = std::make_unique<Session>(sink ? *sink : messages, options);
    m_session->setUdpLocalPort(0); // a free port, so test programs can run side by side
}

SessionBench::~SessionBench() = default;

void SessionBench::activateUdp(const QStringList &entries, bool ipAll)
{
    // Activates on the session's local port, which is 0 unless a test changed it.
    m_session->udp().activate(m_session->udpLocalPort());
    for (const QString &entry : entries)
        m_session->targets().append(entry);
    m_session->targets().setSendToAll(ipAll);
}

void SessionBench::openSerial(const PtyPair &pty)
{
    SerialSettings settings;
    settings.portName = pty.slavePath();
    m_session->serial().setSettings(settings);
    m_session->serial().open();
}
