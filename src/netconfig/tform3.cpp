/*
 * Builds the Ethenet_Setup window by hand: four labelled boxes for the server and client
 * endpoints, a check memo, two buttons and the TCP listen box, then fills the boxes once. The
 * stored server address and port are shared by three controls. ServerIP_Set writes them from the
 * boxes, ServerIP_Check lists them in the memo, and the listen box starts the listener on them.
 * The client boxes follow the session's last TCP client. The listen box follows the listener in
 * both directions, so its handler must tell a user's toggle from an echo.
 */
#include "tform3.h"

#include "boxtext.h"
#include "conversion.h"
#include "fixedwindow.h"
#include "memolines.h"
#include "session.h"
#include "tcplistener.h"
#include "widgetnames.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

constexpr int Margin = 8;
constexpr int ServerLabelWidth = 70;
constexpr int BoxWidth = 130;
constexpr int BoxHeight = 21;
constexpr int ServerRowPitch = 24;
// The memo column starts at 8 + 70 + 130 + 12 = 220, which leaves the memo 377 - 220 - 8 = 149
// pixels wide.
constexpr int SideLeft = Margin + ServerLabelWidth + BoxWidth + 12; // the memo column

// A caption label and its box, named after the caption for screen readers.
QLineEdit *labelledBox(QWidget *parent, const QString &labelName, const QString &boxName,
                       const QString &caption, const QString &designText, int row)
{
    // Rows 0 to 3 fall at y = 8, 32, 56 and 80.
    const int y = Margin + row * ServerRowPitch;
    auto *label = named(new QLabel(caption, parent), labelName, caption);
    label->setGeometry(Margin, y, ServerLabelWidth, BoxHeight);
    auto *box = named(new QLineEdit(designText, parent), boxName, caption);
    box->setGeometry(Margin + ServerLabelWidth, y, BoxWidth, BoxHeight);
    label->setBuddy(box);
    return box;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    return named(new QPushButton(caption, parent), name, caption);
}

} // namespace

TForm3::TForm3(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("Form3"));
    makeFixedWindow(this, QStringLiteral("Ethenet_Setup"), ClientWidth, ClientHeight);
    buildBoxes();
    buildButtons();

    TcpListener &listener = m_session.tcpListener();
    // Keeps the client boxes in step with each new last TCP client the session reports.
    connect(&m_session, &Session::lastTcpClientChanged, this, &TForm3::showClient);
    // The box shows whether the listener runs, whoever started or stopped it.
    connect(&listener, &TcpListener::listeningChanged, m_listenBox, &QCheckBox::setChecked);
    // Runs last so the boxes exist; it replaces their design texts with the stored server values
    // and the current client.
    FormCreate();
}

void TForm3::buildBoxes()
{
    m_serverIpBox = labelledBox(this, QStringLiteral("Label1"), QStringLiteral("Edit1"),
                                QStringLiteral("Server_IP"), QStringLiteral("0.0.0.0"), 0);
    m_serverPortBox = labelledBox(this, QStringLiteral("Label2"), QStringLiteral("Edit2"),
                                  QStringLiteral("Server_Port"), QStringLiteral("0"), 1);
    m_clientIpBox = labelledBox(this, QStringLiteral("Label3"), QStringLiteral("Edit3"),
                                QStringLiteral("Client_IP"), QStringLiteral("0.0.0.0"), 2);
    m_clientPortBox = labelledBox(this, QStringLiteral("Label4"), QStringLiteral("Edit4"),
                                  QStringLiteral("Client_Port"), QStringLiteral("0"), 3);

    auto *memoLabel = named(new QLabel(QStringLiteral("IP_Check"), this), QStringLiteral("Label5"),
                            QStringLiteral("IP_Check"));
    memoLabel->setGeometry(SideLeft, Margin, 100, 16);
    // Starts with one empty line; each check adds its lines below it.
    m_checkMemo = named(new QPlainTextEdit(QString(), this), QStringLiteral("Memo1"),
                        QStringLiteral("IP_Check"));
    m_checkMemo->setGeometry(SideLeft, Margin + 18, ClientWidth - SideLeft - Margin, 88);
    m_checkMemo->setTabChangesFocus(true);
    memoLabel->setBuddy(m_checkMemo);
}

void TForm3::buildButtons()
{
    // 8 + 4 × 24 + 10 = 114 puts the buttons under the fourth box row, and at 28 pixels tall they
    // end at 142, inside the 150-pixel height.
    const int y = Margin + 4 * ServerRowPitch + 10;
    auto *set = button(this, QStringLiteral("Button1"), QStringLiteral("ServerIP_Set"));
    set->setGeometry(Margin, y, 96, 28);
    m_session.connectHandler(set, &QPushButton::clicked, this, [this] { Button1Click(); });

    auto *check = button(this, QStringLiteral("Button2"), QStringLiteral("ServerIP_Check"));
    check->setGeometry(Margin + 104, y, 96, 28);
    m_session.connectHandler(check, &QPushButton::clicked, this, [this] { Button2Click(); });

    m_listenBox = named(new QCheckBox(QStringLiteral("TCP listen"), this),
                        QStringLiteral("CheckBox1"), QStringLiteral("TCP listen"));
    m_listenBox->setGeometry(SideLeft, y + 4, ClientWidth - SideLeft - Margin, 20);
    // On every change of the tick, however it came: a click, a key, an assistive tool's
    // toggle or the program.
    m_session.connectHandler(m_listenBox, &QCheckBox::toggled, this,
                             [this](bool checked) { CheckBox1Click(checked); });
}

void TForm3::FormCreate()
{
    m_serverIpBox->setText(m_serverAddress);
    m_serverPortBox->setText(QString::number(m_serverPort));
    showClient(m_session.lastTcpClient());
}

void TForm3::Button1Click()
{
    // This only stores the values. A listener already running keeps the address and port it
    // started with until the box is unticked and ticked again.
    m_serverAddress = stripped(m_serverIpBox->text());
    m_serverPort = toInt(m_serverPortBox->text());
}

void TForm3::Button2Click()
{
    // Reads the stored values, not the boxes, so the memo shows what ServerIP_Set last took.
    addLine(m_checkMemo, m_serverAddress);
    addLine(m_checkMemo, QString::number(m_serverPort));
}

// Listens on the stored server address and port, not on what the boxes hold now.
void TForm3::CheckBox1Click(bool checked)
{
    TcpListener &listener = m_session.tcpListener();
    // This also ends the nested call that the unticking below sets off, because the listener is
    // not yet listening at that point.
    if (checked == listener.isListening())
        return; // the box following the listener
    if (!checked) {
        listener.stop();
        return;
    }
    // After this the tick can only come back through listeningChanged, which the constructor
    // connected to the box.
    m_listenBox->setChecked(false); // stays unchecked unless the listener starts
    listener.start(m_serverAddress, m_serverPort);
    // Port 0 leaves the port to the system: say which one controllers must reach.
    if (listener.serverPort() != m_serverPort)
        m_session.messages().showMessage(
            QStringLiteral("Server_Port %1 leaves the choice to the system; the TCP listener "
                           "listens on port %2.")
                .arg(m_serverPort)
                .arg(listener.serverPort()));
}

void TForm3::showClient(const TcpClient &client)
{
    m_clientIpBox->setText(client.address);
    m_clientPortBox->setText(QString::number(client.port));
}

#include "moc_tform3.cpp"
