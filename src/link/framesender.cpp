#include "framesender.h"

#include "hex.h"
#include "messagesink.h"
#include "seriallink.h"
#include "targetlist.h"
#include "textlog.h"
#include "udplink.h"

FrameSender::FrameSender(SerialLink &serial, UdpLink &udp, TargetList &targets, TextLog &txLog,
                         MessageSink &messages, PauseFunction pause)
    : m_serial(serial), m_udp(udp), m_targets(targets), m_txLog(txLog), m_messages(messages),
      m_pause(std::move(pause))
{
}

void FrameSender::sendGroup(const FrameGroup &group, const SendOptions &options)
{
    const bool serialUp = m_serial.isOpen();
    if (serialUp) {
        writeSerial(group, options);
        if (options.logging)
            log(group);
        if (options.rule == SendRule::Standard)
            return;
    }
    if (m_udp.isActive()) {
        sendToTargets(group, options);
        if (options.logging)
            log(group);
        return;
    }
    if (!serialUp && options.rule == SendRule::Standard && options.reportNotConnected)
        m_messages.showMessage(QStringLiteral("Not Connected!!"));
}

void FrameSender::writeSerial(const FrameGroup &group, const SendOptions &options)
{
    for (int i = 0; i < group.size(); ++i) {
        if (i > 0 && options.serialPauseMs > 0)
            m_pause(options.serialPauseMs);
        m_serial.write(group.at(i).bytes);
    }
}

void FrameSender::sendToTargets(const FrameGroup &group, const SendOptions &options)
{
    QByteArray datagram;
    for (const LabeledFrame &frame : group)
        datagram += frame.bytes;

    const bool toAll = m_targets.sendToAll();
    const bool pauseAfterEach = options.pacing == UdpPacing::EveryDatagram ||
                                (toAll && options.pacing == UdpPacing::Standard);
    const int entries = m_targets.count(); // taken once, as the loop starts
    for (int row = 0; row < entries && row < m_targets.count(); ++row) {
        if (!toAll && !m_targets.isChecked(row))
            continue;
        m_udp.send(datagram, m_targets.text(row));
        if (pauseAfterEach)
            m_pause(DatagramPauseMs);
    }
}

void FrameSender::log(const FrameGroup &group)
{
    for (const LabeledFrame &frame : group)
        m_txLog.appendLine(frame.label + protocol::hexRendering(frame.bytes));
    m_txLog.appendLine(QStringLiteral("\n"));
}
