#pragma once

#include "textlog.h"

#include <QWidget>

class LogView;
class QPlainTextEdit;
class SerialLink;
class UdpLink;

// The MONITOR window: what went out (TX log) and what came back (RX logs), and the two
// receive paths that fill it. Its logs keep growing while it is hidden.
class TForm2 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 744;
    static constexpr int ClientHeight = 411;

    TForm2(TextLog &txLog, SerialLink &serial, UdpLink &udp, QWidget *parent = nullptr);

    TextLog &txLog() { return m_txLog; }
    TextLog &rxHexLog() { return m_rxHexLog; }
    TextLog &rxTextLog() { return m_rxTextLog; }

    // The DATA box shows the page store file's text, replaced whole at each page switch.
    void replaceDataText(const QString &text);

private:
    void buildLogs();
    void buildDataPanel();

    void ComPortRxChar(const QByteArray &bytes);
    void IdUDPServer1UDPRead(const QByteArray &data, const QString &peerAddress, quint16 peerPort);
    void IdUDPServer1UDPException(const QString &peerAddress, const QString &message);
    void Button6Click(); // CLR, TX log
    void Button7Click(); // CLR, RX hex log
    void Button1Click(); // CLR, RX text log

    TextLog &m_txLog;
    TextLog m_rxHexLog;
    TextLog m_rxTextLog;

    QWidget *m_panel = nullptr;        // Panel13
    LogView *m_memo1 = nullptr;        // TX log
    LogView *m_memo2 = nullptr;        // RX hex log
    LogView *m_memo4 = nullptr;        // RX text log
    QPlainTextEdit *m_memo3 = nullptr; // DATA
};
