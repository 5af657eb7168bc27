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

void FrameSender::startDryRun(bool serialUp, bool udpUp, DeliveryReport report)
{
    m_dryRun = DryRun{serialUp, udpUp, std::move(report)};
}

void FrameSender::sendGroup(const FrameGroup &group, const SendOptions &options)
{
    const bool serialIsUp = serialUp();
    if (serialIsUp) {
        writeSerial(group, options);
        if (options.logging)
            log(group);
        if (options.rule != SendRule::BothLinks)
            return;
    }
    if (options.rule == SendRule::SerialOnly)
        return;
    if (udpUp()) {
        sendToTargets(group, options);
        if (options.logging)
            log(group);
        return;
    }
    if (!serialIsUp && options.rule == SendRule::Standard && options.reportNotConnected)
        m_messages.showMessage(QStringLiteral("Not Connected!!"));
}

void FrameSender::writeSerial(const FrameGroup &group, const SendOptions &options)
{
    for (int i = 0; i < group.size(); ++i) {
        if (i > 0 && options.serialPauseMs > 0)
            pause(options.serialPauseMs);
        writeToSerial(group.at(i).bytes);
    }
}

void FrameSender::sendToTargets(const FrameGroup &group, const SendOptions &options)
{
    QVector<QByteArray> datagrams;
    if (options.datagrams == DatagramCut::PerFrame) {
        for (const LabeledFrame &frame : group)
            datagrams.append(frame.bytes);
    } else {
        QByteArray joined;
        for (const LabeledFrame &frame : group)
            joined += frame.bytes;
        datagrams.append(joined);
    }

    const bool toAll = m_targets.sendToAll();
    const bool pauseAfterEach = options.pacing == UdpPacing::EveryDatagram ||
                                (toAll && options.pacing == UdpPacing::Standard);
    const int entries = m_targets.count(); // taken once, as the loop starts
    for (int row = 0; row < entries && row < m_targets.count(); ++row) {
        if (!toAll && !m_targets.isChecked(row))
            continue;
        for (const QByteArray &datagram : std::as_const(datagrams)) {
            sendDatagram(datagram, m_targets.text(row));
            if (pauseAfterEach)
                pause(DatagramPauseMs);
        }
    }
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

void FrameSender::writeToSerial(const QByteArray &bytes)
{
    if (m_dryRun)
        m_dryRun->report({true, QString(), bytes});
    else
        m_serial.write(bytes);
}

void FrameSender::sendDatagram(const QByteArray &datagram, const QString &address)
{
    if (m_dryRun)
        m_dryRun->report({false, address, datagram});
    else
        m_udp.send(datagram, address);
}

void FrameSender::pause(int milliseconds)
{
    if (!m_dryRun)
        m_pause(milliseconds);
}
