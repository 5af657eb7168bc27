/*
 * Builds each test frame set from channel-mask and level pairs, sent at one-byte width.
 */
#include "testframes.h"

#include "commandsends.h"

namespace TestFrames {

namespace {

// Each pair becomes a channel-select frame and then its brightness frame, so a blink step of two
// pairs yields four frames: group 1 select and value, then group 2 select and value.
FrameGroup pairs(std::initializer_list<std::pair<quint8, int>> masksAndLevels)
{
    FrameGroup group;
    for (const auto &[mask, level] : masksAndLevels) {
        const protocol::CommandPair pair =
            protocol::commandPair(mask, level, protocol::LevelWidth::OneByte);
        group.append({CommandSends::channelSelectLabel(), pair.channelSelect});
        group.append({CommandSends::brightValueLabel(), pair.brightValue});
    }
    return group;
}

} // namespace

FrameGroup blinkStepA()
{
    return pairs({{BlinkGroup1Mask, FullLevel}, {BlinkGroup2Mask, 0}});
}

FrameGroup blinkStepB()
{
    return pairs({{BlinkGroup1Mask, 0}, {BlinkGroup2Mask, FullLevel}});
}

FrameGroup blinkEnd()
{
    return pairs({{BlinkEndMask, 0}});
}

FrameGroup blinkStop()
{
    return pairs({{BlinkStopMask, 0}});
}

FrameGroup chaseStep(int channel, bool on)
{
    return pairs({{protocol::channelBit(channel), on ? FullLevel : 0}});
}

} // namespace TestFrames
