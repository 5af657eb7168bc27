#pragma once

#include <QWidget>

class Session;

// The IP_Setup window: read and write a controller's network parameters.
class TForm4 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm4(Session &session, QWidget *parent = nullptr);

private:
    Session &m_session;
};
