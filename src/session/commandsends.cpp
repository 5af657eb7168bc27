/*
 * Pairs each family's frames with their TX log labels and a SendKind, and the sender uses the kind
 * to decide where the group goes. Channel, master and multi-channel level sends build the same
 * select-then-level pair and differ only in their kind.
 */
#include "commandsends.h"

#include "testframes.h"

namespace CommandSends {

namespace {

Send levelPair(quint8 mask, int level, protocol::LevelWidth width, SendKind kind)
{
    const protocol::CommandPair pair = protocol::commandPair(mask, level, width);
    // The labels follow the frame order: channel select first, level second.
    return {{{channelSelectLabel(), pair.channelSelect}, {brightValueLabel(), pair.brightValue}},
            kind};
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
    return levelPair(mask, level, width, SendKind::Level);
}

Send masterLevel(quint8 mask, int level, protocol::LevelWidth width)
{
    return levelPair(mask, level, width, SendKind::MasterLevel);
}

Send channelSend(quint8 mask, int level, protocol::LevelWidth width)
{
    return levelPair(mask, level, width, SendKind::Command);
}

Send onOff(quint8 mask)
{
    return {{{onOffSelectLabel(), protocol::onOffSelect(mask)}}, SendKind::Command};
}

Send comForm()
{
    return {{{comFormLabel(), protocol::comForm()}}, SendKind::Command};
}

Send textLevel(int value)
{
    // The text frame is logged under the same label as an enveloped level frame.
    return {{{brightValueLabel(), protocol::textLevel(value)}}, SendKind::Level};
}

Send blinkSet(const FrameGroup &set)
{
    return {set, SendKind::BlinkSet};
}

Send blinkStop()
{
    return {TestFrames::blinkStop(), SendKind::BlinkStop};
}

Send chaseStep(int channel, bool on)
{
    return {TestFrames::chaseStep(channel, on), SendKind::ChaseStep};
}

Send pageFrames(const QByteArray &first, const QByteArray &second)
{
    // Both page frames carry empty labels.
    return {{{QString(), first}, {QString(), second}}, SendKind::PageDownload};
}

} // namespace CommandSends
