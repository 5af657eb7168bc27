#include "serialsettingsstore.h"

#include <QCoreApplication>
#include <QFile>
#include <QMetaEnum>
#include <QSerialPortInfo>
#include <QSettings>
#include <algorithm>
#include <cstdio>

namespace {

const QString Group = QStringLiteral("Serial");
const QString PortKey = QStringLiteral("Port");
const QString BaudRateKey = QStringLiteral("BaudRate");
const QString DataBitsKey = QStringLiteral("DataBits");
const QString StopBitsKey = QStringLiteral("StopBits");
const QString ParityKey = QStringLiteral("Parity");
const QString FlowControlKey = QStringLiteral("FlowControl");

bool isUsbAdapter(const QString &port)
{
    return port.startsWith(QLatin1String("/dev/ttyUSB")) ||
           port.startsWith(QLatin1String("/dev/ttyACM"));
}

// Enumerations are stored by their names ("Data8", "OneStop", "NoParity" ...), so the file
// reads plainly and a hand edit is checked against the names QSerialPort knows.
template <typename Enum> QString enumName(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

// A stored value as a report shows it: a list as it was written, control characters as
// escapes (a NUL or line break would cut or break the report's line).
QString shownValue(const QVariant &stored)
{
    const QString text = stored.typeId() == QMetaType::QStringList
                             ? stored.toStringList().join(QLatin1String(", "))
                             : stored.toString();
    QString shown;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

// A port name is one line of text; anything else came from a hand edit and names no device.
bool isPortName(const QVariant &stored)
{
    if (stored.typeId() != QMetaType::QString)
        return false;
    const QString name = stored.toString();
    return std::none_of(name.cbegin(), name.cend(),
                        [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Values the link could not run are not taken either.
template <typename Enum> bool supported(Enum)
{
    return true;
}

bool supported(QSerialPort::StopBits stopBits)
{
    return stopBitsSupported(stopBits);
}

void printToStandardError(const QString &line)
{
    // One line, written whole; no format (clang cannot fortify the printf family).
    const QString text = QCoreApplication::applicationName() + QStringLiteral(": ") + line + u'\n';
    std::fputs(text.toLocal8Bit().constData(), stderr);
    std::fflush(stderr);
}

// Reads the values of the group; the values it cannot understand keep their defaults and
// are told in one line.
class Reader
{
public:
    explicit Reader(const QSettings &settings) : m_settings(settings) {}

    template <typename Enum> void read(const QString &key, Enum &value)
    {
        const QVariant stored = m_settings.value(key);
        if (!stored.isValid())
            return;
        bool ok = false;
        const int read =
            QMetaEnum::fromType<Enum>().keyToValue(stored.toString().toLatin1().constData(), &ok);
        if (ok && read >= 0 && supported(Enum(read))) // Unknown* values are no setting to propose
            value = Enum(read);
        else
            notUnderstood(key, stored, enumName(value));
    }

    void read(const QString &key, qint32 &value)
    {
        const QVariant stored = m_settings.value(key);
        if (!stored.isValid())
            return;
        bool ok = false;
        const int read = stored.toString().toInt(&ok);
        if (ok && read > 0)
            value = read;
        else
            notUnderstood(key, stored, QString::number(value));
    }

    // The stored port name, or none (a first run's proposal) when there is none to take.
    QString readPortName(const QString &key)
    {
        const QVariant stored = m_settings.value(key);
        if (!stored.isValid())
            return QString();
        if (isPortName(stored))
            return stored.toString();
        notUnderstood(key, stored, QStringLiteral("the first run's port"));
        return QString();
    }

    void report(const SerialSettingsStore::Report &report) const
    {
        if (!m_notUnderstood.isEmpty())
            report(QStringLiteral("settings file %1: not understood, so left at their defaults: %2")
                       .arg(m_settings.fileName(), m_notUnderstood.join(QLatin1String(", "))));
    }

private:
    void notUnderstood(const QString &key, const QVariant &stored, const QString &used)
    {
        m_notUnderstood.append(
            QStringLiteral("%1/%2 \"%3\" (%4)").arg(Group, key, shownValue(stored), used));
    }

    const QSettings &m_settings;
    QStringList m_notUnderstood;
};

QByteArray contentsOf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

QString firstRunPortName(const QStringList &systemPorts)
{
    for (const QString &port : systemPorts) {
        if (isUsbAdapter(port))
            return port;
    }
    return systemPorts.isEmpty() ? SerialSettings().portName : systemPorts.constFirst();
}

QStringList systemSerialPorts()
{
    QStringList ports;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        ports.append(info.systemLocation());
    return ports;
}

SerialSettingsStore::SerialSettingsStore(Report report)
    : m_report(report ? std::move(report) : Report(&printToStandardError))
{
}

SerialSettings SerialSettingsStore::load(const QStringList &systemPorts) const
{
    SerialSettings result = loadStored();
    if (result.portName.isEmpty())
        result.portName = firstRunPortName(systemPorts);
    return result;
}

void SerialSettingsStore::loadInto(SerialLink &link,
                                   std::function<QStringList()> systemPorts) const
{
    const SerialSettings stored = loadStored();
    if (!stored.portName.isEmpty()) {
        link.setSettings(stored);
        return;
    }
    link.setSettings(stored, [systemPorts = std::move(systemPorts)] {
        return firstRunPortName(systemPorts());
    });
}

SerialSettings SerialSettingsStore::loadStored() const
{
    SerialSettings result;
    result.portName.clear();
    QSettings settings;
    m_fileNotUnderstood = settings.status() == QSettings::FormatError;
    if (settings.status() != QSettings::NoError) {
        const QString problem = settings.status() == QSettings::FormatError
                                    ? QStringLiteral("settings file %1 is not understood")
                                    : QStringLiteral("cannot read the settings file %1");
        m_report(problem.arg(settings.fileName()) +
                 QStringLiteral("; the serial settings start as on a first run"));
        return result;
    }
    settings.beginGroup(Group);
    Reader reader(settings);
    result.portName = reader.readPortName(PortKey);
    reader.read(BaudRateKey, result.baudRate);
    reader.read(DataBitsKey, result.dataBits);
    reader.read(StopBitsKey, result.stopBits);
    reader.read(ParityKey, result.parity);
    reader.read(FlowControlKey, result.flowControl);
    reader.report(m_report);
    return result;
}

void SerialSettingsStore::save(const SerialSettings &serial)
{
    QSettings settings;
    const QByteArray before = contentsOf(settings.fileName());
    settings.beginGroup(Group);
    settings.setValue(PortKey, serial.portName);
    settings.setValue(BaudRateKey, serial.baudRate);
    settings.setValue(DataBitsKey, enumName(serial.dataBits));
    settings.setValue(StopBitsKey, enumName(serial.stopBits));
    settings.setValue(ParityKey, enumName(serial.parity));
    settings.setValue(FlowControlKey, enumName(serial.flowControl));
    settings.endGroup();
    settings.sync();
    // The write reads the file first, and a file it cannot parse is still written; the status
    // keeps the first error only, so whether the write went through shows in the file itself.
    // A file not understood at load gives no error here at all: QSettings writes from what it
    // read then.
    const QSettings::Status status = settings.status();
    const bool notUnderstood = status == QSettings::FormatError || m_fileNotUnderstood;
    if (notUnderstood && contentsOf(settings.fileName()) != before) {
        m_fileNotUnderstood = false;
        m_report(QStringLiteral("settings file %1 was not understood; it has been written anew "
                                "and the serial settings will be remembered")
                     .arg(settings.fileName()));
        return;
    }
    if (status == QSettings::NoError)
        return;
    m_report(QStringLiteral("cannot write the settings file %1; the serial settings will "
                            "not be remembered")
                 .arg(settings.fileName()));
}
