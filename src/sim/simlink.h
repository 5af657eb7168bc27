#pragma once

#include "framedecoder.h"

#include <QObject>
#include <QString>

namespace sim {

// One way frames reach the simulated controller. A link decodes what it receives and hands
// on every frame and error in the order they arrived. It never sends: a controller's reply
// format is not the simulator's to invent, and the program does not read replies.
class SimLink : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Short tag for log lines: "UDP", "PTY", "SERIAL", "TCP".
    virtual QString kind() const = 0;
    // Where the link listens or connects, for the user: "UDP 127.0.0.1:50000".
    virtual QString description() const = 0;

    // Binds, opens or starts connecting. Throws AppError when that cannot be done.
    virtual void start() = 0;

Q_SIGNALS:
    void decoded(const protocol::Decoded &item);
    void status(const QString &text); // news for the user: connected, lost, retrying
};

} // namespace sim
