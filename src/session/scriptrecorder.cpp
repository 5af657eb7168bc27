/*
 * Records the frame groups that the session sends as a kseries-cli script. Each send is matched
 * back to the command that would rebuild its exact bytes; a send with no match is written as raw
 * hex frames, and a wait line covers each gap between sends. Blinks, chases, sweeps and page
 * downloads are held while they run. Once whole, such a run is written as one command, or send by
 * send when it does not match what kseries-cli would send. start() opens the file with a header
 * from recordingHeader(); a failed write stops the recording and emits failed().
 */
#include "scriptrecorder.h"

#include "commandsends.h"
#include "conversion.h"
#include "filereplace.h"
#include "frames.h"
#include "hex.h"
#include "paramrequests.h"
#include "seriallink.h"
#include "session.h"
#include "targetlist.h"
#include "testframes.h"
#include "udplink.h"

#include <QCoreApplication>
#include <QDateTime>

#include <QDir>
#include <QFileInfo>

using protocol::LevelWidth;

namespace {

constexpr int MaxTwoByteLevel = 999; // what kseries-cli takes for KB and KC

// Keeps only each frame's bytes, so two groups compare equal whatever their log labels.
QVector<QByteArray> bytesOf(const FrameGroup &group)
{
    QVector<QByteArray> bytes;
    for (const LabeledFrame &frame : group)
        bytes.append(frame.bytes);
    return bytes;
}

// A send matches only when its kind and every frame's bytes equal what the CommandSends builder
// makes, so the command written for it replays the same bytes.
bool sameSend(const CommandSends::Send &send, const FrameGroup &group, SendKind kind)
{
    return send.kind == kind && bytesOf(send.group) == bytesOf(group);
}

// A frame must begin with FrameStart and end with FrameEnd, and its size must be exactly 5 plus
// its length byte: a length byte of 1 means a 6-byte frame.
bool frameIs(const QByteArray &frame, quint8 code)
{
    return frame.size() >= 5 && frame.at(0) == protocol::FrameStart &&
           quint8(frame.at(protocol::OffsetCode)) == code &&
           frame.size() == 5 + quint8(frame.at(protocol::OffsetLength)) &&
           frame.endsWith(protocol::FrameEnd);
}

// The data is what remains once the five framing bytes are left out, starting at OffsetData; use
// it only on a frame that frameIs accepted.
QByteArray dataOf(const QByteArray &frame)
{
    return frame.mid(protocol::OffsetData, frame.size() - 5);
}

// Lists the channels whose bits are set, lowest first, joined by commas: the bits of channels 1
// and 3 give "1,3", and an empty mask gives an empty text.
QString channelList(quint8 mask)
{
    QStringList channels;
    for (int channel = 1; channel <= 8; ++channel) {
        if (mask & protocol::channelBit(channel))
            channels.append(QString::number(channel));
    }
    return channels.join(u',');
}

// Returns the channel whose bit alone makes up the mask, or 0 when the mask has no bit or several.
int singleChannel(quint8 mask)
{
    for (int channel = 1; channel <= 8; ++channel) {
        if (mask == protocol::channelBit(channel))
            return channel;
    }
    return 0;
}

// A ChannelSelect and BrightValue pair: its mask, level and width.
struct Pair
{
    // Set only when both frames parsed; while false the other fields mean nothing.
    bool valid = false;
    quint8 mask = 0;
    int level = 0;
    LevelWidth width = LevelWidth::OneByte;
    // One value byte is written as KA, two as KB.
    QString model() const { return width == LevelWidth::OneByte ? "KA" : "KB"; }
    // One-byte levels always pass; two-byte levels pass only up to 999.
    bool levelTaken() const { return width == LevelWidth::OneByte || level <= MaxTwoByteLevel; }
};

// A Pair is valid only for exactly a ChannelSelect then a BrightValue, with a one-byte mask and a
// one- or two-byte value. A two-byte value is low byte first: 0xE7 0x03 gives 231 + 3*256 = 999.
Pair pairOf(const FrameGroup &group)
{
    Pair pair;
    if (group.size() != 2 || !frameIs(group[0].bytes, protocol::Code::ChannelSelect) ||
        !frameIs(group[1].bytes, protocol::Code::BrightValue))
        return pair;
    const QByteArray select = dataOf(group[0].bytes);
    const QByteArray value = dataOf(group[1].bytes);
    if (select.size() != 1 || value.isEmpty() || value.size() > 2)
        return pair;
    pair.valid = true;
    pair.mask = quint8(select[0]);
    pair.width = value.size() == 1 ? LevelWidth::OneByte : LevelWidth::TwoBytes;
    pair.level = quint8(value[0]) | (value.size() == 2 ? quint8(value[1]) << 8 : 0);
    return pair;
}

// A command is written only if rebuilding the send from the parsed mask, level and width with the
// builder for its kind gives the same bytes. Level and send need exactly one channel bit; master
// needs any nonzero mask. Anything else returns an empty list.
QStringList levelCommand(const FrameGroup &group, SendKind kind)
{
    const Pair pair = pairOf(group);
    if (pair.valid && pair.levelTaken()) {
        const int channel = singleChannel(pair.mask);
        const QString level = QString::number(pair.level);
        if (kind == SendKind::Level && channel &&
            sameSend(CommandSends::channelLevel(pair.mask, pair.level, pair.width), group, kind))
            return {"level", "--model", pair.model(), QString::number(channel), level};
        if (kind == SendKind::MasterLevel && pair.mask &&
            sameSend(CommandSends::masterLevel(pair.mask, pair.level, pair.width), group, kind))
            return {"master", "--model", pair.model(), "--channels", channelList(pair.mask), level};
        if (kind == SendKind::Command && channel &&
            sameSend(CommandSends::channelSend(pair.mask, pair.level, pair.width), group, kind))
            return {"send", "--model", pair.model(), QStringLiteral("%1=%2").arg(channel).arg(level)};
    }
    return {};
}

// A parameter's value as kseries-cli's `ip write` takes it.
QString paramText(protocol::NetParam param, const QByteArray &value)
{
    // MAC bytes become two upper-case hex digits each, joined by colons. A two-byte value is a
    // port, high byte first, so 0xC3 0x50 gives 50000. Values of any other size are written as
    // dotted decimal.
    if (param == protocol::NetParam::Mac) {
        QStringList parts;
        for (const char byte : value)
            parts.append(QStringLiteral("%1").arg(quint8(byte), 2, 16, QLatin1Char('0')).toUpper());
        return parts.join(u':');
    }
    if (value.size() == 2)
        return QString::number(quint8(value[0]) << 8 | quint8(value[1]));
    QStringList parts;
    for (const char byte : value)
        parts.append(QString::number(quint8(byte)));
    return parts.join(u'.');
}

// Accepts only a ParamSelect whose one data byte is a known parameter index; any other group
// returns an empty list.
QStringList paramCommand(const FrameGroup &group, SendKind kind)
{
    if (group.size() != 2 || !frameIs(group[0].bytes, protocol::Code::ParamSelect))
        return {};
    const QByteArray index = dataOf(group[0].bytes);
    if (index.size() != 1 || quint8(index[0]) >= protocol::NetParamCount)
        return {};
    const auto param = protocol::NetParam(quint8(index[0]));
    const QString caption = QString::fromLatin1(protocol::netParamInfo(param).caption);
    const QByteArray select = protocol::paramSelect(param);
    // A read must have its parameter's own kind (MacRead only for Mac) and exactly the select and
    // read-request frames.
    if (kind == SendKind::ParamRead || kind == SendKind::MacRead) {
        const SendKind readKind =
            param == protocol::NetParam::Mac ? SendKind::MacRead : SendKind::ParamRead;
        if (kind == readKind &&
            bytesOf(group) == QVector<QByteArray>{select, protocol::paramReadRequest(param)})
            return {"ip", "read", caption};
        return {};
    }
    if (kind != SendKind::ParamWrite || !frameIs(group[1].bytes, protocol::Code::ParamData))
        return {};
    const QByteArray value = dataOf(group[1].bytes);
    if (value.size() != protocol::netParamInfo(param).valueBytes)
        return {};
    // The text is split back into boxes and passed through ParamRequests::value. Only if that
    // rebuilds the same frames is the send recorded as ip write, so the command would send exactly
    // these bytes.
    const QString text = paramText(param, value);
    const QStringList parts = ParamRequests::boxCount(param) == 1
                                  ? QStringList{text}
                                  : text.split(param == protocol::NetParam::Mac ? u':' : u'.');
    if (bytesOf(group) != QVector<QByteArray>{select, protocol::paramWrite(
                                                          ParamRequests::value(param, parts))})
        return {};
    return {"ip", "write", caption, text};
}

// Each frame becomes one hex word with its spaces removed.
QStringList rawCommand(const QVector<QByteArray> &frames)
{
    QStringList words{"raw"};
    for (const QByteArray &frame : frames)
        words.append(protocol::hexRendering(frame).remove(u' '));
    return words;
}

// Rounds to the nearest 10 ms, halves up: 1234 gives 1230 and 1235 gives 1240.
qint64 roundedWait(qint64 milliseconds)
{
    return (milliseconds + 5) / 10 * 10;
}

// A word of a shell command line, quoted when the shell would read it otherwise.
QString shellWord(const QString &word)
{
    // An empty word, or one with any character outside this set, is put in single quotes, and each
    // quote inside becomes '\'', so it's becomes 'it'\''s'.
    static const QString plain = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./,:=+@%");
    bool quote = word.isEmpty();
    for (const QChar c : word)
        quote = quote || !plain.contains(c);
    if (!quote)
        return word;
    return u'\'' + QString(word).replace(QStringLiteral("'"), QStringLiteral("'\\''")) + u'\'';
}

// Indexed by the QSerialPort parity value, which has no 1; every use clamps the index into 0..5.
const char *const parities[] = {"none", "", "even", "odd", "space", "mark"};

QString serialText(const SerialSettings &settings)
{
    return QStringLiteral("%1 baud, %2 data bits, parity %3, %4 stop bits, flow %5")
        .arg(settings.baudRate)
        .arg(int(settings.dataBits))
        .arg(QLatin1String(parities[qBound(0, int(settings.parity), 5)]))
        .arg(settings.stopBits == QSerialPort::TwoStop ? 2 : 1)
        .arg(settings.flowControl == QSerialPort::HardwareControl   ? QStringLiteral("hardware")
             : settings.flowControl == QSerialPort::SoftwareControl ? QStringLiteral("software")
                                                                    : QStringLiteral("none"));
}

} // namespace

