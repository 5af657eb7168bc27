#pragma once

#include "ptypair.h"
#include "recorders.h"
#include "session.h"
#include "udpreceiver.h"

#include <QTemporaryDir>
#include <memory>

// A real session, no window: message boxes and pauses recorded, datagrams to loopback
// receivers, the UDP local port a free one, the page store in a directory of its own.
class SessionBench
{
public:
    // Message boxes go to `messages` unless another sink is given.
    explicit SessionBench(const QStringList &receiverAddresses = {QStringLiteral("127.0.0.1")},
                          MessageSink *sink = nullptr);
    virtual ~SessionBench();

    Session &session() { return *m_session; }
    UdpReceiver &receiver() { return m_receiver; }

    // The UDP link up on a free port with these entries and "IP ALL" as asked.
    void activateUdp(const QStringList &entries = {}, bool ipAll = true);
    // The serial link open on the pty's slave.
    void openSerial(const PtyPair &pty);

    RecordingMessages messages;
    RecordingPauses pauses;

private:
    QTemporaryDir m_pageStoreDir; // no test writes a page store where others look for one
    UdpReceiver m_receiver;
    std::unique_ptr<Session> m_session;
};
