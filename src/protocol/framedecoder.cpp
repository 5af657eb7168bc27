/*
 * Decodes a byte stream into frames and errors. feed() copies bytes into a fixed buffer one
 * candidate at a time, examine() judges the buffered candidate without changing any state, and
 * decideBuffered() acts on each verdict: it delivers a frame, opens or extends a pending error,
 * and resynchronises. The pending error is held back until the next frame or finish(), so its
 * dropped count can cover the whole bad stretch. Offsets are absolute: m_position counts the bytes
 * fed before the current call, and m_bufferOffset places the buffer's first byte. The Frame
 * accessors and describe() then turn delivered items into fields and one-line text.
 */
#include "framedecoder.h"

#include "hex.h"

#include <QStringList>

#include <cstring>
#include <optional>

namespace protocol {

namespace {

// Only these two bytes may stand at the buffer's start; every other byte outside a candidate is
// garbage.
bool isCandidateStart(char byte)
{
    return byte == FrameStart || byte == TextLevelStart;
}

// Maps a write frame's code byte to its command. TextLevel has no code because '@' alone marks it.
// An unlisted code yields nullopt, which examine reports as UnknownCommand.
std::optional<Command> commandForCode(quint8 code)
{
    switch (code) {
    case Code::ChannelSelect:
        return Command::ChannelSelect;
    case Code::BrightValue:
        return Command::BrightValue;
    case Code::ComForm:
        return Command::ComForm;
    case Code::OnOffSelect:
        return Command::OnOffSelect;
    case Code::PageOn:
        return Command::PageOn;
    case Code::PageCount:
        return Command::PageCount;
    case Code::PageSelect:
        return Command::PageSelect;
    case Code::ParamSelect:
        return Command::ParamSelect;
    case Code::ParamData:
        return Command::ParamData;
    }
    return std::nullopt;
}

// Data counts that a command or write frame of each command can have.
bool lengthFits(Command command, quint8 length)
{
    // BrightValue takes 1 or 2 bytes for a single level, or 4, 8 or 16 for a list of 2, 4 or 8
    // two-byte levels. The largest, 16, gives 5 + 16 bytes, exactly MaxFrameSize, so an accepted
    // length never overruns the buffer.
    switch (command) {
    case Command::BrightValue:
        return length == 1 || length == 2 || length == 4 || length == 8 || length == 16;
    case Command::ParamData:
        return length == 2 || length == 4 || length == 6;
    default:
        return length == 1;
    }
}

// Read requests give the parameter's length (2 or 4) rather than their data count.
bool readLengthFits(quint8 length)
{
    return length == 2 || length == 4;
}

QString byteText(int value)
{
    // Pads to two upper-case hex digits, so 5 gives "0x05" and 255 gives "0xFF".
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(2, '0');
}

QString maskText(quint8 mask)
{
    QStringList channels;
    // Lists the channels whose channelBit is set, CH1 first; an empty mask prints "none".
    for (int channel = 1; channel <= 8; ++channel) {
        if (mask & channelBit(channel))
            channels.append(QStringLiteral("CH%1").arg(channel));
    }
    return QStringLiteral("mask=%1 (%2)")
        .arg(byteText(mask), channels.isEmpty() ? QStringLiteral("none") : channels.join(' '));
}

QString levelText(const Frame &frame)
{
    // Lengths 1 and 2 carry one level, printed with its width; the longer lengths are level lists.
    if (!frame.isLevelList()) {
        const bool oneByte = frame.levelWidth() == LevelWidth::OneByte;
        return QStringLiteral("level=%1 (%2)")
            .arg(frame.level())
            .arg(oneByte ? QStringLiteral("1 byte") : QStringLiteral("2 bytes"));
    }
    QStringList levels;
    const QVector<int> values = frame.levels();
    for (int i = 0; i < values.size(); ++i)
        levels.append(QStringLiteral("CH%1=%2").arg(i + 1).arg(values.at(i)));
    return QStringLiteral("levels ") + levels.join(' ');
}

QString paramDataText(const Frame &frame)
{
    // A write shows its data bytes. A read shows its length byte, and only the six-byte MAC read,
    // with its one zero byte, has data to show.
    if (!frame.isReadRequest())
        return QStringLiteral("write value=") + hexRendering(frame.value());
    QString text = QStringLiteral("read length=%1").arg(frame.lengthByte());
    if (!frame.data().isEmpty())
        text += QStringLiteral(" data=") + hexRendering(frame.data());
    return text;
}

QString paramSelectText(int index)
{
    // An index past the known parameter table prints "unknown" and does not reach netParamInfo.
    const QString name = index < NetParamCount
                             ? QString::fromLatin1(netParamInfo(NetParam(index)).logName)
                             : QStringLiteral("unknown");
    return QStringLiteral("index=%1 (%2)").arg(index).arg(name);
}

QString fieldsText(const Frame &frame)
{
    switch (frame.command) {
    case Command::ChannelSelect:
    case Command::OnOffSelect:
        return maskText(frame.mask());
    case Command::BrightValue:
        return levelText(frame);
    case Command::ComForm:
    case Command::PageOn:
        return QStringLiteral("data=") + byteText(frame.fixedByte());
    case Command::PageCount:
        return QStringLiteral("pages=%1").arg(frame.pages());
    case Command::PageSelect:
        return QStringLiteral("page=%1").arg(frame.page());
    case Command::ParamSelect:
        return paramSelectText(frame.paramIndex());
    case Command::ParamData:
        return paramDataText(frame);
    case Command::TextLevel:
        return QStringLiteral("value=%1").arg(frame.textLevel());
    }
    // Reached only for a value outside the enumeration, and gives empty field text.
    return {};
}

} // namespace

QByteArray Frame::data() const
{
    // A TextLevel is '@', 'B' and four digits with no end byte, so its data starts at index 2;
    // e.g. "@B0123" gives "0123", which textLevel reads as 123.
    if (command == Command::TextLevel)
        return bytes.mid(2);
    // Other frames have five envelope bytes around the data, so this gives the length's worth of
    // bytes for a write, nothing for a five-byte read, and the one zero byte for the six-byte MAC
    // read.
    return bytes.mid(OffsetData, bytes.size() - 5);
}

LevelWidth Frame::levelWidth() const
{
    return lengthByte() == 1 ? LevelWidth::OneByte : LevelWidth::TwoBytes;
}

int Frame::level() const
{
    if (levelWidth() == LevelWidth::OneByte)
        return byteAt(OffsetData);
    // Two-byte levels are low byte first: data bytes E7 03 give 0x03E7, which is 999.
    return byteAt(OffsetData) | byteAt(OffsetData + 1) << 8;
}

QVector<int> Frame::levels() const
{
    QVector<int> levels;
    // Reads byte pairs up to, but not including, the end byte; length 16 gives eight levels, CH1
    // first.
    for (int i = OffsetData; i + 1 < bytes.size() - 1; i += 2)
        levels.append(byteAt(i) | byteAt(i + 1) << 8);
    return levels;
}

const char *commandName(Command command)
{
    switch (command) {
    case Command::ChannelSelect:
        return "ChannelSelect";
    case Command::BrightValue:
        return "BrightValue";
    case Command::ComForm:
        return "ComForm";
    case Command::OnOffSelect:
        return "OnOffSelect";
    case Command::PageOn:
        return "PageOn";
    case Command::PageCount:
        return "PageCount";
    case Command::PageSelect:
        return "PageSelect";
    case Command::ParamSelect:
        return "ParamSelect";
    case Command::ParamData:
        return "ParamData";
    case Command::TextLevel:
        return "TextLevel";
    }
    return "?";
}

const char *faultName(Fault fault)
{
    switch (fault) {
    case Fault::BadStart:
        return "BadStart";
    case Fault::BadAccess:
        return "BadAccess";
    case Fault::UnknownCommand:
        return "UnknownCommand";
    case Fault::BadLength:
        return "BadLength";
    case Fault::BadEnd:
        return "BadEnd";
    case Fault::Truncated:
        return "Truncated";
    }
    return "?";
}

// What the buffered candidate is, as far as its bytes tell.
struct FrameDecoder::Verdict
{
    enum Kind
    {
        NeedMore, // size: bytes needed before more can be said
        Complete, // size: frame size, command
        Bad,      // fault at buffer index `at`
        NotText,  // a '@' that does not begin a TextLevel
    };
    Kind kind = NeedMore;
    int size = 0;
    Command command = Command::ComForm;
    Fault fault = Fault::BadStart;
    int at = 0;

