#pragma once

#include "frames.h"
#include "framesender.h"

// The window's sends, one function per family: the frames with their TX log labels and the
// options they go out with. The windows and kseries-cli both send through these, so a
// command line and a window can never send differently.
namespace CommandSends {

QString channelSelectLabel(); // "CH Select    : "
QString brightValueLabel();   // "Bright Value : "
QString onOffSelectLabel();   // "ON/OFF Select : "
QString comFormLabel();       // "COMFORM : "

struct Send
{
    FrameGroup group;
    SendOptions options;
};

inline void send(FrameSender &sender, const Send &send)
{
    sender.sendGroup(send.group, send.options);
}

// A channel slider: the standard rule.
Send channelLevel(quint8 mask, int level, protocol::LevelWidth width);
// A master slider: every link that is up, a pause after every datagram.
Send masterLevel(quint8 mask, int level, protocol::LevelWidth width);
// One row of the multi-channel "SEND": every link that is up.
Send channelSend(quint8 mask, int level, protocol::LevelWidth width);
// "CH ON/OFF" "SEND": the lit channels.
Send onOff(quint8 mask);
Send comForm();
// The text level slider: the standard rule.
Send textLevel(int value);

// A blink test set (TestFrames): the standard rule, "Not Connected!!" included, no log lines.
Send blinkSet(const FrameGroup &set);
// One chase step: the standard rule, silent when no link is up, no pauses, no log lines.
Send chaseStep(int channel, bool on);
constexpr int ChaseStepPauseMs = 30;
// Channels 1 to 8 switched on (or off) one after the other, each step followed by its pause,
// sent or not.
void runChasePass(FrameSender &sender, const PauseFunction &pause, bool on);

// Two frames of the page download: every link that is up, one datagram a frame, no pause,
// no log lines.
Send pageFrames(const QByteArray &first, const QByteArray &second);

} // namespace CommandSends
