#pragma once

#include "pause.h"
#include "udplink.h"

#include <QHostAddress>

class MessageSink;

// What the main window takes from outside: where message boxes go, how sends pause, and
// where datagrams go. The program uses the real values; tests point them at recorders and
// at loopback.
struct AppEnvironment
{
    MessageSink *messages = nullptr;
    PauseFunction pause = steadyPause;
    quint16 udpDestinationPort = UdpLink::DefaultDestinationPort;
    QHostAddress broadcastAddress = QHostAddress(QHostAddress::Broadcast);
};
