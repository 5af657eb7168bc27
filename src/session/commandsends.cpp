#include "commandsends.h"

#include "testframes.h"

namespace CommandSends {

namespace {

Send levelPair(quint8 mask, int level, protocol::LevelWidth width, const SendOptions &options)
{
    const protocol::CommandPair pair = protocol::commandPair(mask, level, width);
    return {{{channelSelectLabel(), pair.channelSelect}, {brightValueLabel(), pair.brightValue}},
            options};
}

SendOptions bothLinks()
{
    SendOptions options;
    options.rule = SendRule::BothLinks;
    return options;
}

} // namespace

QString channelSelectLabel()
{
    return QStringLiteral("CH Select    : ");
}

QString brightValueLabel()
{
    return QStringLiteral("Bright Value : ");
}

QString onOffSelectLabel()
{
    return QStringLiteral("ON/OFF Select : ");
}

QString comFormLabel()
{
    return QStringLiteral("COMFORM : ");
}

Send channelLevel(quint8 mask, int level, protocol::LevelWidth width)
{
    return levelPair(mask, level, width, SendOptions{});
}

Send masterLevel(quint8 mask, int level, protocol::LevelWidth width)
{
    SendOptions options = bothLinks();
    options.pacing = UdpPacing::EveryDatagram;
    return levelPair(mask, level, width, options);
}

Send channelSend(quint8 mask, int level, protocol::LevelWidth width)
{
    return levelPair(mask, level, width, bothLinks());
}

Send onOff(quint8 mask)
{
    return {{{onOffSelectLabel(), protocol::onOffSelect(mask)}}, bothLinks()};
}

Send comForm()
{
    return {{{comFormLabel(), protocol::comForm()}}, bothLinks()};
}

Send textLevel(int value)
{
    return {{{brightValueLabel(), protocol::textLevel(value)}}, SendOptions{}};
}

Send blinkSet(const FrameGroup &set)
{
    SendOptions options;
    options.logging = false;
    return {set, options};
}

Send chaseStep(int channel, bool on)
{
    SendOptions options;
    options.pacing = UdpPacing::None;
    options.logging = false;
    options.reportNotConnected = false;
    return {TestFrames::chaseStep(channel, on), options};
}

void runChasePass(FrameSender &sender, const PauseFunction &pause, bool on)
{
    for (int channel = 1; channel <= 8; ++channel) {
        send(sender, chaseStep(channel, on));
        pause(ChaseStepPauseMs);
    }
}

Send pageFrames(const QByteArray &first, const QByteArray &second)
{
    SendOptions options = bothLinks();
    options.pacing = UdpPacing::None;
    options.datagrams = DatagramCut::PerFrame;
    options.logging = false;
    return {{{QString(), first}, {QString(), second}}, options};
}

} // namespace CommandSends
