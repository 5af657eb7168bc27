#pragma once

#include <QWidget>

class QPlainTextEdit;
class TextLog;

// The MONITOR window: what went out (TX log) and what came back (RX logs).
class TForm2 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm2(TextLog &txLog, QWidget *parent = nullptr);

private:
    TextLog &m_txLog;
    QPlainTextEdit *m_memo1;
};
