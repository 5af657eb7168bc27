/*
 * Builds the select-then-read and select-then-write frame pairs and hands each pair to the
 * session's sender as one group for both links. MAC reads bypass the sender: their raw frames go
 * straight to the serial port and the TCP listener.
 */
#include "paramrequests.h"

#include "session.h"

using protocol::NetParam;

namespace {

QString logName(NetParam param)
{
    // All three labels start with the parameter's log name from the protocol table, and " Select:
    // ", " Check : " and " Setup : " are all eight characters, so the lines of one request line up
    // in the TX log.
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
    // Only reads set the serial pause between frames; writes keep whatever pause SendOptions
    // defaults to.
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
    SerialLink &serial = m_session.serial();
    if (serial.isOpen()) {
        // On each link the select frame goes out before the request, the same order the sender
        // gets for other parameters.
        serial.write(select);
        serial.write(request);
    }
    TcpListener &listener = m_session.tcpListener();
    if (listener.isListening())
        listener.writeToEach({select, request});
}
