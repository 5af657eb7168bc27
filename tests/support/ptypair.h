#pragma once

#include <QByteArray>
#include <QString>

#include <termios.h>

// A pseudo-terminal pair standing in for a serial cable: the program opens the slave by
// its path, the test reads and writes the master side.
class PtyPair
{
public:
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair &) = delete;
    PtyPair &operator=(const PtyPair &) = delete;

    bool isValid() const { return m_master >= 0; }
    // The path to open the slave by: a link to the device under a name of this pair's own.
    // QSerialPort locks a port by its name in /var/lock, which test runs in other work trees
    // may share while numbering their pseudo-terminals from 0 as well ("/dev/pts/0" here and
    // there); a name of our own keeps their locks apart.
    QString slavePath() const { return m_slavePath; }
    QString devicePath() const { return m_devicePath; } // "/dev/pts/N"

    // Reads what has arrived at the master until `count` bytes are in or the time is up.
    QByteArray readMaster(int count, int timeoutMs = 2000);
    // Everything that arrives within the time (for checking that nothing was written).
    QByteArray drainMaster(int timeoutMs = 100);
    void writeMaster(const QByteArray &bytes);
    // Hangs up the line, like pulling a USB adapter.
    void closeMaster();
    // The line's settings as the program left them (baud rate, data bits, stop bits ...).
    termios lineSettings() const;

private:
    int m_master = -1;
    int m_slave = -1; // held open so the line stays up until the program opens it
    QString m_devicePath;
    QString m_slavePath;
};
