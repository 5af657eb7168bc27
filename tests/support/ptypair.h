#pragma once

#include <QByteArray>
#include <QString>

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
    QString slavePath() const { return m_slavePath; }

    // Reads what has arrived at the master until `count` bytes are in or the time is up.
    QByteArray readMaster(int count, int timeoutMs = 2000);
    // Everything that arrives within the time (for checking that nothing was written).
    QByteArray drainMaster(int timeoutMs = 100);
    void writeMaster(const QByteArray &bytes);
    // Hangs up the line, like pulling a USB adapter.
    void closeMaster();

private:
    int m_master = -1;
    int m_slave = -1; // held open so the line stays up until the program opens it
    QString m_slavePath;
};