// Builds the header: what recorded the script and when, which links were open, and a kseries-cli
// line to replay it. Serial settings equal to a default SerialSettings add no option to the replay
// line.
QStringList recordingHeader(Session &session, const QString &fileName)
{
    QStringList lines;
    lines << QStringLiteral("A kseries-cli script, recorded by %1 %2 on %3.")
                 .arg(QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
                      QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss 'UTC'")));
    QStringList replay{QStringLiteral("kseries-cli")};
    if (session.serial().isOpen()) {
        const SerialSettings settings = session.serial().settings();
        lines << QStringLiteral("Recorded on the serial port %1, %2.")
                     .arg(settings.portName, serialText(settings));
        replay << QStringLiteral("--serial") << shellWord(settings.portName);
        const SerialSettings defaults;
        if (settings.baudRate != defaults.baudRate)
            replay << QStringLiteral("--baud") << QString::number(settings.baudRate);
        if (settings.dataBits != defaults.dataBits)
            replay << QStringLiteral("--data-bits") << QString::number(int(settings.dataBits));
        if (settings.parity != defaults.parity)
            replay << QStringLiteral("--parity")
                   << QLatin1String(parities[qBound(0, int(settings.parity), 5)]);
        if (settings.stopBits == QSerialPort::TwoStop)
            replay << QStringLiteral("--stop-bits") << QStringLiteral("2");
        if (settings.flowControl != defaults.flowControl)
            replay << QStringLiteral("--flow")
                   << (settings.flowControl == QSerialPort::HardwareControl ? QStringLiteral("hardware")
                                                                            : QStringLiteral("software"));
    }
    if (session.udp().isActive()) {
        QStringList targets;
        TargetList &list = session.targets();
        for (int row = 0; row < list.count(); ++row) {
            // With send-to-all set every row is listed; otherwise only the checked rows are.
            if (list.sendToAll() || list.isChecked(row))
                targets << list.text(row);
        }
        lines << QStringLiteral("Recorded over UDP to %1, port %2.")
                     .arg(targets.isEmpty() ? QStringLiteral("no target") : targets.join(QStringLiteral(", ")))
                     .arg(session.udp().destinationPort());
        // With no target, the replay line gets no --udp option.
        if (!targets.isEmpty()) {
            replay << QStringLiteral("--udp") << targets.join(u',');
            // kseries-cli sends to the controllers' port unless told otherwise.
            if (session.udp().destinationPort() != SessionOptions::DefaultUdpDestinationPort)
                replay << QStringLiteral("--udp-port")
                       << QString::number(session.udp().destinationPort());
        }
    }
    // Only the file name is given, so the replay line is run from the script's folder.
    replay << QStringLiteral("--script") << shellWord(QFileInfo(fileName).fileName());
    lines << QStringLiteral("Replay it on the same link, from its folder:")
          << QStringLiteral("  ") + replay.join(u' ')
          << QStringLiteral("or on a fleet: kseries-cli --targets fleet.txt --script %1")
                 .arg(shellWord(QFileInfo(fileName).fileName()));
    return lines;
}

// Picks candidate commands by send kind. Each candidate counts only when its builder makes the
// same bytes again; an empty list means the send is written raw.
QStringList commandOfSend(const FrameGroup &group, SendKind kind)
{
    switch (kind) {
    case SendKind::Level:
        // A single six-byte frame starting "@B" is a text level: the four characters after it must
        // read as 0..4095, so "@B0100" gives text-level 100.
        if (group.size() == 1 && group[0].bytes.size() == 6 && group[0].bytes.startsWith("@B")) {
            bool ok = false;
            const int value = QString::fromLatin1(group[0].bytes.mid(2)).toInt(&ok);
            if (ok && value >= 0 && value <= 4095 &&
                sameSend(CommandSends::textLevel(value), group, kind))
                return {"text-level", QString::number(value)};
            return {};
        }
        return levelCommand(group, kind);
    case SendKind::MasterLevel:
        return levelCommand(group, kind);
    case SendKind::Command:
        if (sameSend(CommandSends::comForm(), group, kind))
            return {"comform"};
        // A single on/off frame with a one-byte mask; a mask of 0 is written as "none".
        if (group.size() == 1 && frameIs(group[0].bytes, protocol::Code::OnOffSelect) &&
            dataOf(group[0].bytes).size() == 1) {
            const quint8 mask = quint8(dataOf(group[0].bytes)[0]);
            if (sameSend(CommandSends::onOff(mask), group, kind))
                return {"onoff", mask ? channelList(mask) : QStringLiteral("none")};
        }
        return levelCommand(group, kind);
    case SendKind::ParamRead:
    case SendKind::ParamWrite:
    case SendKind::MacRead:
        return paramCommand(group, kind);
    default:
        return {};
    }
}

ScriptRecorder::ScriptRecorder(QObject *parent) : QObject(parent)
{
    // Times are milliseconds since the recorder was made, unless m_clock is set.
    m_steady.start();
}

ScriptRecorder::~ScriptRecorder()
{
    // Stopping here releases whatever is held and closes the file.
    if (isRecording())
        stop();
}

qint64 ScriptRecorder::now() const
{
    return m_clock ? m_clock() : m_steady.elapsed();
}

void ScriptRecorder::start(const QString &fileName, const QStringList &header)
{
    if (isRecording())
        stop();
    // A file (or a file to be made) gets the header as its whole new contents, written
    // beside it and renamed over it, so a script already there is lost only once the new
    // one is safely begun; the sends are added to it. A device or a pipe is written as is.
    const QFileInfo info(fileName);
    // A path that exists but is not a regular file counts as a device or pipe: it is opened with
    // Truncate and gets the header through writeLine.
    const bool file = !info.exists() || info.isFile();
    if (file) {
        QByteArray bytes;
        for (const QString &line : header)
            bytes += (QStringLiteral("# ") + line + u'\n').toUtf8();
        replaceFile(fileName, bytes);
    }
    m_file.setFileName(fileName);
    // Unbuffered: each line reaches the file with its own write.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered |
                                     (file ? QIODevice::Append : QIODevice::Truncate);
    // A failed open throws. For a file target, the new header has already replaced the old
    // contents by then.
    if (!m_file.open(mode))
        throw AppError(QStringLiteral("Cannot record to %1: %2").arg(fileName, m_file.errorString()));
    m_fileName = fileName;
    // -1 means no command yet, so the first command gets no wait before it.
    m_lastAt = -1;
    m_pageFiles = 0;
    m_held = Held::Nothing;
    m_heldSends.clear();
    if (!file) {
        for (const QString &line : header)
            writeLine(QStringLiteral("# ") + line);
    }
    // A header write that fails closes the file in writeLine, so this checks again before
    // signalling true.
    if (isRecording())
        Q_EMIT recordingChanged(true);
}

void ScriptRecorder::stop()
{
    if (!isRecording())
        return;
    // Held sends are released before closing, so they are still written, as one command or send by
    // send.
    release();
    m_file.close();
    Q_EMIT recordingChanged(false);
}

void ScriptRecorder::recordSend(const FrameGroup &group, SendKind kind)
{
    if (!isRecording())
        return;
    // The time is taken when the send arrives, before any release, so later waits count from when
    // it went out.
    const Sent sent{group, kind, now()};
    const bool belongs = (m_held == Held::Blink && kind == SendKind::BlinkSet) ||
                         (m_held == Held::Chase && kind == SendKind::ChaseStep) ||
                         (m_held == Held::Sweep && kind == SendKind::MasterLevel) ||
                         (m_held == Held::Pages && kind == SendKind::PageDownload);
    // A send that does not belong to the held run releases it first. A page download has no
    // started call: its first send begins the hold.
    if (m_held != Held::Nothing && !belongs)
        release();
    if (m_held == Held::Nothing && kind == SendKind::PageDownload)
        hold(Held::Pages, sent.at);
    if (m_held == Held::Nothing) {
        writeSend(sent);
        return;
    }
    m_heldSends.append(sent);
    // A blink is whole at its end set, a download at its last page.
    if (m_held == Held::Blink && bytesOf(group) == bytesOf(TestFrames::blinkEnd()))
        release();
    else if (m_held == Held::Pages) {
        // A download is whole once it has 1 plus the page count in its first frame: a count of 3
        // is complete at 4 held sends.
        const QByteArray count = m_heldSends.first().group.value(0).bytes;
        if (frameIs(count, protocol::Code::PageCount) &&
            m_heldSends.size() == 1 + quint8(dataOf(count).at(0)))
            release();
    }
}

void ScriptRecorder::blinkStarted(int hold1, int hold2, int repeat)
{
    if (!isRecording())
        return;
    // Whatever was held before is released first. The hold times and repeat count are kept for the
    // command written at release.
    release();
    m_hold1 = hold1;
    m_hold2 = hold2;
    m_repeat = repeat;
    hold(Held::Blink, now());
}

void ScriptRecorder::chaseStarted(int interval)
{
    if (!isRecording())
        return;
    release();
    m_interval = interval;
    hold(Held::Chase, now());
}

void ScriptRecorder::sweepStarted()
{
    if (!isRecording())
        return;
    release();
    hold(Held::Sweep, now());
}

void ScriptRecorder::sequenceStopped()
{
    // A blink that ran all its cycles stops its timers just before its end set goes out:
    // that set still belongs to it.
    if (m_held == Held::Blink && m_heldSends.size() == 2 * qsizetype(m_repeat))
        return;
    // A held page download is left as it is here.
    if (m_held == Held::Blink || m_held == Held::Chase || m_held == Held::Sweep)
        release();
}

// Starts an empty hold; the start time becomes the written command's time for blink and chase.
void ScriptRecorder::hold(Held what, qint64 startedAt)
{
    m_held = what;
    m_heldSince = startedAt;
    m_heldSends.clear();
}

void ScriptRecorder::release()
{
    if (m_held == Held::Nothing)
        return;
    // Clears m_held first, then asks the matcher for that run. A false result writes each held
    // send as its own command, in order, each with its own time.
    const Held held = std::exchange(m_held, Held::Nothing);
    bool whole = false;
    switch (held) {
    case Held::Blink:
        whole = releaseBlink();
        break;
    case Held::Chase:
        whole = releaseChase();
        break;
    case Held::Sweep:
        whole = releaseSweep();
        break;
    case Held::Pages:
        whole = releasePages();
        break;
    case Held::Nothing:
        break;
    }
    if (!whole) {
        for (const Sent &sent : std::as_const(m_heldSends))
            writeSend(sent);
    }
    m_heldSends.clear();
}

bool ScriptRecorder::releaseBlink()
{
    // kseries-cli's blink sends step A and step B `repeat` times, then the end set.
    QVector<QVector<QByteArray>> expected;
    for (int cycle = 0; cycle < m_repeat; ++cycle) {
        expected.append(bytesOf(TestFrames::blinkStepA()));
        expected.append(bytesOf(TestFrames::blinkStepB()));
    }
    expected.append(bytesOf(TestFrames::blinkEnd()));
    // Expects exactly 2*repeat + 1 groups: repeat 3 means A,B,A,B,A,B and then the end set, seven
    // in all. A hold time of 0 or less also gives false.
    if (m_heldSends.size() != expected.size() || m_hold1 <= 0 || m_hold2 <= 0)
        return false;
    for (int i = 0; i < expected.size(); ++i) {
        if (bytesOf(m_heldSends[i].group) != expected[i])
            return false;
    }
    writeCommand(QStringLiteral("blink --hold1 %1 --hold2 %2 --repeat %3")
                     .arg(m_hold1)
                     .arg(m_hold2)
                     .arg(m_repeat),
                 m_heldSince);
    // The next wait counts from the last held send, not from the command's time.
    m_lastAt = m_heldSends.last().at;
    return true;
}

bool ScriptRecorder::releaseChase()
{
    // kseries-cli's chase sends whole passes, on then off, `cycles` times.
    const int steps = int(m_heldSends.size());
    if (steps == 0 || steps % 16 != 0 || m_interval <= 0)
        return false;
    for (int i = 0; i < steps; ++i) {
        // A pass is 16 steps: channels 1..8 on, then 1..8 off. 32 matching steps give --cycles 2.
        const bool on = (i / 8) % 2 == 0;
        if (bytesOf(m_heldSends[i].group) != bytesOf(TestFrames::chaseStep(i % 8 + 1, on)))
            return false;
    }
    writeCommand(QStringLiteral("chase --interval %1 --cycles %2").arg(m_interval).arg(steps / 16),
                 m_heldSince);
    m_lastAt = m_heldSends.last().at;
    return true;
}

bool ScriptRecorder::releaseSweep()
{
    // kseries-cli's sweep: one mask, levels from..255, then whole ramps of 0..255. The window's
    // master already at level 0 sends nothing for that first step: --from 1.
    if (m_heldSends.isEmpty())
        return true; // nothing went out: nothing to write
    const Pair first = pairOf(m_heldSends.first().group);
    if (!first.valid || first.mask == 0 || first.width != LevelWidth::OneByte)
        return false;
    const int from = first.level;
    const qsizetype total = m_heldSends.size();
    // The first send sets the mask and from. Levels rise by one and wrap at 256, and the count
    // must be 256 - from plus whole ramps: from 1 with 511 sends is 255 + 256, two passes.
    if ((total - (256 - from)) % 256 != 0 || total < 256 - from)
        return false;
    for (qsizetype i = 0; i < total; ++i) {
        const int level = int((from + i) % 256);
        if (!sameSend(CommandSends::masterLevel(first.mask, level, LevelWidth::OneByte),
                      m_heldSends[i].group, m_heldSends[i].kind))
            return false;
    }
    const qsizetype passes = 1 + (total - (256 - from)) / 256;
    // The sweep is timed at its first send, not at sweepStarted.
    writeCommand(QStringLiteral("sweep --passes %1 --channels %2%3")
                     .arg(passes)
                     .arg(channelList(first.mask))
                     .arg(from > 0 ? QStringLiteral(" --from %1").arg(from) : QString()),
                 m_heldSends.first().at);
    m_lastAt = m_heldSends.last().at;
    return true;
}

bool ScriptRecorder::releasePages()
{
    // PageCount and PageOn, then PageSelect and the values for pages 1..n, one width.
    const QVector<QByteArray> first = bytesOf(m_heldSends.first().group);
    // The first group must be exactly PageCount(n) then PageOn with n at most 4, followed by n
    // groups. With n = 0, channels stays 0 and no --group is written.
    if (first.size() != 2 || !frameIs(first[0], protocol::Code::PageCount))
        return false;
    const int pages = quint8(dataOf(first[0]).at(0));
    if (pages > 4 || m_heldSends.size() != pages + 1 ||
        first != QVector<QByteArray>{protocol::pageCount(pages), protocol::pageOn()})
        return false;
    int channels = 0;
    QVector<QStringList> levels;
    for (int page = 1; page <= pages; ++page) {
        const QVector<QByteArray> step = bytesOf(m_heldSends[page].group);
        if (step.size() != 2 || step[0] != protocol::pageSelect(page) ||
            !frameIs(step[1], protocol::Code::BrightValue))
            return false;
        const QByteArray values = dataOf(step[1]);
        // The first page sets the width at two bytes per channel, and every later page must match
        // it.
        if (channels == 0)
            channels = int(values.size() / 2);
        if (values.size() != 2 * channels || (channels != 2 && channels != 4 && channels != 8))
            return false;
        QStringList texts;
        QVector<int> numbers;
        for (int channel = 0; channel < channels; ++channel) {
            // Levels are low byte first; one above 999 means the download is written send by send.
            const int level = quint8(values[2 * channel]) | quint8(values[2 * channel + 1]) << 8;
            if (level > MaxTwoByteLevel)
                return false;
            numbers.append(level);
            texts.append(QString::number(level));
        }
        // The frame must also equal what brightValueList builds from these numbers, so the command
        // rebuilds the same frame.
        if (protocol::brightValueList(numbers) != step[1])
            return false;
        levels.append(texts);
    }
    // The values as they went, in a page store beside the script: the editor's page may
    // differ from the store's.
    const QFileInfo script(m_fileName);
    // Each download in one recording gets its own numbered file: script.ks gives
    // script.pages1.ini, then script.pages2.ini.
    const QString pageFile = QStringLiteral("%1.pages%2.ini").arg(script.completeBaseName()).arg(++m_pageFiles);
    const QString pagePath = script.dir().filePath(pageFile);
    QByteArray text = "; the pages of a download, recorded with " + script.fileName().toUtf8() + "\n";
    for (int page = 1; page <= pages; ++page) {
        text += QStringLiteral("[PAGE%1]\n").arg(page).toUtf8();
        for (int channel = 1; channel <= channels; ++channel)
            text += QStringLiteral("CH%1=%2\n").arg(channel).arg(levels[page - 1][channel - 1]).toUtf8();
    }
    try {
        // Whole or not at all: a page file there already, from an earlier recording, stays as
        // it was when this one cannot be written.
        replaceFile(pagePath, text);
    } catch (const AppError &error) {
        // A page file that cannot be written stops the recording. Returning true keeps release
        // from writing the held sends.
        const QString message =
            QStringLiteral("Recording to %1 stopped: %2").arg(m_fileName, error.message());
        m_file.close();
        Q_EMIT recordingChanged(false);
        Q_EMIT failed(message);
        return true;
    }
    // No page, no values: the group says nothing then, and kseries-cli takes none of 0.
    QString command = QStringLiteral("pages %1 --max-page %2").arg(pageFile).arg(pages);
    if (channels > 0)
        command += QStringLiteral(" --group %1").arg(channels);
    writeCommand(command, m_heldSends.first().at);
    m_lastAt = m_heldSends.last().at;
    return true;
}

void ScriptRecorder::writeSend(const Sent &sent)
{
    // A send with no command is written raw: as one line, or one line per frame with the same time
    // when its kind sends each frame as its own datagram.
    QStringList words = commandOfSend(sent.group, sent.kind);
    if (words.isEmpty()) {
        // Frame by frame where each frame was a datagram of its own.
        if (sendOptions(sent.kind).datagrams == DatagramCut::PerFrame) {
            for (const QByteArray &frame : bytesOf(sent.group)) {
                writeCommand(rawCommand({frame}).join(u' '), sent.at);
            }
            return;
        }
        words = rawCommand(bytesOf(sent.group));
    }
    writeCommand(words.join(u' '), sent.at);
}

void ScriptRecorder::writeCommand(const QString &command, qint64 at)
{
    // A wait line comes first when at least ShortestWaitMs has passed since the last command,
    // rounded to 10 ms.
    if (m_lastAt >= 0 && at - m_lastAt >= ShortestWaitMs)
        writeLine(QStringLiteral("wait %1").arg(roundedWait(at - m_lastAt)));
    m_lastAt = at;
    writeLine(command);
}

void ScriptRecorder::writeLine(const QString &line)
{
    // Writes nothing once the file is closed.
    if (!m_file.isOpen())
        return;
    const QByteArray bytes = (line + u'\n').toUtf8();
    const qint64 before = m_file.pos();
    if (m_file.write(bytes) == bytes.size())
        return;
    const QString message =
        QStringLiteral("Recording to %1 stopped: %2").arg(m_fileName, m_file.errorString());
    // A line cut short would be a command nobody typed: the script ends at its last whole line.
    m_file.resize(before);
    m_file.close();
    // After a short write, anything held is dropped, since the file can no longer take it.
    m_held = Held::Nothing;
    m_heldSends.clear();
    Q_EMIT recordingChanged(false);
    Q_EMIT failed(message);
}

#include "moc_scriptrecorder.cpp"
