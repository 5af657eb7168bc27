#pragma once

#include "seriallink.h"

#include <QDialog>

class QComboBox;

// The serial port's "Setup" dialog: port, baud rate, data bits, stop bits, parity, flow
// control. Lists the ports the machine has and accepts a typed device path.
class SerialSetupDialog : public QDialog
{
    Q_OBJECT
public:
    explicit SerialSetupDialog(const SerialSettings &settings, QWidget *parent = nullptr);

    SerialSettings settings() const;

private:
    SerialSettings m_initial;
    QComboBox *m_port;
    QComboBox *m_baudRate;
    QComboBox *m_dataBits;
    QComboBox *m_stopBits;
    QComboBox *m_parity;
    QComboBox *m_flowControl;
};
