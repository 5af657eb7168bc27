// Throughput and memory of the frame decoder on a long stream fed in reads of random size
// (1 byte to 64 KiB), as a serial port or a socket would hand it over. Two streams:
//   random  uniformly random bytes: almost all garbage, with many false starts;
//   frames  frames of the command set with 0-7 random bytes between them.
// Only the decoder's own time is counted; making the bytes is not. Peak resident memory
// (ru_maxrss) is read before and after each stream: it should not grow with the stream.
//
//   bench_decoder [megabytes] [seed]      defaults: 100 MB, seed 1
//
// The yardstick is a plain pass over the same bytes in the same reads, timed the same way:
// a loop that looks at every byte and counts the bytes a frame or a text level could start
// at (0x01, '@'), and nothing else. The decoder's speed is printed as a ratio to it.

#include "framedecoder.h"
#include "frames.h"

#include <QElapsedTimer>
#include <QVector>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

using namespace protocol;

namespace {

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class XorShift
{
public:
    explicit XorShift(quint64 seed) : m_state(seed * 0x9E3779B97F4A7C15ull | 1) {}
    quint64 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return m_state;
    }
    int below(int bound) { return int(next() % quint64(bound)); }

private:
    quint64 m_state;
};

// An endless byte source; fill() writes the next bytes of it.
class Source
{
public:
    virtual ~Source() = default;
    virtual void fill(char *out, int count) = 0;
};

class RandomBytes : public Source
{
public:
    explicit RandomBytes(quint64 seed) : m_random(seed) {}
    void fill(char *out, int count) override
    {
        for (int i = 0; i < count; ++i)
            out[i] = char(m_random.next() >> 56);
    }

private:
    XorShift m_random;
};

class FramesWithGarbage : public Source
{
public:
    explicit FramesWithGarbage(quint64 seed) : m_random(seed)
    {
        const auto one = LevelWidth::OneByte;
        const auto two = LevelWidth::TwoBytes;
        m_frames = {channelSelect(0x13),
                    brightValue(200, one),
                    brightValue(999, two),
                    brightValueList({1, 2}),
                    brightValueList({1, 2, 3, 4}),
                    brightValueList({1, 2, 3, 4, 5, 6, 7, 8}),
                    comForm(),
                    onOffSelect(0x83),
                    pageOn(),
                    pageCount(4),
                    pageSelect(2),
                    paramSelect(NetParam::Mac),
                    paramWrite(addressBytes({10, 0, 0, 7})),
                    paramWrite(portBytes(50000)),
                    paramWrite(QByteArray(6, '\xAA')),
                    paramReadRequest(NetParam::ServerIp),
                    paramReadRequest(NetParam::Mac),
                    textLevel(4095)};
    }

    void fill(char *out, int count) override
    {
        for (int i = 0; i < count; ++i) {
            if (m_at == m_piece.size())
                nextPiece();
            out[i] = m_piece.at(m_at++);
        }
    }

    qint64 framesMade() const { return m_made; }

private:
    void nextPiece()
    {
        m_piece = m_frames.at(m_random.below(int(m_frames.size())));
        for (int garbage = m_random.below(8); garbage > 0; --garbage)
            m_piece.append(char(m_random.next() >> 56));
        m_at = 0;
        ++m_made;
    }

    XorShift m_random;
    QVector<QByteArray> m_frames;
    QByteArray m_piece;
    qsizetype m_at = 0;
    qint64 m_made = 0;
};

// The plainest look at every byte of a read: where a frame or a text level could start, the
// two bytes the decoder looks for outside a frame.
qint64 countCandidateStarts(const char *bytes, int size)
{
    qint64 starts = 0;
    for (int i = 0; i < size; ++i)
        starts += bytes[i] == FrameStart || bytes[i] == TextLevelStart;
    return starts;
}

