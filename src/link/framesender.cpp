/*
 * Routes a group of frames to the serial port, UDP targets, the broadcast address and TCP
 * connections, as sendOptions() sets for each kind of send. sendGroup() reads once whether each
 * link is up, runs the writers its rule picks, then the TCP one when asked. Every writer asks the
 * stop check before each write, hands the bytes to the current Transport, reports each write
 * through report(), which also counts it, and logs the group once its writes are done. send()
 * compares that count before and after to decide whether the send observer hears of it.
 */
#include "framesender.h"

#include "conversion.h"
#include "hex.h"
#include "ipv4.h"
#include "messagesink.h"
#include "seriallink.h"
#include "targetlist.h"
#include "tcplistener.h"
#include "textlog.h"
#include "transport.h"
#include "udplink.h"

namespace {

// PerFrame gives one datagram a frame, PerGroup one datagram of all frames joined: frames of 3 and
// 5 bytes give datagrams of 3 and 5 bytes, or one of 8. An empty group gives one empty datagram
// under PerGroup and none under PerFrame.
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

// At most this many addresses are named in a message; the rest are counted.
constexpr int NamedTargets = 3;

// Five targets a to e give "a, b, c, and 2 more"; three or fewer are all named.
QString targetNames(const QStringList &targets)
{
    QStringList named = targets.mid(0, NamedTargets);
    if (targets.size() > NamedTargets)
        named.append(QStringLiteral("and %1 more").arg(targets.size() - NamedTargets));
    return named.join(QStringLiteral(", "));
}

} // namespace

// Each row fills SendOptions in member order, so the columns must follow the struct's fields;
// every kind returns, so the end is reached only by a value outside the enum.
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

// The default transport drives the program's own links; the link references are kept as well, for
// the dry-run transport built over them later.
FrameSender::FrameSender(SerialLink &serial, UdpLink &udp, TargetList &targets, TcpListener &tcp,
                         TextLog &txLog, MessageSink &messages, PauseFunction pause,
                         QHostAddress broadcastAddress)
    : m_serial(serial), m_udp(udp), m_targets(targets), m_tcp(tcp), m_txLog(txLog),
      m_messages(messages), m_broadcastAddress(std::move(broadcastAddress)),
      m_transport(std::make_unique<LinkTransport>(serial, udp, tcp, std::move(pause)))
{
}

FrameSender::~FrameSender() = default;

void FrameSender::setTransport(std::unique_ptr<Transport> transport)
{
    m_transport = std::move(transport);
}

void FrameSender::startDryRun(bool serialUp, bool udpUp, DeliveryReport report)
{
    setTransport(std::make_unique<DryRunTransport>(serialUp, udpUp, m_serial, m_udp, m_tcp));
    setDeliveryObserver(std::move(report));
}

// report() bumps m_writes once a write, so any write during sendGroup() makes the counts differ; a
// send that throws never reaches the observer, even after some writes.
void FrameSender::send(const FrameGroup &group, SendKind kind)
{
    const int before = m_writes;
    sendGroup(group, sendOptions(kind));
    if (m_sendObserver && m_writes != before && m_transport->keepsLog())
        m_sendObserver(group, kind);
}

void FrameSender::sendGroup(const FrameGroup &group, const SendOptions &options)
{
    // Both link states are read once, so a BothLinks send sees the same answer for serial and UDP
    // throughout.
    const bool serialUp = m_transport->serialUp();
    const bool udpUp = m_transport->udpUp();
    switch (options.rule) {
    case SendRule::Standard:
        if (serialUp)
            writeSerial(group, options);
        else if (udpUp)
            sendToTargets(group, options);
        else if (options.reportNotConnected)
            m_messages.showMessage(QStringLiteral("Not Connected!!"));
        break;
    case SendRule::BothLinks:
        if (serialUp)
            writeSerial(group, options);
        if (udpUp)
            sendToTargets(group, options);
        break;
    case SendRule::SerialOnly:
        if (serialUp)
            writeSerial(group, options);
        break;
    case SendRule::SerialAlways:
        writeSerial(group, options);
        break;
    case SendRule::Broadcast:
        if (udpUp)
            sendToBroadcast(group, options);
        break;
    }
    // Independent of the rule: in the table only MacRead asks for TCP connections.
    if (options.tcpConnections && m_transport->tcpListening())
        writeToConnections(group, options);
}

void FrameSender::writeSerial(const FrameGroup &group, const SendOptions &options)
{
    // The pause comes only between frames, before the stop check; progress stays empty before the
    // first write, and a stop before the third of four frames reads "after 2 of 4 serial writes".
    for (int i = 0; i < group.size(); ++i) {
        if (i > 0 && options.serialPauseMs > 0)
            m_transport->pause(options.serialPauseMs);
        checkStop(i == 0 ? QString()
                         : QStringLiteral("after %1 of %2 serial writes").arg(i).arg(group.size()));
        m_transport->writeSerial(group.at(i).bytes);
        report({DeliveryLink::Serial, QString(), group.at(i).bytes});
    }
    // Logged only after every frame went out; a throw partway leaves the group out of the TX log.
    if (options.logging)
        log(group);
}

