#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class Session;
struct TcpClient;

// The Ethenet_Setup window: the server address and port the user stores, the controller
// that last connected over TCP, and the switch of the TCP listener.
class TForm3 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 377;
    static constexpr int ClientHeight = 150;

    explicit TForm3(Session &session, QWidget *parent = nullptr);

    // What "ServerIP_Set" stored last; the TCP listener binds these.
    QString serverAddress() const { return m_serverAddress; }
    int serverPort() const { return m_serverPort; }

private:
    void buildBoxes();
    void buildButtons();

    void FormCreate();
    void Button1Click();               // ServerIP_Set
    void Button2Click();               // ServerIP_Check
    void CheckBox1Click(bool checked); // TCP listen
    void showClient(const TcpClient &client);

    Session &m_session;
    QString m_serverAddress;
    int m_serverPort = 3000;
    QLineEdit *m_serverIpBox = nullptr;    // Edit1
    QLineEdit *m_serverPortBox = nullptr;  // Edit2
    QLineEdit *m_clientIpBox = nullptr;    // Edit3
    QLineEdit *m_clientPortBox = nullptr;  // Edit4
    QPlainTextEdit *m_checkMemo = nullptr; // Memo1
    QCheckBox *m_listenBox = nullptr;      // CheckBox1
};
