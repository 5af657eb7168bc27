#pragma once

#include "paramrequests.h"

#include <QWidget>

class ParamRow;
class QPlainTextEdit;
class Session;

// The IP_Setup window: read and write a controller's network parameters, one row each.
class TForm4 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 516;
    static constexpr int ClientHeight = 210;

    explicit TForm4(Session &session, QWidget *parent = nullptr);

    // Fields of the window design: zero, and nothing assigns them. "Button15" lists the
    // first four.
    quint16 Rip1 = 0;
    quint16 Rip2 = 0;
    quint16 Eip1 = 0;
    quint16 Eip2 = 0;
    quint16 Rip3 = 0;
    quint16 Eip3 = 0;
    qint32 int0 = 0;

private:
    void buildRows();
    void buildHiddenControls();

    void ReadClick(const ParamRow &row);  // Button1 to Button7, Button16
    void WriteClick(const ParamRow &row); // Button8 to Button14, Button17
    void Button15Click();

    Session &m_session;
    ParamRequests m_requests;
    QPlainTextEdit *m_memo = nullptr; // Memo1
};
