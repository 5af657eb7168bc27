#include "seriallink.h"

#include "conversion.h"

#include <QFile>
#include <QSocketNotifier>
#include <utility>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <poll.h>
#include <unistd.h>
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
    // QSerialPort would quietly run 1.
    if (!stopBitsSupported(settings.stopBits))
        throw AppError(QStringLiteral(
            "1.5 stop bits are not supported by this system's serial ports; choose 1 or 2"));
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

#ifdef Q_OS_UNIX
bool hungUp(int fd)
{
    pollfd state{fd, POLLIN, 0};
    return ::poll(&state, 1, 0) == 1 && (state.revents & (POLLHUP | POLLERR | POLLNVAL));
}
#endif

// Whether this user may read and write the device the port name stands for (a bare name is
// a device under /dev, as for the port).
bool deviceOpenToUs(const QString &portName)
{
#ifdef Q_OS_UNIX
    const bool path = portName.startsWith(u'/') || portName.startsWith(QLatin1String("./")) ||
                      portName.startsWith(QLatin1String("../"));
    const QString device = path ? portName : QStringLiteral("/dev/") + portName;
    return ::access(QFile::encodeName(device).constData(), R_OK | W_OK) == 0;
#else
    Q_UNUSED(portName);
    return false;
#endif
}

bool meansPortLost(QSerialPort::SerialPortError error)
{
    return error == QSerialPort::ResourceError || error == QSerialPort::ReadError ||
           error == QSerialPort::WriteError;
}

} // namespace

bool stopBitsSupported(QSerialPort::StopBits stopBits)
{
#ifndef Q_OS_WIN
    return stopBits != QSerialPort::OneAndHalfStop;
#else
    Q_UNUSED(stopBits);
    return true;
#endif
}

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
    // A coarse timer wakes the loop a little early and then once more to fire.
    m_gather.setTimerType(Qt::PreciseTimer);
    m_gather.setInterval(GatherMs);
    connect(&m_gather, &QTimer::timeout, this, &SerialLink::endGathering);
    connect(&m_readiness, &PortReadiness::ready, this, [this] {
        // While a reception gathers, only a hang-up wakes: it ends the gathering now.
        if (m_gathering)
            endGathering();
        else
            beginGathering();
    });
}

SerialLink::~SerialLink()
{
    m_readiness.stop();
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
        QString message = m_port.errorString();
        // The port refuses when another program holds its lock file, and says "Permission
        // error": with the device itself open to us, the lock is what stands in the way.
        if (m_port.error() == QSerialPort::PermissionError && deviceOpenToUs(settings.portName))
            message = QStringLiteral("the port is in use by another program (%1)").arg(message);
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
    watchPort();
}

void SerialLink::switchPort(const SerialSettings &settings)
{
    readDriver();
    deliverBuffered(false);
    // The same device may go by another name: its lock must be free before it opens again.
    m_readiness.stop();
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
    // What has arrived still shows, gathered or not.
    readDriver();
    deliverBuffered(false);
    m_readiness.stop();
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
        const bool timedOut = m_port.error() == QSerialPort::TimeoutError;
        const QString message = timedOut ? QStringLiteral("write timed out") : m_port.errorString();
        // A write reported as failed sends no more of itself once the line moves again (a
        // frame sent late, or twice when the user tries again).
        if (timedOut) {
            m_port.clear(QSerialPort::Output);
            m_port.clearError();
        }
        throw portError(m_settings.portName, message);
    }
}

void SerialLink::watchPort()
{
    m_readNotifier = nullptr;
    m_ownWatch = m_readiness.watch(int(m_port.handle()));
    if (m_ownWatch)
        setReadNotifierEnabled(false);
}

void SerialLink::readWaiting()
{
    if (m_ownWatch)
        setReadNotifierEnabled(false); // should the port have turned it on again
    beginGathering();
}

void SerialLink::beginGathering()
{
    if (m_gathering || m_lossPending)
        return; // the port read during a write or a gathering; it stays in its buffer
    m_gathering = true;
    setQuiet(true);
    // The first bytes of a reception are read at once, so that a port lost while the rest
    // arrives still shows them; then the rest may arrive before reading on.
    if (readDriver())
        m_gather.start();
    else
        portGone();
}

void SerialLink::endGathering()
{
    if (!m_gathering || !m_port.isOpen())
        return;
    if (readDriver())
        deliverBuffered();
    else
        portGone();
}

bool SerialLink::readDriver()
{
    // What the port read itself (it reads while a write waits) came before what is read here.
    if (m_port.bytesAvailable() > 0)
        m_arrived += m_port.readAll();
#ifdef Q_OS_UNIX
    char piece[16384];
    for (;;) {
        const ssize_t got = ::read(int(m_port.handle()), piece, sizeof piece);
        if (got > 0)
            m_arrived.append(piece, got);
        if (got == ssize_t(sizeof piece) || (got < 0 && errno == EINTR))
            continue;
        if (got == 0) // nothing to read (a port reads so when nothing waits), or hung up
            return !hungUp(int(m_port.handle()));
        return got > 0 || errno == EAGAIN; // a failed read: the device has gone away
    }
#else
    m_port.waitForReadyRead(0);
    m_arrived += m_port.readAll();
    return true;
#endif
}

void SerialLink::portGone()
{
    m_readiness.stop(); // a port hung up is always readable
    deliverBuffered(false);
    handleError(QSerialPort::ResourceError);
}

void SerialLink::deliverBuffered(bool listenOn)
{
    m_gather.stop();
    m_gathering = false;
    if (listenOn)
        setQuiet(false);
    QByteArray bytes = std::exchange(m_arrived, QByteArray());
    if (m_port.bytesAvailable() > 0)
        bytes += m_port.readAll();
    if (!bytes.isEmpty())
        Q_EMIT received(bytes);
}

void SerialLink::setQuiet(bool quiet)
{
    if (m_ownWatch && !m_readiness.setArmed(!quiet))
        m_ownWatch = false; // the system refused: the port's own notifier takes over
    if (!m_ownWatch)
        setReadNotifierEnabled(!quiet);
}

// The port's own read notifier. Looked for once an open: the port makes a new one on each
// open, and the one of a port closed, disabled, may linger until deleted.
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
