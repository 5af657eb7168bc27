#pragma once

#include "textlog.h"

#include <QWidget>

class LogView;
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

    // The DATA box shows a file's text (the page store's, at each page switch), replacing
    // what it held; no file, no text.
    void loadDataText(const QString &fileName);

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
    TextLog m_dataText;                   // the whole text, however long
    LogView *m_dataMemo = nullptr;        // Memo3
};
