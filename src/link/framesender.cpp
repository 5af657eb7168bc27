#include "framesender.h"

#include "conversion.h"
#include "hex.h"
#include "messagesink.h"
#include "seriallink.h"
#include "targetlist.h"
#include "tcplistener.h"
#include "textlog.h"
#include "udplink.h"

namespace {

QVector<QByteArray> datagramsOf(const FrameGroup &group, DatagramCut cut)
{
    QVector<QByteArray> datagrams;
    if (cut == DatagramCut::PerFrame) {
        for (const LabeledFrame &frame : group)
            datagrams.append(frame.bytes);
    } else {
        QByteArray joined;
        for (const LabeledFrame &frame : group)
            joined += frame.bytes;
        datagrams.append(joined);
    }
    return datagrams;
}

} // namespace

SendOptions sendOptions(SendKind kind)
{
    using Rule = SendRule;
    using Pacing = UdpPacing;
    using Cut = DatagramCut;
    // clang-format off
    // Each kind: its links and whether TCP connections too, the pause between two frames on
    // the serial port, the UDP pacing, how datagrams are cut, whether the TX log gets lines,
    // and whether the standard rule shows "Not Connected!!" with no link up.
    //          links               TCP    ms  UDP pacing             datagrams      logged box
    switch (kind) {
    case SendKind::Level:
        return {Rule::Standard,     false, 0,  Pacing::Standard,      Cut::PerGroup, true,  true};
    case SendKind::MasterLevel:
        return {Rule::BothLinks,    false, 0,  Pacing::EveryDatagram, Cut::PerGroup, true,  true};
    case SendKind::Command:
        return {Rule::BothLinks,    false, 0,  Pacing::Standard,      Cut::PerGroup, true,  true};
    case SendKind::ParamRead:
        return {Rule::BothLinks,    false, 10, Pacing::Standard,      Cut::PerGroup, true,  true};
    case SendKind::ParamWrite:
        return {Rule::BothLinks,    false, 0,  Pacing::Standard,      Cut::PerGroup, true,  true};
    case SendKind::MacRead:
        return {Rule::SerialOnly,   true,  0,  Pacing::Standard,      Cut::PerGroup, false, true};
    case SendKind::PageDownload:
        return {Rule::BothLinks,    false, 0,  Pacing::None,          Cut::PerFrame, false, true};
    case SendKind::BlinkSet:
        return {Rule::Standard,     false, 0,  Pacing::Standard,      Cut::PerGroup, false, true};
    case SendKind::ChaseStep:
        return {Rule::Standard,     false, 0,  Pacing::None,          Cut::PerGroup, false, false};
    case SendKind::BlinkStop:
        return {Rule::SerialAlways, false, 0,  Pacing::Standard,      Cut::PerGroup, false, true};
    case SendKind::BroadcastProbe:
        return {Rule::Broadcast,    false, 0,  Pacing::EveryDatagram, Cut::PerGroup, false, true};
    }
    // clang-format on
    Q_UNREACHABLE();
}

FrameSender::FrameSender(SerialLink &serial, UdpLink &udp, TargetList &targets, TcpListener &tcp,
                         TextLog &txLog, MessageSink &messages, PauseFunction pause,
                         QHostAddress broadcastAddress)
    : m_serial(serial), m_udp(udp), m_targets(targets), m_tcp(tcp), m_txLog(txLog),
      m_messages(messages), m_pause(std::move(pause)),
      m_broadcastAddress(std::move(broadcastAddress))
{
}

void FrameSender::startDryRun(bool serialUp, bool udpUp, DeliveryReport report)
{
    m_dryRun = DryRun{serialUp, udpUp, std::move(report)};
}

void FrameSender::sendGroup(const FrameGroup &group, const SendOptions &options)
{
    switch (options.rule) {
    case SendRule::Standard:
        if (serialUp())
            writeSerial(group, options);
        else if (udpUp())
            sendToTargets(group, options);
        else if (options.reportNotConnected)
            m_messages.showMessage(QStringLiteral("Not Connected!!"));
        break;
    case SendRule::BothLinks:
        if (serialUp())
            writeSerial(group, options);
        if (udpUp())
            sendToTargets(group, options);
        break;
    case SendRule::SerialOnly:
        if (serialUp())
            writeSerial(group, options);
        break;
    case SendRule::SerialAlways:
        writeSerial(group, options);
        break;
    case SendRule::Broadcast:
        if (udpUp())
            sendToBroadcast(group, options);
        break;
    }
    if (options.tcpConnections && m_tcp.isListening())
        writeToConnections(group, options);
}

