#pragma once

#include "pause.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

class MessageSink;
class SerialLink;
class TargetList;
class TextLog;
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
enum class SendRule
{
    Standard,
    BothLinks,
    SerialOnly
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
    int serialPauseMs = 0; // between two frames on the serial port
    UdpPacing pacing = UdpPacing::Standard;
    DatagramCut datagrams = DatagramCut::PerGroup;
    bool logging = true;
    bool reportNotConnected = true; // the standard rule's message box
};

// One write a dry run would have made: to the serial port, or a datagram to a target entry.
struct Delivery
{
    bool serial = false;
    QString address; // the target entry of a datagram
    QByteArray bytes;
};
using DeliveryReport = std::function<void(const Delivery &)>;

// The one way frames leave the program. Runs on the user-interface thread and returns when
// every write and datagram has been handed to the system. Link failures throw AppError.
class FrameSender
{
public:
    static constexpr int DatagramPauseMs = 1;

    FrameSender(SerialLink &serial, UdpLink &udp, TargetList &targets, TextLog &txLog,
                MessageSink &messages, PauseFunction pause);

    void sendGroup(const FrameGroup &group, const SendOptions &options = {});

    // From now on every send is routed as if the serial port were open (serialUp) and the
    // UDP link active (udpUp), and each write and datagram is reported instead of made:
    // nothing leaves, nothing pauses, nothing is logged.
    void startDryRun(bool serialUp, bool udpUp, DeliveryReport report);

    MessageSink &messages() { return m_messages; }

private:
    void writeSerial(const FrameGroup &group, const SendOptions &options);
    void sendToTargets(const FrameGroup &group, const SendOptions &options);
    void log(const FrameGroup &group);
    bool serialUp() const;
    bool udpUp() const;
    void writeToSerial(const QByteArray &bytes);
    void sendDatagram(const QByteArray &datagram, const QString &address);
    void pause(int milliseconds);

    SerialLink &m_serial;
    UdpLink &m_udp;
    TargetList &m_targets;
    TextLog &m_txLog;
    MessageSink &m_messages;
    PauseFunction m_pause;
    struct DryRun
    {
        bool serialUp = false;
        bool udpUp = false;
        DeliveryReport report;
    };
    std::optional<DryRun> m_dryRun;
};
