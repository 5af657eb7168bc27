#pragma once

#include "mainwindowbench.h"
#include "textlog.h"

#include <QStringList>

// The control names of one brightness tab, written out here by hand (not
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

// The shared main-window bench (a real TForm1, message boxes and pauses recorded, loopback
// receivers for the targets) with a pty for the serial cable and what the panel tests need.
class FormRig : public MainWindowBench
{
public:
    explicit FormRig(const QStringList &targets = {QStringLiteral("127.0.0.1")},
                     MessageSink *sink = nullptr);
    ~FormRig();

    // "CONNECT" in RS232 mode, on the pty's slave.
    bool openSerial();
    // The UDP link activated directly, as the broadcast button does whatever the mode, so
    // that it can be up beside the serial port; the targets added with "IP_ADD".
    bool activateUdp();
    // The window shown and active, so the focus moves as it does for a user.
    bool showActive();
    void selectTab(const QString &caption);

    QStringList txLines() { return session().txLog().lines(); }
    QByteArray serialBytes(int count) { return pty.readMaster(count); }
    QByteArray serialRest() { return pty.drainMaster(100); }
    QVector<UdpReceiver::Datagram> datagrams(int count) { return receiver().receive(count); }
    QVector<UdpReceiver::Datagram> datagramRest() { return receiver().drain(100); }

    PtyPair pty;

private:
    QStringList m_targets;
};

// Bytes from hex text, blanks allowed: bytes("01 00 01 20 04 04").
QByteArray bytes(const QString &hex);
// The TX log lines of one CommandPair send: two labelled lines and the separator.
QStringList pairLog(const QString &channelSelectHex, const QString &brightValueHex);
