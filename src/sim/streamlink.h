#pragma once

#include "framedecoder.h"
#include "simlink.h"

#include <QTimer>

namespace sim {

// A link that receives a byte stream (pty, serial line, TCP connection). Frames may arrive
// in pieces; the decoder joins them. A decode error is only known for sure when the next
// good frame begins, so when the line falls quiet the decoder is finished: a pending error
// is told and a frame cut short is reported as truncated.
class StreamLink : public SimLink
{
    Q_OBJECT
public:
    // Long enough for a frame's bytes at the slowest usual line speed to arrive as one
    // burst; short enough that a person sees an error at once.
    static constexpr int QuietMs = 50;

    explicit StreamLink(QObject *parent = nullptr);

protected:
    void receiveBytes(QByteArrayView bytes);
    void lineEnded(); // hang-up or disconnect: finish at once

private:
    void deliver(const protocol::Decoded &item) { Q_EMIT decoded(item); }

    protocol::FrameDecoder m_decoder;
    QTimer m_quiet;
};

} // namespace sim
