#pragma once

#include "conversion.h"
#include "pause.h"

#include <QByteArray>
#include <QHostAddress>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>
#include <utility>

class MessageSink;
class SerialLink;
class TargetList;
class TcpListener;
class TextLog;
class Transport;
class UdpLink;

// One frame of a group, with the label of its TX log line.
struct LabeledFrame
{
    QString label;
    QByteArray bytes;
};
using FrameGroup = QVector<LabeledFrame>;

// Standard: serial if open, else UDP, else "Not Connected!!".
// BothLinks: serial if open, then UDP as well if active; silent when neither is up.
// SerialOnly: serial if open, never UDP; silent otherwise.
// SerialAlways: serial without asking whether the port is open: a closed port ends the send
// with its own error.
// Broadcast: the broadcast address if UDP is active, never a target; silent otherwise.
enum class SendRule
{
    Standard,
    BothLinks,
    SerialOnly,
    SerialAlways,
    Broadcast
};

// When a 1 ms pause follows a datagram: Standard only under "IP ALL";
// EveryDatagram after each one; None never.
enum class UdpPacing
{
    Standard,
    EveryDatagram,
    None
};

// How a group travels to each target: as one datagram, or one datagram a frame.
enum class DatagramCut
{
    PerGroup,
    PerFrame
};

struct SendOptions
{
    SendRule rule = SendRule::Standard;
    bool tcpConnections = false; // also to every TCP connection while the listener runs
    int serialPauseMs = 0;       // between two frames on the serial port
    UdpPacing pacing = UdpPacing::Standard;
    DatagramCut datagrams = DatagramCut::PerGroup;
    bool logging = true;
    bool reportNotConnected = true; // the standard rule's message box
};

// Every family of sends in the program. Where each goes is sendOptions(): one table.
enum class SendKind
{
    Level,          // a channel slider or the text level slider
    MasterLevel,    // a master slider moving its rows
    Command,        // a row of the multi-channel "SEND", "CH ON/OFF", "COMFORM", kseries-cli raw
    ParamRead,      // IP_Setup "Read", all but the MAC address
    ParamWrite,     // IP_Setup "Write"
    MacRead,        // IP_Setup "Read" of the MAC address
    PageDownload,   // two frames of the page download
    BlinkSet,       // a step of the blink test, or its end
    ChaseStep,      // one channel of the chase test
    BlinkStop,      // the blink test's "Stop"
    BroadcastProbe, // the probe that wakes the controllers on the network
};

SendOptions sendOptions(SendKind kind);

// Where a write went (or, in a dry run, would have gone).
enum class DeliveryLink
{
    Serial,
    Udp,       // a datagram to a target entry
    Broadcast, // a datagram to the broadcast address
    Tcp        // a write to one TCP connection
};

// One write the sender made, or that a dry run would have made.
struct Delivery
{
    DeliveryLink link = DeliveryLink::Serial;
    // The address written to, as the system was given it ("127.0.0.10" for the entry
    // "127.0.0.010"), the broadcast address or the TCP peer; empty on serial.
    QString address;
    QByteArray bytes;
    quint16 port = 0; // the datagram's destination port; 0 on serial and TCP
};
using DeliveryReport = std::function<void(const Delivery &)>;

// A target that did not take a datagram, and the system's reason.
struct TargetFailure
{
    QString target;
    QString reason;
};

// A stop was asked for between two writes of a send: the writes before it were made, none
// after it. The message says how far the send got, where that says more than the sender's
// caller knows (among many targets); it may be empty.
class SendInterrupted : public AppError
{
public:
    using AppError::AppError;
};

// The one way frames leave the program. Runs on the user-interface thread and returns when
// every write and datagram has been handed to the system. Link failures throw AppError.
class FrameSender
{
public:
    static constexpr int DatagramPauseMs = 1;

    FrameSender(SerialLink &serial, UdpLink &udp, TargetList &targets, TcpListener &tcp,
                TextLog &txLog, MessageSink &messages, PauseFunction pause,
                QHostAddress broadcastAddress);

    ~FrameSender();

    // A send of one kind; the send observer hears of it once something went out.
    void send(const FrameGroup &group, SendKind kind);
    void sendGroup(const FrameGroup &group, const SendOptions &options = {});

    // The links the sends go to: the program's own links unless set.
    void setTransport(std::unique_ptr<Transport> transport);
    // From now on every send is routed as if the serial port were open (serialUp) and the
    // UDP link active (udpUp), and each write is reported instead of made: nothing leaves,
    // nothing pauses, nothing is logged (a DryRunTransport).
    void startDryRun(bool serialUp, bool udpUp, DeliveryReport report);
    // Hears of each write once it is made (in a dry run, each write that would be made).
    void setDeliveryObserver(DeliveryReport observer) { m_observer = std::move(observer); }
    // Hears of each send() that made at least one write (not of a dry run's).
    using SendObserver = std::function<void(const FrameGroup &, SendKind)>;
    void setSendObserver(SendObserver observer) { m_sendObserver = std::move(observer); }

    // Asked before every write; once it answers true, the send ends with SendInterrupted
    // and nothing more is written until it answers false again.
    void setStopCheck(std::function<bool()> stopCheck) { m_stopCheck = std::move(stopCheck); }

    // Off (the window's rule): a datagram that cannot be sent ends the send at that target,
    // and the error names the system's reason and the targets reached before it. On: every
    // target gets its try, and each one that failed is kept for takeFailures().
    void setKeepGoing(bool keepGoing) { m_keepGoing = keepGoing; }
    QVector<TargetFailure> takeFailures() { return std::exchange(m_failures, {}); }

    MessageSink &messages() { return m_messages; }

private:
    void writeSerial(const FrameGroup &group, const SendOptions &options);
    void sendToTargets(const FrameGroup &group, const SendOptions &options);
    void sendToBroadcast(const FrameGroup &group, const SendOptions &options);
    void writeToConnections(const FrameGroup &group, const SendOptions &options);
    void log(const FrameGroup &group);
    bool pausesAfterEachDatagram(const SendOptions &options) const;
    void checkStop(const QString &progress) const;
    void report(const Delivery &delivery);

    SerialLink &m_serial;
    UdpLink &m_udp;
    TargetList &m_targets;
    TcpListener &m_tcp;
    TextLog &m_txLog;
    MessageSink &m_messages;
    QHostAddress m_broadcastAddress;
    std::unique_ptr<Transport> m_transport;
    DeliveryReport m_observer;
    SendObserver m_sendObserver;
    int m_writes = 0; // writes made, counted for the send observer
    std::function<bool()> m_stopCheck;
    bool m_keepGoing = false;
    QVector<TargetFailure> m_failures;
};
