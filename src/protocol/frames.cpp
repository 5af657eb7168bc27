/*
 * Builds the byte strings of the controller's command frames. Every enveloped frame comes from
 * readRequestFrame as start byte, access byte, length byte, code, data and end byte, and
 * commandFrame then rewrites that frame's access byte. The named builders only pick a code and
 * encode their data: one byte per value, levels two bytes low first, ports two bytes high first.
 * Network parameters are described by a table indexed by the NetParam value.
 */
#include "frames.h"

#include <array>

namespace protocol {

namespace {

QByteArray oneByte(int value)
{
    // Keeps only the low 8 bits, so 300 becomes 44 (0x2C).
    return QByteArray(1, char(value & 0xFF));
}

QByteArray twoBytesLowFirst(int value)
{
    QByteArray bytes;
    bytes.append(char(value & 0xFF));
    bytes.append(char((value >> 8) & 0xFF));
    return bytes;
}

// netParamInfo indexes this table by the NetParam value, so the rows must stay in enum order with
// ClientIp first.
const std::array<NetParamInfo, NetParamCount> netParams = {{
    {NetParam::ClientIp, "Client_IP_Address", "Client IP", 4, 4},
    {NetParam::Gateway, "Gateway_Address", "Gateway", 4, 4},
    {NetParam::SubnetMask, "Subnet_Mask_Address", "Subnet Mask", 4, 4},
    {NetParam::DnsServer, "Domain_Name_System_Address", "Domain Name", 4, 4},
    // The controller expects length 2 for the server address read, though the value has 4.
    {NetParam::ServerIp, "Server_IP_Address", "Server IP", 4, 2},
    {NetParam::ServerPort, "Server_Port_Number", "Server Port", 2, 2},
    {NetParam::Mac, "Mac_Address", "MAC", 6, 4},
    {NetParam::ClientPort, "Client_Port_Number", "Client Port", 2, 2},
}};

} // namespace

QByteArray commandFrame(quint8 code, const QByteArray &data, char access)
{
    // The length byte is the low 8 bits of the data size, and the access byte at OffsetAccess is
    // then overwritten, so channelSelect(0x05) yields 01 00 01 20 05 04.
    return readRequestFrame(code, quint8(data.size()), data).replace(OffsetAccess, 1, &access, 1);
}

QByteArray readRequestFrame(quint8 code, quint8 length, const QByteArray &data)
{
    QByteArray frame;
    frame.reserve(data.size() + 5);
    frame.append(FrameStart);
    frame.append(AccessRead);
    frame.append(char(length));
    frame.append(char(code));
    frame.append(data);
    frame.append(FrameEnd);
    return frame;
}

QByteArray channelSelect(quint8 mask)
{
    return commandFrame(Code::ChannelSelect, oneByte(mask));
}

QByteArray brightValue(int level, LevelWidth width)
{
    // Level 1000 as TwoBytes gives data E8 03 and the frame 01 00 02 28 E8 03 04; as OneByte only
    // E8 is kept.
    return commandFrame(Code::BrightValue,
                        width == LevelWidth::OneByte ? oneByte(level) : twoBytesLowFirst(level));
}

QByteArray brightValueList(const QVector<int> &levels)
{
    QByteArray data;
    // Each level adds two bytes, so eight channels give length byte 16.
    for (int level : levels)
        data.append(twoBytesLowFirst(level));
    return commandFrame(Code::BrightValue, data);
}

QByteArray comForm()
{
    return commandFrame(Code::ComForm, oneByte(0x04));
}

QByteArray onOffSelect(quint8 mask)
{
    return commandFrame(Code::OnOffSelect, oneByte(mask));
}

QByteArray pageOn()
{
    return commandFrame(Code::PageOn, oneByte(0x01));
}

QByteArray pageCount(int pages)
{
    return commandFrame(Code::PageCount, oneByte(pages));
}

QByteArray pageSelect(int page)
{
    return commandFrame(Code::PageSelect, oneByte(page));
}

CommandPair commandPair(quint8 mask, int level, LevelWidth width)
{
    return {channelSelect(mask), brightValue(level, width)};
}

const NetParamInfo &netParamInfo(NetParam param)
{
    // at() throws std::out_of_range for a value outside 0..7 instead of reading past the table.
    return netParams.at(std::size_t(param));
}

QByteArray paramSelect(NetParam param)
{
    return commandFrame(Code::ParamSelect, oneByte(int(param)));
}

QByteArray paramWrite(const QByteArray &value)
{
    return commandFrame(Code::ParamData, value);
}

QByteArray paramReadRequest(NetParam param)
{
    // The MAC read carries one zero data byte; the others carry none.
    const QByteArray data = param == NetParam::Mac ? QByteArray(1, '\0') : QByteArray();
    // The length byte comes from the table, not from the data: the MAC request carries one data
    // byte but length 4, and the server address request carries none but length 2.
    return readRequestFrame(Code::ParamData, netParamInfo(param).readLength, data);
}

QByteArray addressBytes(const QVector<int> &parts)
{
    QByteArray bytes;
    for (int part : parts)
        bytes.append(oneByte(part));
    return bytes;
}

QByteArray portBytes(int port)
{
    QByteArray bytes;
    // Unlike levels, the high byte comes first: port 8080 (0x1F90) gives 1F 90.
    bytes.append(char((port >> 8) & 0xFF));
    bytes.append(char(port & 0xFF));
    return bytes;
}

QByteArray textLevel(int value)
{
    // Value 42 gives "@B0042"; rightJustified does not cut longer text, so 12345 gives "@B12345".
    return QByteArray("@B") + QByteArray::number(value).rightJustified(4, '0');
}

QByteArray broadcastProbe()
{
    return QByteArray::fromHex("7F80818283");
}

} // namespace protocol
