#pragma once

#include "formdriver.h"
#include "ptypair.h"
#include "recorders.h"
#include "tform1.h"
#include "udpreceiver.h"

#include <QStringList>
#include <memory>

// The control names of one brightness tab, written out here from the spec's tables (not
// taken from the program's own tables), so a wrong name in the program fails a test.
struct TabNames
{
    QString caption;
    int tabIndex;
    QStringList checkBoxes; // rows 1..8
    QStringList levelBoxes;
    QStringList sliders;
    QStringList captions;
    QStringList groupButtons; // CH2, CH4, CH8
    QString allCh;
    QString master;
    QString masterBox;
    QString send; // empty on "KB-PAGE"
};
const TabNames &tabNames(const QString &caption); // "KA", "KB", "KC", "KB-PAGE"

// A real TForm1, with message boxes and pauses recorded, a pty standing in for the serial
// cable and loopback receivers standing in for the controllers of the target list.
class FormRig
{
public:
    explicit FormRig(const QStringList &targets = {QStringLiteral("127.0.0.1")});
    ~FormRig();

    TForm1 &form() { return *m_form; }
    template <typename Widget> Widget *find(const QString &name)
    {
        return control<Widget>(m_form.get(), name);
    }

    // "CONNECT" in RS232 mode, on the pty's slave.
    bool openSerial();
    // The UDP link up on a free local port, the targets in the list ("IP ALL" as it is).
    bool activateUdp();
    // The window shown and active, so the focus moves as it does for a user.
    bool showActive();
    void selectTab(const QString &caption);

    QStringList txLines() const;
    QByteArray serialBytes(int count) { return pty.readMaster(count); }
    QByteArray serialRest() { return pty.drainMaster(100); }
    QVector<UdpReceiver::Datagram> datagrams(int count) { return receiver.receive(count); }
    QVector<UdpReceiver::Datagram> datagramRest() { return receiver.drain(100); }

    RecordingMessages messages;
    RecordingPauses pauses;
    PtyPair pty;
    UdpReceiver receiver;

private:
    QStringList m_targets;
    std::unique_ptr<TForm1> m_form;
};

// Bytes from hex text, blanks allowed: bytes("01 00 01 20 04 04").
QByteArray bytes(const QString &hex);
// The TX log lines of one CommandPair send: two labelled lines and the separator.
QStringList pairLog(const QString &channelSelectHex, const QString &brightValueHex);