struct Result
{
    double plainSeconds = 0; // the plain pass over the same reads
    qint64 frameStarts = 0;  // what it counted, so that it is not left out
    double seconds = 0;
    qint64 frames = 0;
    qint64 errors = 0;
    qint64 dropped = 0;
    int mostBuffered = 0;
    long rssBefore = 0;
    long rssAfter = 0;
};

Result run(Source &source, qint64 totalBytes, quint64 seed)
{
    constexpr int MaxRead = 64 * 1024;
    QByteArray read(MaxRead, '\0');
    XorShift sizes(seed + 17);
    FrameDecoder decoder;
    qint64 handled = 0;
    const FrameDecoder::Sink sink = [&handled](const Decoded &item) {
        handled += qint64(item.index()) + 1;
    };

    Result result;
    result.rssBefore = peakResidentKiB();
    QElapsedTimer timer;
    qint64 nanoseconds = 0;
    qint64 plainNanoseconds = 0;
    for (qint64 fed = 0; fed < totalBytes;) {
        const int size = int(std::min<qint64>(1 + sizes.below(MaxRead), totalBytes - fed));
        source.fill(read.data(), size);
        timer.start();
        result.frameStarts += countCandidateStarts(read.constData(), size);
        plainNanoseconds += timer.nsecsElapsed();
        timer.start();
        decoder.feed(QByteArrayView(read.constData(), size), sink);
        nanoseconds += timer.nsecsElapsed();
        result.mostBuffered = std::max(result.mostBuffered, decoder.bufferedBytes());
        fed += size;
    }
    timer.start();
    decoder.finish(sink);
    nanoseconds += timer.nsecsElapsed();
    result.rssAfter = peakResidentKiB();

    result.seconds = double(nanoseconds) / 1e9;
    result.plainSeconds = double(plainNanoseconds) / 1e9;
    result.frames = decoder.frameCount();
    result.errors = decoder.errorCount();
    result.dropped = decoder.droppedBytes();
    if (handled != result.frames + 2 * result.errors)
        std::fprintf(stderr, "sink saw other items than the counters say\n");
    return result;
}

void print(const char *name, qint64 totalBytes, const Result &r)
{
    const double megabytes = double(totalBytes) / 1e6;
    std::printf("%-7s %6.0f MB  %8.1f MB/s  frames %9lld  errors %9lld  dropped %6.1f MB  "
                "buffer peak %2d B  maxrss %ld -> %ld KiB (+%ld)\n",
                name, megabytes, megabytes / r.seconds, static_cast<long long>(r.frames),
                static_cast<long long>(r.errors), double(r.dropped) / 1e6, r.mostBuffered,
                r.rssBefore, r.rssAfter, r.rssAfter - r.rssBefore);
    std::printf("%-7s plain pass (0x01 or '@', %lld found) %8.1f MB/s; the decoder takes "
                "%.1fx the plain pass\n",
                "", static_cast<long long>(r.frameStarts), megabytes / r.plainSeconds,
                r.seconds / r.plainSeconds);
}

} // namespace

int main(int argc, char **argv)
{
    const qint64 megabytes = argc > 1 ? std::atoll(argv[1]) : 100;
    const quint64 seed = argc > 2 ? quint64(std::atoll(argv[2])) : 1;
    const qint64 totalBytes = megabytes * 1000 * 1000;

    std::printf("decoder state %zu bytes, frame buffer %d bytes\n", sizeof(FrameDecoder),
                MaxFrameSize);
    RandomBytes random(seed);
    const Result randomResult = run(random, totalBytes, seed);
    print("random", totalBytes, randomResult);

    FramesWithGarbage frames(seed);
    const Result framesResult = run(frames, totalBytes, seed);
    print("frames", totalBytes, framesResult);
    std::printf("frames made %lld, decoded %lld\n", static_cast<long long>(frames.framesMade()),
                static_cast<long long>(framesResult.frames));
    std::printf("throughput ratio frames/random %.3f\n",
                randomResult.seconds / framesResult.seconds);
    return 0;
}
