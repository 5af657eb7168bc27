/*
 * Each piece of received bytes goes to the frame decoder and restarts a single-shot quiet timer;
 * when that timer fires, or on a hang-up, lineEnded finishes the decoder.
 */
#include "streamlink.h"

namespace sim {

StreamLink::StreamLink(QObject *parent) : SimLink(parent)
{
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(QuietMs);
    connect(&m_quiet, &QTimer::timeout, this, &StreamLink::lineEnded);
}

void StreamLink::receiveBytes(QByteArrayView bytes)
{
    m_decoder.feed(bytes, [this](const protocol::Decoded &item) { deliver(item); });
    m_quiet.start();
}

void StreamLink::lineEnded()
{
    // Stopped first so that a direct call at hang-up is not followed by a second finish when a
    // pending quiet timer fires.
    m_quiet.stop();
    m_decoder.finish([this](const protocol::Decoded &item) { deliver(item); });
}

} // namespace sim

#include "moc_streamlink.cpp"
