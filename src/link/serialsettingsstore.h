#pragma once

#include "seriallink.h"

#include <QStringList>
#include <functional>

// The port a first run proposes, from the ports the system lists (device paths, in its
// order): the first USB adapter (/dev/ttyUSB*, /dev/ttyACM*), else the first port, and the
// bench default only when the system lists none.
QString firstRunPortName(const QStringList &systemPorts);

// The serial ports this machine has, as device paths, in the order the system lists them.
QStringList systemSerialPorts();

// The serial settings the user confirmed last, kept with QSettings in the platform's usual
// place under the program's organisation and name. A settings file that cannot be read or
// written is reported, one line each time, and never stops the program: reading then gives
// the first-run settings, and a failed write leaves the settings unremembered.
class SerialSettingsStore
{
public:
    using Report = std::function<void(const QString &line)>;

    // Reports go to standard error unless another report is given.
    explicit SerialSettingsStore(Report report = {});

    // What was stored, or the defaults with firstRunPortName() on a first run. A stored port
    // is proposed even if the system does not list it now: its adapter may be unplugged.
    // Values it cannot understand take their defaults and are reported, all in one line.
    SerialSettings load(const QStringList &systemPorts) const;
    // What load() gives, into the link, with the system's ports listed only when the link
    // first needs its port name: never at all when a port is stored.
    void loadInto(SerialLink &link,
                  std::function<QStringList()> systemPorts = &systemSerialPorts) const;
    void save(const SerialSettings &settings);

private:
    // What was stored, over the defaults; no port stored, no port name.
    SerialSettings loadStored() const;

    Report m_report;
    // The file as last loaded could not be parsed; the next write that goes through
    // writes it anew.
    mutable bool m_fileNotUnderstood = false;
};
