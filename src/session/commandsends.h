#pragma once

#include "frames.h"
#include "framesender.h"

// The window's sends, one function per family: the frames with their TX log labels and the
// kind of send they are, which says where they go (sendOptions()). The windows and
// kseries-cli both send through these, so a command line and a window can never send
// differently.
namespace CommandSends {

QString channelSelectLabel(); // "CH Select    : "
QString brightValueLabel();   // "Bright Value : "
QString onOffSelectLabel();   // "ON/OFF Select : "
QString comFormLabel();       // "COMFORM : "

struct Send
{
    FrameGroup group;
    SendKind kind;
};

inline void send(FrameSender &sender, const Send &send)
{
    sender.send(send.group, send.kind);
}

// A channel slider.
Send channelLevel(quint8 mask, int level, protocol::LevelWidth width);
// A master slider.
Send masterLevel(quint8 mask, int level, protocol::LevelWidth width);
// One row of the multi-channel "SEND".
Send channelSend(quint8 mask, int level, protocol::LevelWidth width);
// "CH ON/OFF" "SEND": the lit channels.
Send onOff(quint8 mask);
Send comForm();
// The text level slider.
Send textLevel(int value);

// A blink test set (TestFrames).
Send blinkSet(const FrameGroup &set);
// The blink test's "Stop".
Send blinkStop();
// One chase step.
Send chaseStep(int channel, bool on);
constexpr int ChaseStepPauseMs = 30;

// Two frames of the page download.
Send pageFrames(const QByteArray &first, const QByteArray &second);

} // namespace CommandSends
