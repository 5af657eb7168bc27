/*
 * Builds the session's services and wires them together. The sender gets the links, the target
 * list, the TCP listener, the transmit log, the message sink and the pause, and each send it makes
 * is passed on to the recorder. Serial chunks fill both receive logs, while datagrams and receive
 * errors fill the hex log. A controller that connects over TCP is remembered and joins the target
 * list. Handlers run guarded so that a send ended by a stop shows no error box, and a change of
 * link mode closes the link it leaves.
 */
#include "session.h"

#include "framesender.h"
#include "pagestore.h"
#include "receivelines.h"
#include "scriptrecorder.h"
#include "seriallink.h"
#include "targetlist.h"
#include "tcplistener.h"
#include "textlog.h"
#include "udplink.h"

// Stops the build if the two defaults drift apart, since the session hands its port option to the
// UDP link.
static_assert(SessionOptions::DefaultUdpDestinationPort == UdpLink::DefaultDestinationPort,
              "the session and the UDP link disagree on the controllers' port");

// Members are built in declaration order, so the links, target list, listener and logs exist
// before the sender takes references to them.
Session::Session(MessageSink &messages, SessionOptions options, QObject *parent)
    : QObject(parent), m_messages(messages), m_options(std::move(options)),
      m_serial(std::make_unique<SerialLink>()),
      m_udp(std::make_unique<UdpLink>(m_options.udpDestinationPort)),
      m_targets(std::make_unique<TargetList>()), m_tcpListener(std::make_unique<TcpListener>()),
      m_txLog(std::make_unique<TextLog>(m_options.logLimits)),
      m_rxHexLog(std::make_unique<TextLog>(m_options.logLimits)),
      m_rxTextLog(std::make_unique<TextLog>(m_options.logLimits)),
      m_sender(std::make_unique<FrameSender>(*m_serial, *m_udp, *m_targets, *m_tcpListener,
                                             *m_txLog, m_messages, m_options.pause,
                                             m_options.broadcastAddress)),
      m_pageStore(std::make_unique<PageStore>(m_options.pageStoreFile)),
      m_recorder(std::make_unique<ScriptRecorder>())
{
    m_sender->setSendObserver([this](const FrameGroup &group, SendKind kind) {
        m_recorder->recordSend(group, kind);
    });
    connect(m_serial.get(), &SerialLink::received, this, [this](const QByteArray &bytes) {
        ReceiveLines::appendSerialChunk(bytes, *m_rxTextLog, *m_rxHexLog);
    });
    connect(m_udp.get(), &UdpLink::datagramReceived, this,
            [this](const QByteArray &data, const QString &peerAddress, quint16 peerPort) {
                if (!data.isEmpty())
                    m_rxHexLog->appendLine(ReceiveLines::datagramLine(data, peerAddress, peerPort));
            });
    connect(m_udp.get(), &UdpLink::receiveError, this,
            [this](const QString &peerAddress, const QString &message) {
                m_rxHexLog->appendLine(ReceiveLines::receiveErrorLine(peerAddress, message));
            });
    // A controller that connects joins the target list, unticked, once: one that reconnects
    // is already there.
    connect(m_tcpListener.get(), &TcpListener::clientConnected, this,
            [this](const QString &peerAddress, quint16 peerPort) {
                m_lastTcpClient = TcpClient{peerAddress, peerPort};
                // The check is by address only, so a controller that reconnects from a new port is
                // not added twice, though the last client still records the new port.
                if (!m_targets->contains(peerAddress))
                    m_targets->append(peerAddress);
                Q_EMIT lastTcpClientChanged(m_lastTcpClient);
            });
}

Session::~Session() = default;

void Session::runGuardedHandler(MessageSink &messages, const std::function<void()> &handler)
{
    // SendInterrupted is swallowed inside the guarded call, so only other errors reach runGuarded
    // and its error box.
    runGuarded(messages, [&handler] {
        try {
            handler();
        } catch (const SendInterrupted &) {
        }
    });
}

void Session::setLinkMode(LinkMode mode)
{
    if (mode == m_linkMode)
        return;
    m_linkMode = mode;
    // The mode is set first: the link's own notice of closing then belongs to the old mode.
    if (mode == LinkMode::Ethernet)
        m_serial->close();
    else
        m_udp->deactivate();
    // Targets of one link mean nothing on the other, so the list empties before listeners hear of
    // the new mode.
    m_targets->clear();
    Q_EMIT linkModeChanged(mode);
}

#include "moc_session.cpp"
