#pragma once

#include "messagesink.h"
#include "pause.h"
#include "textlog.h"

#include <QHostAddress>
#include <QObject>
#include <memory>
#include <type_traits>

class FrameSender;
class PageStore;
class ScriptRecorder;
class SerialLink;
class TargetList;
class TcpListener;
class UdpLink;

// What the session takes from outside: how sends pause and where datagrams go. The
// program uses the real values; tests point them at recorders and at loopback.
struct SessionOptions
{
    // The port controllers take datagrams on (the UDP link's own default; session.cpp
    // checks that the two agree).
    static constexpr quint16 DefaultUdpDestinationPort = 50000;

    PauseFunction pause = steadyPause;
    quint16 udpDestinationPort = DefaultUdpDestinationPort;
    QHostAddress broadcastAddress = QHostAddress(QHostAddress::Broadcast);
    // The page store, opened by this name at each read and write: in the working directory.
    QString pageStoreFile = QStringLiteral("./default.ini");
    // How much each of the three logs keeps. A program that shows no log (kseries-cli) keeps
    // little, so a flood or a long run costs it no memory.
    TextLog::Limits logLimits;
};

// Which link the window works with: "RS232" or "Ethenet".
enum class LinkMode
{
    Serial,
    Ethernet,
};

// A controller that connected over TCP.
struct TcpClient
{
    QString address;
    quint16 port = 0;
};

// The program's state and services, without any window: the links, the target list, the
// sender, the three logs and what fills the receive logs, the message sink and the pause,
// and the few values more than one window or panel works with. Made before any window
// and outliving them all; windows and panels take it by reference. Touched only on the
// user-interface thread.
class Session : public QObject
{
    Q_OBJECT
public:
    static constexpr quint16 DefaultUdpLocalPort = 50000;

    explicit Session(MessageSink &messages, SessionOptions options = {}, QObject *parent = nullptr);
    ~Session() override;

    SerialLink &serial() { return *m_serial; }
    UdpLink &udp() { return *m_udp; }
    TargetList &targets() { return *m_targets; }
    TcpListener &tcpListener() { return *m_tcpListener; }
    FrameSender &sender() { return *m_sender; }
    MessageSink &messages() { return m_messages; }
    const PauseFunction &pause() const { return m_options.pause; }
    QString pageStoreFile() const { return m_options.pageStoreFile; }
    // The page store, and the page the "KB-PAGE" editor holds.
    PageStore &pageStore() { return *m_pageStore; }
    // Writes the sends as a kseries-cli script while it records.
    ScriptRecorder &recorder() { return *m_recorder; }

    TextLog &txLog() { return *m_txLog; }
    TextLog &rxHexLog() { return *m_rxHexLog; }
    TextLog &rxTextLog() { return *m_rxTextLog; }

    // The link mode, "RS232" at start. A change closes the link of the mode left and empties
    // the target list before it is announced; setting the mode it is in does nothing.
    LinkMode linkMode() const { return m_linkMode; }
    void setLinkMode(LinkMode mode);

    // The port the UDP socket binds at its next activation ("Port_Setup").
    quint16 udpLocalPort() const { return m_udpLocalPort; }
    void setUdpLocalPort(quint16 port) { m_udpLocalPort = port; }

    // While set, the channel sliders of "KA", "KB" and "KC" and the text level slider do
    // nothing: set while a master slider moves its rows, and during the test sweep.
    bool channelSendSuppressed() const { return m_channelSendSuppressed; }
    void setChannelSendSuppressed(bool suppressed) { m_channelSendSuppressed = suppressed; }

    // The controller that last connected over TCP; no address before the first.
    const TcpClient &lastTcpClient() const { return m_lastTcpClient; }

    // Every event handler of the program is connected this way: an error it raises is shown
    // in the error box and the program carries on. The handler takes the signal's
    // arguments when it can, or none.
    template <typename Sender, typename Signal, typename Handler>
    QMetaObject::Connection connectHandler(const Sender *sender, Signal signal,
                                           const QObject *context, Handler handler)
    {
        MessageSink &messages = m_messages;
        // The stated return type lets Qt count the arguments the handler takes without
        // compiling the body for counts it cannot take.
        return QObject::connect(
            sender, signal, context,
            [&messages, handler](auto &&...args)
                -> std::enable_if_t<std::is_invocable_v<const Handler &, decltype(args)...>
                                    || std::is_invocable_v<const Handler &>> {
                runGuardedHandler(messages, [&] {
                    callWithArgumentsItTakes(handler, std::forward<decltype(args)>(args)...);
                });
            });
    }

    // Runs one handler that no signal starts (a close event): errors go to the error box.
    void runHandler(const std::function<void()> &handler)
    {
        runGuardedHandler(m_messages, handler);
    }

private:
    // runGuarded(), except that a send a stop signal ended shows no box: the program is
    // ending, and says so itself.
    static void runGuardedHandler(MessageSink &messages, const std::function<void()> &handler);

    template <typename Handler, typename... Args>
    static void callWithArgumentsItTakes(const Handler &handler, Args &&...args)
    {
        if constexpr (std::is_invocable_v<const Handler &, Args...>)
            handler(std::forward<Args>(args)...);
        else
            handler();
    }

Q_SIGNALS:
    void linkModeChanged(LinkMode mode);
    void lastTcpClientChanged(const TcpClient &client);

private:
    MessageSink &m_messages;
    SessionOptions m_options;
    std::unique_ptr<SerialLink> m_serial;
    std::unique_ptr<UdpLink> m_udp;
    std::unique_ptr<TargetList> m_targets;
    std::unique_ptr<TcpListener> m_tcpListener;
    std::unique_ptr<TextLog> m_txLog;
    std::unique_ptr<TextLog> m_rxHexLog;
    std::unique_ptr<TextLog> m_rxTextLog;
    std::unique_ptr<FrameSender> m_sender;
    std::unique_ptr<PageStore> m_pageStore;
    std::unique_ptr<ScriptRecorder> m_recorder;

    LinkMode m_linkMode = LinkMode::Serial;
    quint16 m_udpLocalPort = DefaultUdpLocalPort;
    bool m_channelSendSuppressed = false;
    TcpClient m_lastTcpClient;
};

// Suppresses the channel sends for one scope and puts back what was set before (the test
// sweep suppresses around master moves that suppress too).
class SuppressScope
{
public:
    explicit SuppressScope(Session &session)
        : m_session(session), m_before(session.channelSendSuppressed())
    {
        session.setChannelSendSuppressed(true);
    }
    ~SuppressScope() { m_session.setChannelSendSuppressed(m_before); }
    SuppressScope(const SuppressScope &) = delete;
    SuppressScope &operator=(const SuppressScope &) = delete;

private:
    Session &m_session;
    bool m_before;
};
