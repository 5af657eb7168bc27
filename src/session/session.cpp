#include "session.h"

#include "pagestore.h"
#include "receivelines.h"

Session::Session(MessageSink &messages, SessionOptions options, QObject *parent)
    : QObject(parent), m_messages(messages), m_options(std::move(options)),
      m_udp(m_options.udpDestinationPort),
      m_sender(m_serial, m_udp, m_targets, m_tcpListener, m_txLog, m_messages, m_options.pause,
               m_options.broadcastAddress),
      m_pageStore(std::make_unique<PageStore>(m_options.pageStoreFile))
{
    connect(&m_serial, &SerialLink::received, this, [this](const QByteArray &bytes) {
        ReceiveLines::appendSerialChunk(bytes, m_rxTextLog, m_rxHexLog);
    });
    connect(&m_udp, &UdpLink::datagramReceived, this,
            [this](const QByteArray &data, const QString &peerAddress, quint16 peerPort) {
                if (!data.isEmpty())
                    m_rxHexLog.appendLine(ReceiveLines::datagramLine(data, peerAddress, peerPort));
            });
    connect(&m_udp, &UdpLink::receiveError, this,
            [this](const QString &peerAddress, const QString &message) {
                m_rxHexLog.appendLine(ReceiveLines::receiveErrorLine(peerAddress, message));
            });
    // A controller that connects joins the target list, unticked, once: one that reconnects
    // is already there.
    connect(&m_tcpListener, &TcpListener::clientConnected, this,
            [this](const QString &peerAddress, quint16 peerPort) {
                state.ClientIP = peerAddress;
                state.ClientPort = peerPort;
                if (!m_targets.contains(peerAddress))
                    m_targets.append(peerAddress);
            });
}

Session::~Session() = default;
