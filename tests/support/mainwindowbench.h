#pragma once

#include "formdriver.h"
#include "ptypair.h"
#include "recorders.h"
#include "tform1.h"
#include "udpreceiver.h"

#include <memory>

// A real main window wired to recorders and loopback: message boxes and pauses are
// recorded, datagrams go to loopback receivers, the UDP local port is a free one.
class MainWindowBench
{
public:
    explicit MainWindowBench(const QStringList &receiverAddresses = {QStringLiteral("127.0.0.1")});

    TForm1 &form() { return *m_form; }
    UdpReceiver &receiver() { return m_receiver; }

    template <typename Widget> Widget *find(const QString &name)
    {
        return control<Widget>(m_form.get(), name);
    }
    void click(const QString &name);
    void type(const QString &editName, const QString &text);

    void addTarget(const QString &text);
    // Ethenet mode, CONNECT, the given entries, "IP ALL" as asked.
    void connectUdp(const QStringList &entries = {}, bool ipAll = true);
    // RS232 mode, the pty's slave as port, CONNECT.
    void connectSerial(const PtyPair &pty);

    RecordingMessages messages;
    RecordingPauses pauses;

private:
    UdpReceiver m_receiver;
    std::unique_ptr<TForm1> m_form;
};
