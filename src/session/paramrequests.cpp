/*
 * Builds the two-frame sends that read and write a network parameter: a ParamSelect naming it,
 * then a read request or the new value, each frame with its own log label, passed to the session's
 * sender. value() turns box texts into the parameter's bytes, and paramOf() finds a parameter from
 * its row caption.
 */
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
    // Only Mac goes as SendKind::MacRead; every other parameter read goes as ParamRead.
    m_session.sender().send({{selectLabel(param), protocol::paramSelect(param)},
                             {checkLabel(param), protocol::paramReadRequest(param)}},
                            param == NetParam::Mac ? SendKind::MacRead : SendKind::ParamRead);
}

void ParamRequests::write(NetParam param, const QByteArray &value)
{
    m_session.sender().send({{selectLabel(param), protocol::paramSelect(param)},
                             {setupLabel(param), protocol::paramWrite(value)}},
                            SendKind::ParamWrite);
}

int ParamRequests::boxCount(NetParam param)
{
    // Ports have one box, MAC has six, and every other parameter has four.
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
    // Tries indexes 0..NetParamCount-1 in order and returns the first parameter whose caption
    // matches, ignoring case; if none matches it returns nullopt.
    for (int index = 0; index < protocol::NetParamCount; ++index) {
        const auto param = NetParam(index);
        if (caption.compare(QLatin1String(protocol::netParamInfo(param).caption),
                            Qt::CaseInsensitive) == 0)
            return param;
    }
    return std::nullopt;
}