    static Verdict needMore(int size) { return {NeedMore, size, {}, {}, 0}; }
    static Verdict complete(Command command, int size) { return {Complete, size, command, {}, 0}; }
    static Verdict bad(Fault fault, int at) { return {Bad, 0, {}, fault, at}; }
    static Verdict notText() { return {NotText, 0, {}, {}, 0}; }
};

FrameDecoder::Verdict FrameDecoder::examine(bool atEnd) const
{
    // Reads bytes as unsigned, so comparisons with codes and 0x00 hold for bytes above 0x7F.
    const auto byte = [this](int i) { return quint8(m_buffer[std::size_t(i)]); };
    const int n = m_size;
    // While more input may come, a short candidate waits. At the end of input the same shortage
    // becomes Truncated at index n, one past the buffered bytes, which decideBuffered turns into
    // found = -1.
    const auto needMore = [&](int size) {
        return atEnd ? Verdict::bad(Fault::Truncated, n) : Verdict::needMore(size);
    };

    // Every byte already buffered is checked before waiting for more, so a '@' followed by
    // anything but 'B' and digits is rejected at once rather than after six bytes.
    if (m_buffer[0] == TextLevelStart) {
        for (int i = 1; i < n && i < TextLevelSize; ++i) {
            const bool fits = i == 1 ? byte(i) == 'B' : (byte(i) >= '0' && byte(i) <= '9');
            if (!fits)
                return Verdict::notText();
        }
        // A '@' cut short by the end of input is garbage, not a Truncated frame.
        if (n < TextLevelSize)
            return atEnd ? Verdict::notText() : Verdict::needMore(TextLevelSize);
        return Verdict::complete(Command::TextLevel, TextLevelSize);
    }

    // The checks come in an order that reads only bytes known to be present: the access byte needs
    // 2 bytes, and the length and code need 4.
    if (n < 2)
        return needMore(2);
    const char access = char(byte(OffsetAccess));
    if (access != AccessWrite && access != AccessRead)
        return Verdict::bad(Fault::BadAccess, OffsetAccess);
    if (n < 4)
        return needMore(4);
    const quint8 length = byte(OffsetLength);
    const quint8 code = byte(OffsetCode);

    // A read request has a fixed shape, so its length byte names the parameter size and does not
    // set the frame size.
    if (access == AccessRead) {
        // 01 01 LL 44 04, or for the MAC 01 01 04 44 00 04.
        if (code != Code::ParamData)
            return Verdict::bad(Fault::UnknownCommand, OffsetCode);
        if (!readLengthFits(length))
            return Verdict::bad(Fault::BadLength, OffsetLength);
        const int shortEnd = OffsetData;   // where a read without data ends
        const int macEnd = OffsetData + 1; // after the MAC read's one zero byte
        // First wait for the byte after the code. An end byte there completes a five-byte read. A
        // zero byte is accepted only with length 4, and it must be followed by the end byte,
        // giving six bytes.
        if (n <= shortEnd)
            return needMore(shortEnd + 1);
        if (byte(shortEnd) == quint8(FrameEnd))
            return Verdict::complete(Command::ParamData, shortEnd + 1);
        if (byte(shortEnd) != 0x00 || length != 4)
            return Verdict::bad(Fault::BadEnd, shortEnd);
        if (n <= macEnd)
            return needMore(macEnd + 1);
        if (byte(macEnd) == quint8(FrameEnd))
            return Verdict::complete(Command::ParamData, macEnd + 1);
        return Verdict::bad(Fault::BadEnd, macEnd);
    }

    const std::optional<Command> command = commandForCode(code);
    if (!command)
        return Verdict::bad(Fault::UnknownCommand, OffsetCode);
    if (!lengthFits(*command, length))
        return Verdict::bad(Fault::BadLength, OffsetLength);
    // The length is trusted only now that lengthFits has accepted it, so size is at most
    // MaxFrameSize.
    const int size = 5 + length;
    if (n < size)
        return needMore(size);
    // BadEnd names the byte where the end should stand.
    if (byte(size - 1) != quint8(FrameEnd))
        return Verdict::bad(Fault::BadEnd, size - 1);
    return Verdict::complete(*command, size);
}

// Bytes outside a candidate are scanned in place. Only candidates are copied, and each copy tops
// the buffer up to m_need at most, so m_size never exceeds MaxFrameSize.
void FrameDecoder::feed(QByteArrayView bytes, const Sink &sink)
{
    const char *input = bytes.data();
    const qsizetype count = bytes.size();
    qsizetype i = 0;
    while (i < count) {
        // With no candidate open, a skipped run starts a BadStart error or joins a pending one.
        // Offsets add m_position because it still holds the count from before this call.
        if (m_size == 0) {
            qsizetype start = i;
            while (i < count && !isCandidateStart(input[i]))
                ++i;
            if (i > start)
                skipFrom(m_position + start, input[start]);
            if (i == count)
                break;
            beginCandidate(input[i], m_position + i);
            ++i;
            continue;
        }
        // decideBuffered always leaves m_need above m_size or the buffer empty, so wanted is at
        // least 1.
        const int wanted = m_need - m_size;
        const int taken = int(std::min<qsizetype>(wanted, count - i));
        std::memcpy(m_buffer.data() + m_size, input + i, std::size_t(taken));
        m_size += taken;
        i += taken;
        // A partial top-up waits for the next feed; a full one lets the verdict go further.
        if (taken == wanted)
            decideBuffered(false, sink);
    }
    // Advanced only here, after the loop, which is why offsets inside the loop are m_position + i.
    m_position += count;
}

QVector<Decoded> FrameDecoder::feed(QByteArrayView bytes)
{
    QVector<Decoded> decoded;
    feed(bytes, [&decoded](const Decoded &item) { decoded.append(item); });
    return decoded;
}

void FrameDecoder::finish(const Sink &sink)
{
    // With atEnd set no verdict is NeedMore, so this drains the buffer completely. The pending
    // error then counts its dropped bytes up to the end of the input.
    decideBuffered(true, sink);
    deliverPending(m_position, sink);
}

QVector<Decoded> FrameDecoder::finish()
{
    QVector<Decoded> decoded;
    finish([&decoded](const Decoded &item) { decoded.append(item); });
    return decoded;
}

// Decides on the buffered candidate, and on any candidates behind it in the buffer, until
// one needs more bytes or the buffer is empty.
void FrameDecoder::decideBuffered(bool atEnd, const Sink &sink)
{
    // Each pass consumes at least one byte unless it returns for more, so the loop ends.
    while (m_size > 0) {
        const Verdict verdict = examine(atEnd);
        switch (verdict.kind) {
        case Verdict::NeedMore:
            m_need = verdict.size;
            return;
        case Verdict::Complete:
            // Delivering the pending error first keeps stream order and ends its dropped count at
            // this frame's first byte; e.g. garbage from 0 followed by a frame at 6 gives 6 bytes
            // dropped.
            deliverPending(m_bufferOffset, sink);
            deliverFrame(verdict.command, verdict.size, sink);
            // Bytes already buffered behind the frame are searched for the next start rather than
            // thrown away.
            resyncFrom(verdict.size);
            break;
        case Verdict::Bad:
            // Within a bad stretch the first fault is the one worth naming; later false
            // starts only lengthen its dropped run.
            if (!m_hasPending) {
                // A Truncated verdict points one past the buffer, so there is no byte to show and
                // found is -1.
                const int found =
                    verdict.at < m_size ? quint8(m_buffer[std::size_t(verdict.at)]) : -1;
                // The stretch starts at the candidate's first byte, not at the faulty one; dropped
                // is filled in on delivery.
                m_pending = {verdict.fault, m_bufferOffset + verdict.at, found, m_bufferOffset, 0};
                m_hasPending = true;
            }
            // Dropping only the first byte lets a real frame that starts inside the false
            // candidate still be found.
            resyncFrom(1);
            break;
        case Verdict::NotText:
            // A rejected '@' counts as BadStart garbage unless an error is already pending.
            skipFrom(m_bufferOffset, TextLevelStart);
            resyncFrom(1);
            break;
        }
    }
}

// Drops the buffer up to the next candidate start at or after `index`; bytes passed over
// on the way are garbage.
void FrameDecoder::resyncFrom(int index)
{
    // Afterwards m_buffer[0] is again a candidate start or the buffer is empty, which examine
    // assumes.
    int next = index;
    while (next < m_size && !isCandidateStart(m_buffer[std::size_t(next)]))
        ++next;
    // The skipped bytes begin at index, so the byte there is the one reported as found.
    if (next > index)
        skipFrom(m_bufferOffset + index, m_buffer[std::size_t(index)]);
    std::memmove(m_buffer.data(), m_buffer.data() + next, std::size_t(m_size - next));
    m_size -= next;
    m_bufferOffset += next;
    // The new candidate is judged from its first two bytes again.
    m_need = 2;
}

void FrameDecoder::beginCandidate(char byte, qint64 offset)
{
    m_buffer[0] = byte;
    m_size = 1;
    m_bufferOffset = offset;
    m_need = 2;
}

// Garbage from `offset` on: it lengthens the pending error or begins a BadStart run.
void FrameDecoder::skipFrom(qint64 offset, char found)
{
    // Garbage never opens a second error while one is pending, so one stretch gives one error.
    if (m_hasPending)
        return;
    m_pending = {Fault::BadStart, offset, quint8(found), offset, 0};
    m_hasPending = true;
}

void FrameDecoder::deliverPending(qint64 resumeAt, const Sink &sink)
{
    if (!m_hasPending)
        return;
    m_hasPending = false;
    // resumeAt is the next frame's offset or the end of the input.
    m_pending.dropped = resumeAt - m_pending.start;
    ++m_errors;
    m_dropped += m_pending.dropped;
    sink(m_pending);
}

void FrameDecoder::deliverFrame(Command command, int size, const Sink &sink)
{
    ++m_frames;
    // The frame takes its own copy of the bytes, because resyncFrom overwrites the buffer next.
    sink(Frame{command, m_bufferOffset, QByteArray(m_buffer.data(), size)});
}

QVector<Decoded> decodeDatagram(QByteArrayView datagram)
{
    FrameDecoder decoder;
    QVector<Decoded> decoded = decoder.feed(datagram);
    // Calling finish() after feed() delivers a trailing partial frame as Truncated along with any
    // pending error, with offsets counted from the datagram's first byte.
    decoded += decoder.finish();
    return decoded;
}

QString describe(const Frame &frame)
{
    return QString::fromLatin1(commandName(frame.command)) + ' ' + fieldsText(frame);
}

QString describe(const DecodeError &error)
{
    // Only Truncated errors have no found byte, so only they read "end of input".
    const QString found =
        error.found < 0 ? QStringLiteral("end of input") : "found " + byteText(error.found);
    return QStringLiteral("error %1 at %2 (%3), %4 %5 dropped from %6")
        .arg(QString::fromLatin1(faultName(error.fault)))
        .arg(error.offset)
        .arg(found)
        .arg(error.dropped)
        .arg(error.dropped == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"))
        .arg(error.start);
}

QString describe(const Decoded &item)
{
    // Dispatches to the frame or error overload by the variant's held type.
    return std::visit([](const auto &decoded) { return describe(decoded); }, item);
}

} // namespace protocol
