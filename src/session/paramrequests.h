#pragma once

#include "frames.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

class Session;

// The reads and writes of a controller's network parameters, without any window. Each is
// a ParamSelect frame naming the parameter, then the read request or the new value; both
// go out on every link that is up, each link with its own log lines, and nothing is shown
// when no link is up.
class ParamRequests
{
public:
    explicit ParamRequests(Session &session) : m_session(session) {}

    // The MAC read departs as its own kind of send (SendKind::MacRead).
    void read(protocol::NetParam param);
    void write(protocol::NetParam param, const QByteArray &value);

    // TX log labels: "Client IP Select: ", "Client IP Check : ", "Client IP Setup : ".
    static QString selectLabel(protocol::NetParam param);
    static QString checkLabel(protocol::NetParam param);
    static QString setupLabel(protocol::NetParam param);

    // The value a write sends, from the texts of the parameter's boxes in order (four
    // address bytes, one port, six MAC bytes in hexadecimal). Every text is converted before
    // any byte is made; the first that does not convert throws AppError.
    static QByteArray value(protocol::NetParam param, const QStringList &boxTexts);
    // How many boxes the parameter's value has, and what joins them when written as one text
    // ("192.168.0.230", "50000", "AA:BB:CC:DD:EE:FF").
    static int boxCount(protocol::NetParam param);
    static QChar textSeparator(protocol::NetParam param);
    // The parameter whose row caption is `caption`, in any case ("client_ip_address").
    static std::optional<protocol::NetParam> paramOf(const QString &caption);

private:
    Session &m_session;
};
