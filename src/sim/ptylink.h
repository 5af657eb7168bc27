#pragma once

#include "streamlink.h"

#include <QSocketNotifier>
#include <memory>

namespace sim {

// A pseudo-terminal that the simulator creates: the program opens its slave side as a
// serial port (the path goes into the program's "Setup" dialog), the simulator reads the
// master side.
class PtyLink : public StreamLink
{
    Q_OBJECT
public:
    explicit PtyLink(QObject *parent = nullptr);
    ~PtyLink() override;

    QString kind() const override { return QStringLiteral("PTY"); }
    QString description() const override;
    void start() override;

    QString slavePath() const { return m_slavePath; } // "/dev/pts/N", empty until started

private:
    void readMaster();
    void closeAll();

    int m_master = -1;
    int m_slave = -1;
    QString m_slavePath;
    std::unique_ptr<QSocketNotifier> m_notifier;
};

} // namespace sim
