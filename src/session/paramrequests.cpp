#include "paramrequests.h"

#include "conversion.h"
#include "framesender.h"
#include "session.h"
#include "tcplistener.h"

using protocol::NetParam;

namespace {

QString logName(NetParam param)
{
    return QString::fromLatin1(protocol::netParamInfo(param).logName);
}

} // namespace

QString ParamRequests::selectLabel(NetParam param)
{
    return logName(param) + QStringLiteral(" Select: ");
}

QString ParamRequests::checkLabel(NetParam param)
{
    return logName(param) + QStringLiteral(" Check : ");
}

QString ParamRequests::setupLabel(NetParam param)
{
    return logName(param) + QStringLiteral(" Setup : ");
}

void ParamRequests::read(NetParam param)
{
    if (param == NetParam::Mac) {
        readMac();
        return;
    }
    SendOptions options;
    options.rule = SendRule::BothLinks;
    options.serialPauseMs = SerialReadPauseMs;
    m_session.sender().sendGroup({{selectLabel(param), protocol::paramSelect(param)},
                                  {checkLabel(param), protocol::paramReadRequest(param)}},
                                 options);
}

void ParamRequests::write(NetParam param, const QByteArray &value)
{
    SendOptions options;
    options.rule = SendRule::BothLinks;
    m_session.sender().sendGroup({{selectLabel(param), protocol::paramSelect(param)},
                                  {setupLabel(param), protocol::paramWrite(value)}},
                                 options);
}

void ParamRequests::readMac()
{
    const QByteArray select = protocol::paramSelect(NetParam::Mac);
    const QByteArray request = protocol::paramReadRequest(NetParam::Mac);
    SendOptions options;
    options.rule = SendRule::SerialOnly;
    options.logging = false;
    m_session.sender().sendGroup({{selectLabel(NetParam::Mac), select},
                                  {checkLabel(NetParam::Mac), request}},
                                 options);
    TcpListener &listener = m_session.tcpListener();
    if (listener.isListening())
        listener.writeToEach({select, request});
}

int ParamRequests::boxCount(NetParam param)
{
    switch (param) {
    case NetParam::ServerPort:
    case NetParam::ClientPort:
        return 1;
    case NetParam::Mac:
        return 6;
    default:
        return 4;
    }
}

QChar ParamRequests::textSeparator(NetParam param)
{
    return param == NetParam::Mac ? u':' : u'.';
}

QByteArray ParamRequests::value(NetParam param, const QStringList &boxTexts)
{
    Q_ASSERT(boxTexts.size() == boxCount(param));
    QVector<int> numbers;
    for (const QString &text : boxTexts)
        numbers.append(param == NetParam::Mac ? hexToInt(text) : toInt(text));
    const QByteArray bytes = boxCount(param) == 1 ? protocol::portBytes(numbers[0])
                                                  : protocol::addressBytes(numbers);
    Q_ASSERT(bytes.size() == protocol::netParamInfo(param).valueBytes);
    return bytes;
}

std::optional<NetParam> ParamRequests::paramOf(const QString &caption)
{
    for (int index = 0; index < protocol::NetParamCount; ++index) {
        const auto param = NetParam(index);
        if (caption.compare(QLatin1String(protocol::netParamInfo(param).caption),
                            Qt::CaseInsensitive) == 0)
            return param;
    }
    return std::nullopt;
}
