#pragma once

// The command frames a K-Series controller understands, built as plain byte strings.
// Everything here is pure: same values in, same bytes out.

#include <QByteArray>
#include <QString>
#include <QVector>

namespace protocol {

// Envelope bytes and offsets.
constexpr char FrameStart = 0x01;
constexpr char FrameEnd = 0x04;
constexpr char AccessWrite = 0x00; // command or parameter write
constexpr char AccessRead = 0x01;  // read request
constexpr int OffsetAccess = 1;
constexpr int OffsetLength = 2;
constexpr int OffsetCode = 3;
constexpr int OffsetData = 4;

// Command codes.
namespace Code {
constexpr quint8 ChannelSelect = 0x20;
constexpr quint8 BrightValue = 0x28;
constexpr quint8 ComForm = 0x2C;
constexpr quint8 OnOffSelect = 0x34;
constexpr quint8 PageOn = 0x38;
constexpr quint8 PageCount = 0x39;
constexpr quint8 PageSelect = 0x3C;
constexpr quint8 ParamSelect = 0x40;
constexpr quint8 ParamData = 0x44;
} // namespace Code

// Channel n (1..8) has mask bit n-1.
constexpr quint8 channelBit(int channel)
{
    return quint8(1u << (channel - 1));
}

// How a brightness level travels: KA one byte, KB/KC two bytes low byte first.
enum class LevelWidth
{
    OneByte,
    TwoBytes
};

// Generic builders. The length byte equals the data count unless given explicitly.
QByteArray commandFrame(quint8 code, const QByteArray &data, char access = AccessWrite);
QByteArray readRequestFrame(quint8 code, quint8 length, const QByteArray &data = {});

QByteArray channelSelect(quint8 mask);
QByteArray brightValue(int level, LevelWidth width);
QByteArray brightValueList(const QVector<int> &levels); // page values, CH1 first
QByteArray comForm();
QByteArray onOffSelect(quint8 mask);
QByteArray pageOn();
QByteArray pageCount(int pages);
QByteArray pageSelect(int page);

// ChannelSelect then BrightValue, sent as one unit.
struct CommandPair
{
    QByteArray channelSelect;
    QByteArray brightValue;
    QByteArray joined() const { return channelSelect + brightValue; }
};
CommandPair commandPair(quint8 mask, int level, LevelWidth width);

// Network parameters of a controller, by ParamSelect index.
enum class NetParam
{
    ClientIp = 0,
    Gateway = 1,
    SubnetMask = 2,
    DnsServer = 3,
    ServerIp = 4,
    ServerPort = 5,
    Mac = 6,
    ClientPort = 7,
};
constexpr int NetParamCount = 8;

struct NetParamInfo
{
    NetParam param;
    const char *caption; // row caption in IP_Setup
    const char *logName; // name used in the TX log
    int valueBytes;      // bytes of a written value
    quint8 readLength;   // length byte of the read request
};
const NetParamInfo &netParamInfo(NetParam param);

QByteArray paramSelect(NetParam param);
QByteArray paramWrite(const QByteArray &value);
QByteArray paramReadRequest(NetParam param);

// Value encodings of parameter writes.
QByteArray addressBytes(const QVector<int> &parts); // each part: low 8 bits, first part first
QByteArray portBytes(int port);                     // low 16 bits, high byte first

// Messages outside the envelope.
QByteArray textLevel(int value); // '@' 'B' then four decimal digits
QByteArray broadcastProbe();     // 7F 80 81 82 83

} // namespace protocol