void FrameSender::writeSerial(const FrameGroup &group, const SendOptions &options)
{
    for (int i = 0; i < group.size(); ++i) {
        if (i > 0 && options.serialPauseMs > 0)
            pause(options.serialPauseMs);
        writeToSerial(group.at(i).bytes);
    }
    if (options.logging)
        log(group);
}

void FrameSender::sendToTargets(const FrameGroup &group, const SendOptions &options)
{
    const QVector<QByteArray> datagrams = datagramsOf(group, options.datagrams);
    const bool toAll = m_targets.sendToAll();
    const bool pauseAfterEach = pausesAfterEachDatagram(options);
    const int entries = m_targets.count(); // taken once, as the loop starts
    for (int row = 0; row < entries && row < m_targets.count(); ++row) {
        if (!toAll && !m_targets.isChecked(row))
            continue;
        for (const QByteArray &datagram : datagrams) {
            sendDatagram(datagram, m_targets.text(row));
            if (pauseAfterEach)
                pause(DatagramPauseMs);
        }
    }
    if (options.logging)
        log(group);
}

void FrameSender::sendToBroadcast(const FrameGroup &group, const SendOptions &options)
{
    const bool pauseAfterEach = pausesAfterEachDatagram(options);
    for (const QByteArray &datagram : datagramsOf(group, options.datagrams)) {
        if (m_dryRun)
            m_dryRun->report({DeliveryLink::Broadcast, m_broadcastAddress.toString(), datagram});
        else
            m_udp.sendTo(datagram, m_broadcastAddress);
        if (pauseAfterEach)
            pause(DatagramPauseMs);
    }
    if (options.logging)
        log(group);
}

void FrameSender::writeToConnections(const FrameGroup &group, const SendOptions &options)
{
    QVector<QByteArray> frames;
    for (const LabeledFrame &frame : group)
        frames.append(frame.bytes);
    if (m_dryRun) {
        for (const QString &peer : m_tcp.peerAddresses()) {
            for (const QByteArray &frame : std::as_const(frames))
                m_dryRun->report({DeliveryLink::Tcp, peer, frame});
        }
    } else {
        m_tcp.writeToEach(frames);
    }
    if (options.logging)
        log(group);
}

void FrameSender::log(const FrameGroup &group)
{
    if (m_dryRun)
        return;
    for (const LabeledFrame &frame : group)
        m_txLog.appendLine(frame.label + protocol::hexRendering(frame.bytes));
    m_txLog.appendLine(QStringLiteral("\n"));
}

bool FrameSender::serialUp() const
{
    return m_dryRun ? m_dryRun->serialUp : m_serial.isOpen();
}

bool FrameSender::udpUp() const
{
    return m_dryRun ? m_dryRun->udpUp : m_udp.isActive();
}

bool FrameSender::pausesAfterEachDatagram(const SendOptions &options) const
{
    return options.pacing == UdpPacing::EveryDatagram ||
           (options.pacing == UdpPacing::Standard && m_targets.sendToAll());
}

void FrameSender::writeToSerial(const QByteArray &bytes)
{
    if (!m_dryRun) {
        m_serial.write(bytes);
        return;
    }
    if (!m_dryRun->serialUp)
        throw m_serial.notOpenError();
    m_dryRun->report({DeliveryLink::Serial, QString(), bytes});
}

void FrameSender::sendDatagram(const QByteArray &datagram, const QString &address)
{
    if (m_dryRun)
        m_dryRun->report({DeliveryLink::Udp, address, datagram});
    else
        m_udp.send(datagram, address);
}

void FrameSender::pause(int milliseconds)
{
    if (!m_dryRun)
        m_pause(milliseconds);
}
