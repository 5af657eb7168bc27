#pragma once

#include <QWidget>

class Session;

// The Ethenet_Setup window.
class TForm3 : public QWidget
{
    Q_OBJECT
public:
    explicit TForm3(Session &session, QWidget *parent = nullptr);

private:
    Session &m_session;
};
