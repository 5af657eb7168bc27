#include "seriallink.h"

#include "conversion.h"

#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#include <termios.h>
#endif

namespace {

constexpr int WriteTimeoutMs = 2000;

// A reception is what arrives within this time of its first byte. At 19200 baud that is
// about 19 bytes: a controller's answer shows as one piece, and a trickle of single bytes
// wakes the program about a hundred times a second instead of once a byte.
constexpr int GatherMs = 10;

// The port's own error text is often stale here (left from an earlier ioctl), so say it plainly.
QString lostMessage(const QString &portName)
{
    return QStringLiteral("%1: the serial port is no longer available and has been closed")
        .arg(entryForMessage(portName));
}

AppError portError(const QString &portName, const QString &message)
{
    return AppError(QStringLiteral("%1: %2").arg(entryForMessage(portName), message));
}

void requireSupported(const SerialSettings &settings)
{
#ifndef Q_OS_WIN
    // termios knows 1 and 2 stop bits only; QSerialPort would quietly run 1.
    if (settings.stopBits == QSerialPort::OneAndHalfStop)
        throw AppError(QStringLiteral(
            "1.5 stop bits are not supported by this system's serial ports; choose 1 or 2"));
#else
    Q_UNUSED(settings);
#endif
}

// Settings as a refusal names them: "7 data bits", "even parity" ...
QString dataBitsText(QSerialPort::DataBits dataBits)
{
    return QStringLiteral("%1 data bits").arg(int(dataBits));
}

QString parityText(QSerialPort::Parity parity)
{
    switch (parity) {
    case QSerialPort::NoParity:
        return QStringLiteral("no parity");
    case QSerialPort::EvenParity:
        return QStringLiteral("even parity");
    case QSerialPort::OddParity:
        return QStringLiteral("odd parity");
    case QSerialPort::SpaceParity:
        return QStringLiteral("space parity");
    case QSerialPort::MarkParity:
        return QStringLiteral("mark parity");
    }
    return QString();
}

QString stopBitsText(QSerialPort::StopBits stopBits)
{
    return stopBits == QSerialPort::TwoStop ? QStringLiteral("2 stop bits")
                                            : QStringLiteral("1 stop bit");
}

QString flowControlText(QSerialPort::FlowControl flowControl)
{
    switch (flowControl) {
    case QSerialPort::NoFlowControl:
        return QStringLiteral("no flow control");
    case QSerialPort::HardwareControl:
        return QStringLiteral("RTS/CTS flow control");
    case QSerialPort::SoftwareControl:
        return QStringLiteral("XON/XOFF flow control");
    }
    return QString();
}

QString notTaken(const QString &setting)
{
    return QStringLiteral("the port does not take %1").arg(setting);
}

#ifdef Q_OS_UNIX

QSerialPort::Parity parityOf(const termios &line)
{
    if (!(line.c_cflag & PARENB))
        return QSerialPort::NoParity;
    const bool odd = line.c_cflag & PARODD;
#ifdef CMSPAR
    if (line.c_cflag & CMSPAR)
        return odd ? QSerialPort::MarkParity : QSerialPort::SpaceParity;
#endif
    return odd ? QSerialPort::OddParity : QSerialPort::EvenParity;
}

// What the open line really runs. Drivers that cannot do a frame format or a flow control
// (every pseudo-terminal forces 8 data bits and no parity) drop it without an error, and
// QSerialPort reports success all the same. The baud rate is left out: drivers round it.
QString lineRefusal(int descriptor, const SerialSettings &settings)
{
    termios line{};
    if (::tcgetattr(descriptor, &line) != 0)
        return QString();
    const tcflag_t sizes[] = {CS5, CS6, CS7, CS8};
    if ((line.c_cflag & CSIZE) != sizes[settings.dataBits - QSerialPort::Data5])
        return notTaken(dataBitsText(settings.dataBits));
    if (parityOf(line) != settings.parity)
        return notTaken(parityText(settings.parity));
    if (bool(line.c_cflag & CSTOPB) != (settings.stopBits == QSerialPort::TwoStop))
        return notTaken(stopBitsText(settings.stopBits));
    const bool hardware = line.c_cflag & CRTSCTS;
    const bool software = (line.c_iflag & (IXON | IXOFF)) == (IXON | IXOFF);
    if (hardware != (settings.flowControl == QSerialPort::HardwareControl) ||
        software != (settings.flowControl == QSerialPort::SoftwareControl))
        return notTaken(flowControlText(settings.flowControl));
    return QString();
}
#endif

// Bytes the driver holds that the port has not read yet.
qint64 waitingInDriver(QSerialPort &port)
{
#ifdef Q_OS_UNIX
    int count = 0;
    if (::ioctl(int(port.handle()), FIONREAD, &count) == 0)
        return count;
#else
    Q_UNUSED(port);
#endif
    return 0;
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
    m_gather.setSingleShot(true);
    m_gather.setInterval(GatherMs);
    connect(&m_gather, &QTimer::timeout, this, &SerialLink::endGathering);
}

SerialLink::~SerialLink()
{
    if (m_port.isOpen())
        m_port.close();
}

SerialSettings SerialLink::settings() const
{
    takeProposedPort();
    return m_settings;
}

void SerialLink::takeProposedPort() const
{
    if (!m_proposePort)
        return;
    const std::function<QString()> propose = std::move(m_proposePort);
    m_proposePort = nullptr;
    m_settings.portName = propose();
}

void SerialLink::setSettings(const SerialSettings &settings)
{
    requireSupported(settings);
    if (!m_port.isOpen()) {
        m_settings = settings;
        m_proposePort = nullptr;
        return;
    }
    if (settings.portName != m_settings.portName) {
        switchPort(settings);
        return;
    }
    const QString refusal = configure(settings);
    if (!refusal.isEmpty()) {
        configure(m_settings); // the port as it was
        m_port.clearError();
        throw portError(m_settings.portName, refusal);
    }
    m_settings = settings;
}

void SerialLink::setSettings(const SerialSettings &settings, std::function<QString()> proposePort)
{
    Q_ASSERT(!m_port.isOpen());
    setSettings(settings);
    m_proposePort = std::move(proposePort);
}

bool SerialLink::isOpen() const
{
    return m_port.isOpen();
}

void SerialLink::open()
{
    if (m_port.isOpen())
        return;
    takeProposedPort();
    openPort(m_settings);
    Q_EMIT opened();
}

void SerialLink::openPort(const SerialSettings &settings)
{
    // QSerialPort would open the device directory and say "Is a directory".
    if (settings.portName.trimmed().isEmpty())
        throw AppError(QStringLiteral("No serial port is chosen: choose one under \"SETUP\""));
    m_port.setPortName(settings.portName);
    configure(settings);
    if (!m_port.open(QIODevice::ReadWrite)) {
        const QString message = m_port.errorString();
        m_port.clearError();
        throw portError(settings.portName, message);
    }
    const QString refusal = notTakenByLine(settings);
    if (!refusal.isEmpty()) {
        m_port.close();
        m_port.clearError();
        throw portError(settings.portName, refusal);
    }
    // Lines held inactive. Pseudo-terminals refuse these ioctls; that must not stop an open.
    m_port.setDataTerminalReady(false);
    m_port.setRequestToSend(false);
    m_port.clearError();
    m_lossPending = false;
    m_gather.stop();
    m_gathering = false;
    m_readNotifier = nullptr;
}

void SerialLink::switchPort(const SerialSettings &settings)
{
    if (m_gathering)
        deliverBuffered();
    // The same device may go by another name: its lock must be free before it opens again.
    m_port.close();
    try {
        openPort(settings);
    } catch (const AppError &) {
        try {
            openPort(m_settings);
        } catch (const AppError &) {
            Q_EMIT closed(); // the old port went away meanwhile
        }
        throw;
    }
    m_settings = settings;
}

QString SerialLink::configure(const SerialSettings &settings)
{
    // An open port applies each setting at once and may refuse it.
    const auto refused = [this](const QString &setting) {
        return QStringLiteral("%1 (%2)").arg(notTaken(setting), m_port.errorString());
    };
    if (!m_port.setBaudRate(settings.baudRate))
        return refused(QStringLiteral("%1 baud").arg(settings.baudRate));
    if (!m_port.setDataBits(settings.dataBits))
        return refused(dataBitsText(settings.dataBits));
    if (!m_port.setParity(settings.parity))
        return refused(parityText(settings.parity));
    if (!m_port.setStopBits(settings.stopBits))
        return refused(stopBitsText(settings.stopBits));
    if (!m_port.setFlowControl(settings.flowControl))
        return refused(flowControlText(settings.flowControl));
    return m_port.isOpen() ? notTakenByLine(settings) : QString();
}

QString SerialLink::notTakenByLine(const SerialSettings &settings) const
{
#ifdef Q_OS_UNIX
    return lineRefusal(int(m_port.handle()), settings);
#else
    Q_UNUSED(settings);
    return QString();
#endif
}

void SerialLink::close()
{
    if (!m_port.isOpen())
        return;
    if (m_gathering)
        deliverBuffered(); // what the port already holds still shows
    m_port.close();
    m_port.clearError();
    Q_EMIT closed();
}

AppError SerialLink::notOpenError() const
{
    takeProposedPort();
    return portError(m_settings.portName, QStringLiteral("port not open"));
}

void SerialLink::write(const QByteArray &bytes)
{
    if (!m_port.isOpen())
        throw notOpenError();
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
        throw portError(m_settings.portName, message);
    }
}

