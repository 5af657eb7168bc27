#pragma once

#include "framesender.h"
#include "messagesink.h"
#include "pause.h"
#include "seriallink.h"
#include "targetlist.h"
#include "tcplistener.h"
#include "textlog.h"
#include "udplink.h"

#include <QHostAddress>
#include <QObject>
#include <array>
#include <memory>
#include <type_traits>

class PageStore;

// What the session takes from outside: how sends pause and where datagrams go. The
// program uses the real values; tests point them at recorders and at loopback.
struct SessionOptions
{
    PauseFunction pause = steadyPause;
    quint16 udpDestinationPort = UdpLink::DefaultDestinationPort;
    QHostAddress broadcastAddress = QHostAddress(QHostAddress::Broadcast);
    // The page store, opened by this name at each read and write: in the working directory.
    QString pageStoreFile = QStringLiteral("./default.ini");
};

// Program-wide values, each touched only on the user-interface thread.
struct ProgramState
{
    static constexpr quint16 DefaultUdpLocalPort = 50000;

    // The clicks on the link mode panel, modulo 2: 1 while the mode is "Ethenet".
    int ModeSwitchCount = 0;
    // The port the UDP socket binds at its next activation ("Port_Setup").
    quint16 UdpLocalPort = DefaultUdpLocalPort;
    // While true, the channel sliders of "KA", "KB" and "KC" and the text level slider do
    // nothing: set while a master slider moves its rows, and during the test sweep.
    bool SuppressChannelSend = false;
    // "ALL_CH" toggle of each brightness tab, in tab order "KA", "KB", "KC", "KB-PAGE".
    std::array<int, 4> AllChCount{};
    // The one toggle of both "CH ON/OFF" "ALL" buttons.
    int OnOffAllCount = 0;

    // Test sequences: the blink test's cycles still to run; "Start" sets it, Memo44 shows it.
    int RemainCount = 0;

    // Ethenet_Setup: the server address and port the user stores ("ServerIP_Set"; the TCP
    // listener binds them), and the last controller that connected over TCP.
    QString ServerIP;
    int ServerPort = 3000;
    QString ClientIP;
    int ClientPort = 0;
};

// Holds a flag set for one scope and puts back what it was (the test sweep sets
// SuppressChannelSend around master moves that set it too).
class SuppressScope
{
public:
    explicit SuppressScope(bool &flag) : m_flag(flag), m_before(flag) { flag = true; }
    ~SuppressScope() { m_flag = m_before; }
    SuppressScope(const SuppressScope &) = delete;
    SuppressScope &operator=(const SuppressScope &) = delete;

private:
    bool &m_flag;
    bool m_before;
};

// The program's state and services, without any window: the links, the target list, the
// sender, the three logs and what fills the receive logs, the message sink and the pause.
// Made before any window and outliving them all; windows and panels take it by reference.
class Session : public QObject
{
    Q_OBJECT
public:
    explicit Session(MessageSink &messages, SessionOptions options = {}, QObject *parent = nullptr);
    ~Session() override;

    SerialLink &serial() { return m_serial; }
    UdpLink &udp() { return m_udp; }
    TargetList &targets() { return m_targets; }
    TcpListener &tcpListener() { return m_tcpListener; }
    FrameSender &sender() { return m_sender; }
    MessageSink &messages() { return m_messages; }
    const PauseFunction &pause() const { return m_options.pause; }
    QString pageStoreFile() const { return m_options.pageStoreFile; }
    // The page store, and the page the "KB-PAGE" editor holds.
    PageStore &pageStore() { return *m_pageStore; }

    TextLog &txLog() { return m_txLog; }
    TextLog &rxHexLog() { return m_rxHexLog; }
    TextLog &rxTextLog() { return m_rxTextLog; }

    ProgramState state;

    // Every event handler of the program is connected this way: an error it raises is shown
    // in the error box and the program carries on. The handler takes the signal's
    // arguments when it can, or none.
    template <typename Sender, typename Signal, typename Handler>
    QMetaObject::Connection connectHandler(const Sender *sender, Signal signal,
                                           const QObject *context, Handler handler)
    {
        MessageSink &messages = m_messages;
        return QObject::connect(sender, signal, context, [&messages, handler](auto &&...args) {
            runGuarded(messages, [&] {
                if constexpr (std::is_invocable_v<Handler, decltype(args)...>)
                    handler(std::forward<decltype(args)>(args)...);
                else
                    handler();
            });
        });
    }

    // Runs one handler that no signal starts (a close event): errors go to the error box.
    void runHandler(const std::function<void()> &handler) { runGuarded(m_messages, handler); }

private:
    MessageSink &m_messages;
    SessionOptions m_options;
    SerialLink m_serial;
    UdpLink m_udp;
    TargetList m_targets;
    TcpListener m_tcpListener;
    TextLog m_txLog;
    TextLog m_rxHexLog;
    TextLog m_rxTextLog;
    FrameSender m_sender;
    std::unique_ptr<PageStore> m_pageStore;
};
