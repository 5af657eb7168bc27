/*
 * Reads a serial device opened read-only with fixed 8N1 settings and hands each readyRead batch to
 * receiveBytes. The first resource or read error on the open port becomes one lineEnded() call,
 * one status message and a queued close.
 */
#include "serialdevicelink.h"

#include "conversion.h"

namespace sim {

SerialDeviceLink::SerialDeviceLink(const QString &path, qint32 baudRate, QObject *parent)
    : StreamLink(parent), m_path(path), m_baudRate(baudRate)
{
    connect(&m_port, &QSerialPort::readyRead, this, [this] { receiveBytes(m_port.readAll()); });
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialDeviceLink::handleError);
}

QString SerialDeviceLink::description() const
{
    return QStringLiteral("serial %1 at %2 baud").arg(m_path).arg(m_baudRate);
}

void SerialDeviceLink::start()
{
    m_port.setPortName(m_path);
    m_port.setBaudRate(m_baudRate);
    m_port.setDataBits(QSerialPort::Data8);
    m_port.setParity(QSerialPort::NoParity);
    m_port.setStopBits(QSerialPort::OneStop);
    m_port.setFlowControl(QSerialPort::NoFlowControl);
    if (!m_port.open(QIODevice::ReadOnly))
        throw AppError(QStringLiteral("cannot open %1: %2").arg(m_path, m_port.errorString()));
}

void SerialDeviceLink::handleError(QSerialPort::SerialPortError error)
{
    // A device that goes away (adapter pulled) reports a resource error; the port is
    // closed through a queued call, never inside its own notification.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    // m_lost keeps the loss to a single report, even if the port raises more errors before the
    // queued close runs. A port that is already closed reports nothing.
    if (m_lost || !m_port.isOpen())
        return;
    m_lost = true;
    // The line is ended before the status is emitted, so the user hears of the loss after the link
    // has finished with the line.
    lineEnded();
    Q_EMIT status(QStringLiteral("%1 lost: %2").arg(description(), m_port.errorString()));
    QMetaObject::invokeMethod(&m_port, &QSerialPort::close, Qt::QueuedConnection);
}

} // namespace sim

#include "moc_serialdevicelink.cpp"
