#include "seriallink.h"

#include "conversion.h"

namespace {

constexpr int WriteTimeoutMs = 2000;

// The port's own error text is often stale here (left from an earlier ioctl), so say it plainly.
QString lostMessage(const QString &portName)
{
    return QStringLiteral("%1: the serial port is no longer available and has been closed")
        .arg(portName);
}

bool meansPortLost(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
           error == QSerialPort::WriteError;
}

} // namespace

bool SerialSettings::operator==(const SerialSettings &other) const
{
    return portName == other.portName && baudRate == other.baudRate && dataBits == other.dataBits &&
           parity == other.parity && stopBits == other.stopBits && flowControl == other.flowControl;
}

SerialLink::SerialLink(QObject *parent) : QObject(parent)
{
    connect(&m_port, &QSerialPort::readyRead, this, &SerialLink::readWaiting);
    connect(&m_port, &QSerialPort::errorOccurred, this, &SerialLink::handleError);
}

SerialLink::~SerialLink()
{
    if (m_port.isOpen())
        m_port.close();
}

void SerialLink::setSettings(const SerialSettings &settings)
{
    m_settings = settings;
}

bool SerialLink::isOpen() const
{
    return m_port.isOpen();
}

void SerialLink::open()
{
    if (m_port.isOpen())
        return;
    m_port.setPortName(m_settings.portName);
    m_port.setBaudRate(m_settings.baudRate);
    m_port.setDataBits(m_settings.dataBits);
    m_port.setParity(m_settings.parity);
    m_port.setStopBits(m_settings.stopBits);
    m_port.setFlowControl(m_settings.flowControl);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QString message = m_port.errorString();
        m_port.clearError();
        throw AppError(QStringLiteral("%1: %2").arg(m_settings.portName, message));
    }
    // Lines held inactive. Pseudo-terminals refuse these ioctls; that must not stop an open.
    m_port.setDataTerminalReady(false);
    m_port.setRequestToSend(false);
    m_port.clearError();
    m_lossPending = false;
    Q_EMIT opened();
}

void SerialLink::close()
{
    if (!m_port.isOpen())
        return;
    m_port.close();
    m_port.clearError();
    Q_EMIT closed();
}

void SerialLink::write(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        throw AppError(QStringLiteral("%1: port not open").arg(m_settings.portName));
    m_writing = true;
    bool ok = m_port.write(bytes) == bytes.size();
    while (ok && m_port.bytesToWrite() > 0)
        ok = m_port.waitForBytesWritten(WriteTimeoutMs);
    m_writing = false;
    if (!ok && m_lossPending)
        throw AppError(lostMessage(m_settings.portName));
    if (!ok) {
        const QString message = m_port.error() == QSerialPort::TimeoutError
                                    ? QStringLiteral("write timed out")
                                    : m_port.errorString();
        throw AppError(QStringLiteral("%1: %2").arg(m_settings.portName, message));
    }
}

void SerialLink::readWaiting()
{
    const QByteArray bytes = m_port.readAll();
    if (!bytes.isEmpty())
        Q_EMIT received(bytes);
}

void SerialLink::handleError(QSerialPort::SerialPortError error)
{
    if (!meansPortLost(error) || !m_port.isOpen() || m_lossPending)
        return;
    m_lossPending = true;
    // Closing inside the port's own notification is unsafe; close once control returns.
    QMetaObject::invokeMethod(this, &SerialLink::closeLostPort, Qt::QueuedConnection);
    // During a write the failure reaches the user through the write's own error.
    if (!m_writing)
        Q_EMIT lost(lostMessage(m_settings.portName));
}

void SerialLink::closeLostPort()
{
    m_lossPending = false;
    close();
}
