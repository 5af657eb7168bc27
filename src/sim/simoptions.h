#pragma once

#include "controllermodel.h"
#include "serialdevicelink.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <optional>

namespace sim {

struct UdpAddress
{
    QHostAddress address;
    quint16 port = 0;
};

struct TcpAddress
{
    QString host;
    quint16 port = 0;
};

// What kseries-sim was asked to do. It binds, opens and connects only what is named here;
// with no link named at all it listens on UDP 127.0.0.1:50000.
struct SimOptions
{
    Model model = Model::KC;
    std::optional<UdpAddress> udp;
    bool pty = false;
    QString serialPath;
    qint32 baudRate = SerialDeviceLink::DefaultBaudRate;
    std::optional<TcpAddress> tcp;
    bool headless = false;
};

struct ParsedOptions
{
    SimOptions options;
    bool helpRequested = false;
    bool versionRequested = false;
    QString error; // empty when the command line was understood
};

// `arguments` as QCoreApplication::arguments() gives them, the program's name first.
ParsedOptions parseSimOptions(const QStringList &arguments);
QString simHelpText();

} // namespace sim