void SerialLink::readWaiting()
{
    if (m_gathering)
        return; // the port read during a write or a gathering; it stays in its buffer
    // The first bytes of a reception: let the rest arrive before reading on.
    m_gathering = true;
    setReadNotifierEnabled(false);
    m_gather.start();
}

void SerialLink::endGathering()
{
    if (!m_gathering || !m_port.isOpen())
        return;
    // What came after the first bytes is still in the driver: the port reads it now, on this
    // turn of the event loop, rather than waking once more to do it.
    if (waitingInDriver(m_port) > 0 && !m_port.waitForReadyRead(0) &&
        m_port.error() == QSerialPort::TimeoutError)
        m_port.clearError();
    deliverBuffered();
}

void SerialLink::deliverBuffered()
{
    m_gather.stop();
    m_gathering = false;
    setReadNotifierEnabled(true);
    const QByteArray bytes = m_port.readAll();
    if (!bytes.isEmpty())
        Q_EMIT received(bytes);
}

// The port's own read notifier, so that it can be kept quiet while a reception gathers.
// Without it every byte still wakes the port, and the reception is gathered all the same.
// Looked for once an open: the port makes a new one on each open, and the one of a port
// closed, disabled, may linger until deleted.
void SerialLink::setReadNotifierEnabled(bool enabled)
{
    if (!m_readNotifier) {
        for (QSocketNotifier *notifier : m_port.findChildren<QSocketNotifier *>())
            if (notifier->type() == QSocketNotifier::Read && notifier->isEnabled())
                m_readNotifier = notifier;
    }
    if (m_readNotifier)
        m_readNotifier->setEnabled(enabled);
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

#include "moc_seriallink.cpp"