void FrameSender::sendToTargets(const FrameGroup &group, const SendOptions &options)
{
    const QVector<QByteArray> datagrams = datagramsOf(group, options.datagrams);
    const bool toAll = m_targets.sendToAll();
    const bool pauseAfterEach = pausesAfterEachDatagram(options);
    // Taken once, as the loop starts: an entry added meanwhile waits for the next send.
    QStringList selected;
    for (int row = 0; row < m_targets.count(); ++row) {
        if (toAll || m_targets.isChecked(row))
            selected.append(m_targets.text(row));
    }
    QStringList reached;
    for (int index = 0; index < selected.size(); ++index) {
        const QString &entry = selected.at(index);
        // Stays true unless a datagram failed while keeping going; only then is the target left
        // out of reached.
        bool taken = true;
        for (const QByteArray &datagram : datagrams) {
            // Among many targets, how far the send got is worth saying.
            checkStop(selected.size() > 1
                          ? QStringLiteral("after %1 of %2 targets").arg(index).arg(selected.size())
                          : QString());
            try {
                // A malformed entry is treated like a failed datagram: recorded when keeping
                // going, otherwise ending the send with the same summary.
                const std::optional<QHostAddress> address = dottedIPv4(entry);
                if (!address)
                    throw AppError(QStringLiteral("Cannot send to \"%1\": not a dotted IPv4 address")
                                       .arg(entryForMessage(entry)));
                m_transport->sendDatagram(datagram, *address);
                report({DeliveryLink::Udp, address->toString(), datagram, m_transport->udpPort()});
            } catch (const AppError &error) {
                if (m_keepGoing) {
                    m_failures.append({entry, error.message()});
                    taken = false;
                    break; // this target's other datagrams too
                }
                // For targets a, b, c, d failing at c: "<reason>. Reached before it: a, b (2 of 4
                // targets); not tried: d". A single target gets the bare reason.
                QString message = error.message();
                if (selected.size() > 1) {
                    message += reached.isEmpty()
                                   ? QStringLiteral(". No target was reached before it")
                                   : QStringLiteral(". Reached before it: %1 (%2 of %3 targets)")
                                         .arg(targetNames(reached))
                                         .arg(reached.size())
                                         .arg(selected.size());
                    const QStringList untried = selected.mid(index + 1);
                    if (!untried.isEmpty())
                        message += QStringLiteral("; not tried: %1").arg(targetNames(untried));
                }
                throw AppError(message);
            }
            // Also after a target's last datagram, so consecutive targets are spaced too.
            if (pauseAfterEach)
                m_transport->pause(DatagramPauseMs);
        }
        if (taken)
            reached.append(entry);
    }
    // An empty selection still logs the group; while keeping going, a send where every target
    // failed is not logged.
    if (options.logging && (selected.isEmpty() || !reached.isEmpty()))
        log(group);
}

// No per-address failure handling here: an AppError from the transport ends the send.
void FrameSender::sendToBroadcast(const FrameGroup &group, const SendOptions &options)
{
    const bool pauseAfterEach = pausesAfterEachDatagram(options);
    for (const QByteArray &datagram : datagramsOf(group, options.datagrams)) {
        checkStop(QString());
        m_transport->sendDatagram(datagram, m_broadcastAddress);
        report({DeliveryLink::Broadcast, m_broadcastAddress.toString(), datagram,
                m_transport->udpPort()});
        if (pauseAfterEach)
            m_transport->pause(DatagramPauseMs);
    }
    if (options.logging)
        log(group);
}

// One stop check covers the whole write to every connection.
void FrameSender::writeToConnections(const FrameGroup &group, const SendOptions &options)
{
    QVector<QByteArray> frames;
    for (const LabeledFrame &frame : group)
        frames.append(frame.bytes);
    checkStop(QString());
    // Peers are read before writing, so reports name the connections present then; two peers and
    // three frames give six reports. With no peers nothing is reported, and send() does not tell
    // its observer.
    const QStringList peers = m_transport->tcpPeers();
    m_transport->writeToConnections(frames);
    for (const QString &peer : peers) {
        for (const QByteArray &frame : std::as_const(frames))
            report({DeliveryLink::Tcp, peer, frame});
    }
    if (options.logging)
        log(group);
}

// One line a frame, label then hex, and a lone line feed after the group as its separator.
void FrameSender::log(const FrameGroup &group)
{
    if (!m_transport->keepsLog())
        return;
    for (const LabeledFrame &frame : group)
        m_txLog.appendLine(frame.label + protocol::hexRendering(frame.bytes));
    m_txLog.appendLine(QStringLiteral("\n"));
}

// Standard pacing pauses only while the target list sends to all; None never pauses.
bool FrameSender::pausesAfterEachDatagram(const SendOptions &options) const
{
    return options.pacing == UdpPacing::EveryDatagram ||
           (options.pacing == UdpPacing::Standard && m_targets.sendToAll());
}

// With no stop check set, a send is never interrupted.
void FrameSender::checkStop(const QString &progress) const
{
    if (m_stopCheck && m_stopCheck())
        throw SendInterrupted(progress);
}

void FrameSender::report(const Delivery &delivery)
{
    ++m_writes;
    if (m_observer)
        m_observer(delivery);
}
