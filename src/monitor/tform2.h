#pragma once

#include <QWidget>

class LogView;
class QPlainTextEdit;
class Session;

// The MONITOR window: what went out (TX log) and what came back (RX logs). The logs
// belong to the session and keep growing while the window is hidden.
class TForm2 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 744;
    static constexpr int ClientHeight = 411;

    explicit TForm2(Session &session, QWidget *parent = nullptr);

    // The DATA box shows the page store file's text, replaced whole at each page switch.
    void replaceDataText(const QString &text);

private:
    void buildLogs();
    void buildDataPanel();

    void Button6Click(); // CLR, TX log
    void Button7Click(); // CLR, RX hex log
    void Button1Click(); // CLR, RX text log

    Session &m_session;
    QWidget *m_panel = nullptr;           // Panel13
    LogView *m_txLogView = nullptr;       // Memo1
    LogView *m_rxHexLogView = nullptr;    // Memo2
    LogView *m_rxTextLogView = nullptr;   // Memo4
    QPlainTextEdit *m_dataMemo = nullptr; // Memo3
};
