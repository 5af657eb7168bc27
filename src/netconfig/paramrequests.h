#pragma once

#include "frames.h"

#include <QByteArray>
#include <QString>

class Session;

// The reads and writes of a controller's network parameters, without any window. Each is
// a ParamSelect frame naming the parameter, then the read request or the new value; both
// go out on every link that is up, each link with its own log lines, and nothing is shown
// when no link is up.
class ParamRequests
{
public:
    static constexpr int SerialReadPauseMs = 10;

    explicit ParamRequests(Session &session) : m_session(session) {}

    // The MAC read departs: serial port and every TCP connection, never UDP, no log lines.
    void read(protocol::NetParam param);
    void write(protocol::NetParam param, const QByteArray &value);

    // TX log labels: "Client IP Select: ", "Client IP Check : ", "Client IP Setup : ".
    static QString selectLabel(protocol::NetParam param);
    static QString checkLabel(protocol::NetParam param);
    static QString setupLabel(protocol::NetParam param);

private:
    void readMac();

    Session &m_session;
};
