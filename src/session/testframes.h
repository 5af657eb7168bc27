#pragma once

#include "frames.h"
#include "framesender.h"

// The frame sets of the test sequences, in sending order. The labels are those of the
// brightness tabs; the blink and chase tests send without log lines.
namespace TestFrames {

constexpr quint8 BlinkGroup1Mask = 0x05; // CH1 and CH3
constexpr quint8 BlinkGroup2Mask = 0x0A; // CH2 and CH4
constexpr quint8 BlinkEndMask = 0x0F;    // CH1 to CH4
constexpr quint8 BlinkStopMask = 0x03;   // CH1 and CH2
constexpr int FullLevel = 0xFF;

FrameGroup blinkStepA(); // group 1 lit, group 2 dark
FrameGroup blinkStepB(); // group 1 dark, group 2 lit
FrameGroup blinkEnd();
FrameGroup blinkStop();                     // channels 1 and 2 at 0
FrameGroup chaseStep(int channel, bool on); // channel 1..8 at full level or at 0

} // namespace TestFrames
