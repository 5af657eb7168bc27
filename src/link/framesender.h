#pragma once

#include "pause.h"

#include <QByteArray>
#include <QString>
#include <QVector>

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
enum class SendRule
{
    Standard,
    BothLinks
};

// When a 1 ms pause follows a datagram: Standard only under "IP ALL";
// EveryDatagram after each one; None never.
enum class UdpPacing
{
    Standard,
    EveryDatagram,
    None
};

struct SendOptions
{
    SendRule rule = SendRule::Standard;
    int serialPauseMs = 0; // between two frames on the serial port
    UdpPacing pacing = UdpPacing::Standard;
    bool logging = true;
    bool reportNotConnected = true; // the standard rule's message box
};

// The one way frames leave the program. Runs on the user-interface thread and returns when
// every write and datagram has been handed to the system. Link failures throw AppError.
class FrameSender
{
public:
    static constexpr int DatagramPauseMs = 1;

    FrameSender(SerialLink &serial, UdpLink &udp, TargetList &targets, TextLog &txLog,
                MessageSink &messages, PauseFunction pause);

    void sendGroup(const FrameGroup &group, const SendOptions &options = {});

    MessageSink &messages() { return m_messages; }

private:
    void writeSerial(const FrameGroup &group, const SendOptions &options);
    void sendToTargets(const FrameGroup &group, const SendOptions &options);
    void log(const FrameGroup &group);

    SerialLink &m_serial;
    UdpLink &m_udp;
    TargetList &m_targets;
    TextLog &m_txLog;
    MessageSink &m_messages;
    PauseFunction m_pause;
};
