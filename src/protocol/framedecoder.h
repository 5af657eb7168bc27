#pragma once

// Turns received bytes back into the commands that frames.h builds.
//
// FrameDecoder is a streaming parser: bytes may arrive in any pieces, frames split across
// reads or several in one read. decodeDatagram() runs the same parser over one datagram.
//
// Resynchronisation. Outside a frame the decoder looks for a candidate start: 0x01 (a frame)
// or '@' (a TextLevel message). Everything else is skipped. When a candidate proves bad, only
// its first byte is dropped and the search for the next 0x01 or '@' resumes at the byte after
// it, so a real frame hidden behind a false start is still found. No length byte is trusted
// before the code and access byte have shown that the length suits the command.
//
// Errors. Every stretch of input between two decoded frames that is not itself a frame
// becomes one DecodeError: it names the first fault in the stretch and the offset of the byte
// that showed it, and counts the bytes dropped, from the stretch's first byte up to the next
// decoded frame. Plain garbage is BadStart; so is a '@' that does not begin a TextLevel. The
// false starts met while resynchronising after a bad frame (a 0x01 length byte, say) belong
// to the same stretch and add no error of their own. An error is delivered just before the
// next decoded frame, or on finish(): a serial reader calls finish() when the line falls
// quiet, a datagram reader at the end of each datagram.
//
// Memory. The decoder holds at most one frame (MaxFrameSize bytes) whatever it is fed.

#include "frames.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QVector>
#include <array>
#include <functional>
#include <variant>

namespace protocol {

enum class Command
{
    ChannelSelect,
    BrightValue,
    ComForm,
    OnOffSelect,
    PageOn,
    PageCount,
    PageSelect,
    ParamSelect,
    ParamData,
    TextLevel,
};

// The longest frame of the command set: a level list of eight channels.
constexpr int MaxFrameSize = 5 + 16;
constexpr char TextLevelStart = '@';
constexpr int TextLevelSize = 6;

// One decoded frame. The field accessors read the bytes as received; each applies to the
// commands named beside it.
struct Frame
{
    Command command = Command::ComForm;
    qint64 offset = 0; // position of the first byte in the stream or datagram
    QByteArray bytes;  // the frame as received, envelope included

    quint8 byteAt(int index) const { return quint8(bytes.at(index)); }
    quint8 lengthByte() const { return byteAt(OffsetLength); }
    // The data bytes between code and end byte; for TextLevel the four digits.
    QByteArray data() const;

    quint8 mask() const { return byteAt(OffsetData); }      // ChannelSelect, OnOffSelect
    int pages() const { return byteAt(OffsetData); }        // PageCount
    int page() const { return byteAt(OffsetData); }         // PageSelect
    int paramIndex() const { return byteAt(OffsetData); }   // ParamSelect
    quint8 fixedByte() const { return byteAt(OffsetData); } // ComForm, PageOn
    bool isLevelList() const { return lengthByte() > 2; }   // BrightValue
    LevelWidth levelWidth() const;                          // BrightValue, single level
    int level() const;                                      // BrightValue, single level
    QVector<int> levels() const;                            // BrightValue, list, CH1 first
    bool isReadRequest() const { return bytes.at(OffsetAccess) == AccessRead; } // ParamData
    QByteArray value() const { return data(); }                                 // ParamData write
    int textLevel() const { return data().toInt(); }                            // TextLevel
};

enum class Fault
{
    BadStart,       // bytes outside any frame
    BadAccess,      // access byte neither 0x00 nor 0x01
    UnknownCommand, // code not in the command set (or no read request exists for it)
    BadLength,      // length byte that no frame of this command has
    BadEnd,         // no 0x04 where the length puts the end
    Truncated,      // input ended inside a frame
};

struct DecodeError
{
    Fault fault = Fault::BadStart;
    qint64 offset = 0;  // the byte that showed the fault (Truncated: the end of the input)
    int found = -1;     // the byte found there, -1 when there is none
    qint64 start = 0;   // first dropped byte
    qint64 dropped = 0; // bytes dropped, up to the next decoded frame or the end of input
};

using Decoded = std::variant<Frame, DecodeError>;

const char *commandName(Command command);
const char *faultName(Fault fault);

class FrameDecoder
{
public:
    using Sink = std::function<void(const Decoded &)>;

    // Decodes the bytes, handing every frame and error to the sink in stream order.
    void feed(QByteArrayView bytes, const Sink &sink);
    QVector<Decoded> feed(QByteArrayView bytes);

    // End of input: a frame still open is Truncated, a pending error is delivered.
    // The decoder then starts afresh, offsets continuing.
    void finish(const Sink &sink);
    QVector<Decoded> finish();

    qint64 position() const { return m_position; } // bytes fed so far
    qint64 frameCount() const { return m_frames; }
    qint64 errorCount() const { return m_errors; }
    qint64 droppedBytes() const { return m_dropped; } // in errors delivered so far
    int bufferedBytes() const { return m_size; }      // never above MaxFrameSize

private:
    struct Verdict;
    Verdict examine(bool atEnd) const;
    void decideBuffered(bool atEnd, const Sink &sink);
    void resyncFrom(int index);
    void beginCandidate(char byte, qint64 offset);
    void skipFrom(qint64 offset, char found);
    void deliverPending(qint64 resumeAt, const Sink &sink);
    void deliverFrame(Command command, int size, const Sink &sink);

    std::array<char, MaxFrameSize> m_buffer{}; // the candidate frame, m_buffer[0] its start
    int m_size = 0;
    int m_need = 2; // buffered bytes needed before the candidate can be judged further
    qint64 m_bufferOffset = 0;
    qint64 m_position = 0;

    bool m_hasPending = false; // an error whose stretch is still growing
    DecodeError m_pending;

    qint64 m_frames = 0;
    qint64 m_errors = 0;
    qint64 m_dropped = 0;
};

// One datagram holds one or more frames back to back; offsets count from its first byte.
QVector<Decoded> decodeDatagram(QByteArrayView datagram);

// One line of plain text per frame or error, e.g. "ChannelSelect mask=0x05 (CH1 CH3)" or
// "error BadEnd at 5 (found 0x05), 6 bytes dropped from 0". The wording is kept stable for
// logs that tools may read.
QString describe(const Frame &frame);
QString describe(const DecodeError &error);
QString describe(const Decoded &item);

} // namespace protocol
