#pragma once

#include "portreadiness.h"

#include <QObject>
#include <QPointer>
#include <QSerialPort>
#include <QTimer>
#include <functional>

class QSocketNotifier;

class AppError;

// Settings of the serial link; the defaults are those of the bench set-up.
struct SerialSettings
{
    QString portName = QStringLiteral("COM5"); // a name such as ttyUSB0 or a device path
    qint32 baudRate = 19200;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;

    bool operator==(const SerialSettings &other) const;
};

// Whether this system's serial ports can run these stop bits (termios knows 1 and 2 only).
bool stopBitsSupported(QSerialPort::StopBits stopBits);

// The RS232 link to a controller. Open and write failures throw AppError with the port's
// own message. A port that goes away while open (adapter pulled) is closed through the
// usual close path and reported once.
class SerialLink : public QObject
{
    Q_OBJECT
public:
    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    SerialSettings settings() const;
    // An open port takes the settings at once (a new port name opens that port instead);
    // when it refuses one, it is left as it was and AppError says why. A closed port takes
    // them at its next open. Settings this system cannot do are refused either way.
    void setSettings(const SerialSettings &settings);
    // Settings for the closed port whose port name `proposePort` gives when one is first
    // needed (settings(), an open, a message naming the port), not now: listing the
    // system's ports walks every terminal device the kernel knows, too slow for a start.
    void setSettings(const SerialSettings &settings, std::function<QString()> proposePort);

    bool isOpen() const;
    void open();
    void close();

    // A reception has begun: its first bytes are read, the rest still gathering.
    bool isGathering() const { return m_gathering; }

    // Blocks until the bytes are handed to the port.
    void write(const QByteArray &bytes);
    // What a write to the closed port throws.
    AppError notOpenError() const;

Q_SIGNALS:
    void opened();
    void closed();
    void received(const QByteArray &bytes); // one reception: what came within 10 ms of its first byte
    void lost(const QString &message); // the port went away outside a write

private:
    void openPort(const SerialSettings &settings); // throws; no notifications
    void switchPort(const SerialSettings &settings);
    // Empty when the port took the settings, otherwise why it did not.
    QString configure(const SerialSettings &settings);
    QString notTakenByLine(const SerialSettings &settings) const;
    // Receiving: the first bytes start a short gathering; what arrived by its end is read
    // and reported as one reception.
    void watchPort();
    void readWaiting();
    void beginGathering();
    void endGathering();
    // Reads what the driver holds; false when the device has gone away.
    bool readDriver();
    void portGone();
    void deliverBuffered(bool listenOn = true);
    // Whether the port's bytes wake the program: off while a reception gathers.
    void setQuiet(bool quiet);
    void setReadNotifierEnabled(bool enabled);
    void handleError(QSerialPort::SerialPortError error);
    void closeLostPort();
    void takeProposedPort() const;

    QSerialPort m_port;
    // Its port name is filled in from m_proposePort, if set, when first read.
    mutable SerialSettings m_settings;
    mutable std::function<QString()> m_proposePort;
    bool m_writing = false;
    bool m_lossPending = false;
    bool m_gathering = false;
    QByteArray m_arrived; // of the reception gathering
    // Wakes on the port's bytes in place of the port's own read notifier, where it can.
    PortReadiness m_readiness;
    bool m_ownWatch = false;
    QPointer<QSocketNotifier> m_readNotifier;
    QTimer m_gather;
};
