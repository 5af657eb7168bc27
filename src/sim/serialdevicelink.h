#pragma once

#include "streamlink.h"

#include <QSerialPort>

namespace sim {

// A real serial device, for a null-modem cable from the bench PC: the simulator takes the
// controller's end of the cable. Frames only: 8 data bits, no parity, 1 stop bit, no flow
// control, as the program's defaults.
class SerialDeviceLink : public StreamLink
{
    Q_OBJECT
public:
    static constexpr qint32 DefaultBaudRate = 19200;

    SerialDeviceLink(const QString &path, qint32 baudRate, QObject *parent = nullptr);

    QString kind() const override { return QStringLiteral("SERIAL"); }
    QString description() const override;
    void start() override;

private:
    void handleError(QSerialPort::SerialPortError error);

    QString m_path;
    qint32 m_baudRate;
    QSerialPort m_port;
    bool m_lost = false; // reported once; the port closes on a queued call
};

} // namespace sim
