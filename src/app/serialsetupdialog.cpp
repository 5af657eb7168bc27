/*
 * Builds the serial port's Setup dialog from a SerialSettings and reads the chosen values back
 * through settings(). Each combo box keeps its setting as item data: the device path for ports,
 * the rate for baud rates, and the QSerialPort enum value cast to int for the others. select() and
 * selected() convert through that int in both directions. The settings given to the constructor
 * are kept in m_initial, so a baud rate box left without a usable number falls back to the rate it
 * was opened with.
 */
#include "serialsetupdialog.h"

#include "conversion.h"
#include "widgetnames.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QPushButton>
#include <QSerialPortInfo>

namespace {

QComboBox *choice(QWidget *parent, const QString &name)
{
    return named(new QComboBox(parent), name, name);
}

template <typename Value> void select(QComboBox *box, Value value)
{
    // Looked up by item data, not by label. A value with no matching item leaves the box on its
    // current item, which is the first one after filling.
    const int index = box->findData(QVariant::fromValue(int(value)));
    if (index >= 0)
        box->setCurrentIndex(index);
}

template <typename Value> Value selected(const QComboBox *box)
{
    // Cast straight back from the stored int, so Data8, stored as 8, reads back as
    // QSerialPort::Data8.
    return Value(box->currentData().toInt());
}

} // namespace

SerialSetupDialog::SerialSetupDialog(const SerialSettings &settings, QWidget *parent)
    : QDialog(parent), m_initial(settings)
{
    setObjectName(QStringLiteral("ComSetup"));
    setWindowTitle(QStringLiteral("Setup"));

    m_port = choice(this, QStringLiteral("Port"));
    // Editable with NoInsert: a typed path that is not listed comes back through currentText but
    // is never added as an item.
    m_port->setEditable(true);
    m_port->setInsertPolicy(QComboBox::NoInsert);
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        // A port with a description is labelled like "/dev/ttyUSB0  (USB Serial)". The item data
        // holds the bare system location, and that is what settings() returns.
        const QString label =
            info.description().isEmpty()
                ? info.systemLocation()
                : QStringLiteral("%1  (%2)").arg(info.systemLocation(), info.description());
        m_port->addItem(label, info.systemLocation());
    }
    // A stored port that is not attached now is still shown, as edit text.
    const int known = m_port->findData(settings.portName);
    if (known >= 0)
        m_port->setCurrentIndex(known);
    else
        m_port->setEditText(settings.portName);

    m_baudRate = choice(this, QStringLiteral("Baud rate"));
    m_baudRate->setEditable(true);
    // The validator limits typed rates to integers from 1 to 4000000. The list only offers common
    // rates.
    m_baudRate->setValidator(new QIntValidator(1, 4000000, m_baudRate));
    for (int rate : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600,
                     115200, 128000, 230400, 256000, 460800, 921600})
        m_baudRate->addItem(QString::number(rate), rate);
    // Set as edit text, so a stored rate that is not in the list, such as 250000, is still shown.
    m_baudRate->setEditText(QString::number(settings.baudRate));

    m_dataBits = choice(this, QStringLiteral("Data bits"));
    for (auto bits :
         {QSerialPort::Data5, QSerialPort::Data6, QSerialPort::Data7, QSerialPort::Data8})
        m_dataBits->addItem(QString::number(int(bits)), int(bits));
    select(m_dataBits, settings.dataBits);

    m_stopBits = choice(this, QStringLiteral("Stop bits"));
    m_stopBits->addItem(QStringLiteral("1"), int(QSerialPort::OneStop));
    m_stopBits->addItem(QStringLiteral("1.5"), int(QSerialPort::OneAndHalfStop));
    m_stopBits->addItem(QStringLiteral("2"), int(QSerialPort::TwoStop));
    select(m_stopBits, settings.stopBits);

    m_parity = choice(this, QStringLiteral("Parity"));
    m_parity->addItem(QStringLiteral("None"), int(QSerialPort::NoParity));
    m_parity->addItem(QStringLiteral("Odd"), int(QSerialPort::OddParity));
    m_parity->addItem(QStringLiteral("Even"), int(QSerialPort::EvenParity));
    m_parity->addItem(QStringLiteral("Mark"), int(QSerialPort::MarkParity));
    m_parity->addItem(QStringLiteral("Space"), int(QSerialPort::SpaceParity));
    select(m_parity, settings.parity);

    m_flowControl = choice(this, QStringLiteral("Flow control"));
    m_flowControl->addItem(QStringLiteral("None"), int(QSerialPort::NoFlowControl));
    m_flowControl->addItem(QStringLiteral("Hardware (RTS/CTS)"), int(QSerialPort::HardwareControl));
    m_flowControl->addItem(QStringLiteral("Software (XON/XOFF)"),
                           int(QSerialPort::SoftwareControl));
    select(m_flowControl, settings.flowControl);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Passing the dialog makes this form its layout, one labelled row per box and the buttons
    // last.
    auto *form = new QFormLayout(this);
    form->addRow(QStringLiteral("Port"), m_port);
    form->addRow(QStringLiteral("Baud rate"), m_baudRate);
    form->addRow(QStringLiteral("Data bits"), m_dataBits);
    form->addRow(QStringLiteral("Stop bits"), m_stopBits);
    form->addRow(QStringLiteral("Parity"), m_parity);
    form->addRow(QStringLiteral("Flow control"), m_flowControl);
    form->addRow(buttons);
}

SerialSettings SerialSetupDialog::settings() const
{
    SerialSettings result;
    // A listed port carries its device path; anything typed is taken as it stands.
    const int index = m_port->findText(m_port->currentText());
    result.portName =
        index >= 0 ? m_port->itemData(index).toString() : m_port->currentText().trimmed();
    // toInt gives 0 for an empty box or text that is not a number, and the next line keeps the
    // initial rate in that case.
    const int rate = m_baudRate->currentText().toInt();
    result.baudRate = rate > 0 ? rate : m_initial.baudRate; // an emptied box keeps the rate
    result.dataBits = selected<QSerialPort::DataBits>(m_dataBits);
    result.stopBits = selected<QSerialPort::StopBits>(m_stopBits);
    result.parity = selected<QSerialPort::Parity>(m_parity);
    result.flowControl = selected<QSerialPort::FlowControl>(m_flowControl);
    return result;
}

#include "moc_serialsetupdialog.cpp"
