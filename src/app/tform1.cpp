#include "tform1.h"

#include "artwork.h"
#include "brightnesstab.h"
#include "broadcastprobe.h"
#include "colorpanel.h"
#include "colors.h"
#include "commandsends.h"
#include "conversion.h"
#include "fixedwindow.h"
#include "framesender.h"
#include "frames.h"
#include "lazypage.h"
#include "pagepanel.h"
#include "pagestore.h"
#include "seriallink.h"
#include "serialsetupdialog.h"
#include "session.h"
#include "stopsignals.h"
#include "targetlist.h"
#include "targetlistmenu.h"
#include "targetlistview.h"
#include "tcplistener.h"
#include "testsequences.h"
#include "tform2.h"
#include "tform3.h"
#include "tform4.h"
#include "udplink.h"
#include "widgetnames.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>

namespace {

constexpr int BarWidth = 105;
constexpr int ButtonWidth = 86;
constexpr int ButtonHeight = 50;
constexpr int TabsWidth = 501;
constexpr int TabsHeight = 433;

QFont modeFont()
{
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(true);
    return font;
}

QPushButton *button(QWidget *parent, const QString &name, const QString &caption)
{
    return named(new QPushButton(caption, parent), name, caption);
}

QLabel *framedLabel(QWidget *parent, const QString &panelName, const QString &labelName,
                    const QString &caption, const QRect &geometry)
{
    auto *panel =
        named(new ColorPanel(QString(), Colors::moneyGreen(), parent), panelName, caption);
    panel->setGeometry(geometry);
    auto *label = named(new QLabel(caption, panel), labelName, caption);
    label->setGeometry(0, 0, geometry.width(), geometry.height());
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

TForm1::TForm1(Session &session, QWidget *parent) : QWidget(parent), m_session(session)
{
    setObjectName(QStringLiteral("Form1"));
    makeFixedWindow(this, caption(), ClientWidth, ClientHeight);
    setWindowIcon(Artwork::programIcon());
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);

    // A stop signal ends a send between two writes, as on the command line, so that a long
    // test sweep or a send to many targets does not hold up the end it asks for.
    m_session.sender().setStopCheck([] { return StopSignals::pending() != 0; });

    buildButtonBar();
    buildTabs();
    buildTargetSide();
    connectLinks();
    FormCreate();
}

TForm1::~TForm1() = default;

// What the other windows show lives in the session (the logs, the TCP listener and its last
// client, the page store), so a window built late shows what one built at start would.
template <typename Window> Window *TForm1::builtWindow(std::unique_ptr<Window> &window)
{
    if (!window) {
        window = std::make_unique<Window>(m_session);
        window->setAttribute(Qt::WA_QuitOnClose, false); // closing only hides it
    }
    return window.get();
}

TForm2 *TForm1::monitorWindow()
{
    if (m_monitor)
        return m_monitor.get();
    builtWindow(m_monitor);
    // The DATA box holds the page store as the last page switch left it; none, no text.
    const PageStore &pages = m_session.pageStore();
    if (pages.currentPage() != PageStore::noPage())
        m_monitor->loadDataText(pages.fileName());
    return m_monitor.get();
}

TForm3 *TForm1::ethernetSetupWindow()
{
    return builtWindow(m_ethernetSetup);
}

TForm4 *TForm1::ipSetupWindow()
{
    return builtWindow(m_ipSetup);
}

TestSequences *TForm1::testSequences()
{
    if (!m_testSequences) {
        const QObjectList before = children();
        m_testSequences = new TestSequences(m_session, m_panels, this);
        showMadeLate(this, before);
        if (m_formCreated)
            m_testSequences->setStartTexts(); // Memo38-Memo41
    }
    return m_testSequences;
}

void TForm1::buildDeferredParts()
{
    for (LazyPage *sheet : m_tabSheets)
        sheet->build();
    testSequences();
}

// The test controls come last in the Tab order; made now, they are there for this press.
bool TForm1::focusNextPrevChild(bool next)
{
    testSequences();
    return QWidget::focusNextPrevChild(next);
}

template <typename Handler> void TForm1::onClick(QPushButton *button, Handler handler)
{
    m_session.connectHandler(button, &QPushButton::clicked, this,
                             [this, handler] { (this->*handler)(); });
}

void TForm1::buildButtonBar()
{
    m_buttonBar = named(new ColorPanel(QString(), Colors::skyBlue(), this),
                        QStringLiteral("Panel53"), QStringLiteral("Link bar"));
    m_buttonBar->setGeometry(0, 0, BarWidth, ClientHeight);
    const int x = (BarWidth - ButtonWidth) / 2;

    // Read out by its caption, "RS232" or "Ethenet"; no fixed accessible name.
    m_modePanel = new ColorPanel(QStringLiteral("RS232"), Colors::activeBorder(), m_buttonBar);
    m_modePanel->setObjectName(QStringLiteral("Panel2"));
    m_modePanel->setAccessibleDescription(QStringLiteral("Link mode"));
    m_modePanel->setKind(ColorPanel::Kind::Button);
    m_modePanel->setFont(modeFont());
    m_modePanel->setGeometry(x, 12, ButtonWidth, 26);
    m_session.connectHandler(m_modePanel, &ColorPanel::clicked, this, [this] { Panel2Click(); });

    m_setupButton = button(m_buttonBar, QStringLiteral("Button1"), QStringLiteral("SETUP"));
    m_setupButton->setGeometry(x, 46, ButtonWidth, ButtonHeight);
    onClick(m_setupButton, &TForm1::Button1Click);

    m_connectButton = button(m_buttonBar, QStringLiteral("Button2"), QStringLiteral("CONNECT"));
    m_connectButton->setGeometry(x, 102, ButtonWidth, ButtonHeight);
    onClick(m_connectButton, &TForm1::Button2Click);

    m_lamp = named(new ColorPanel(QString(), Colors::grayText(), m_buttonBar),
                   QStringLiteral("Panel4"), QStringLiteral("Connection lamp"));
    m_lamp->setKind(ColorPanel::Kind::Lamp);
    m_lamp->setGeometry((BarWidth - 40) / 2, 160, 40, 25);

    auto *monitor = button(m_buttonBar, QStringLiteral("Button5"), QStringLiteral("MONITOR"));
    monitor->setGeometry(x, 196, ButtonWidth, ButtonHeight);
    onClick(monitor, &TForm1::Button5Click);

    auto *comForm = button(m_buttonBar, QStringLiteral("Button7"), QStringLiteral("COMFORM"));
    comForm->setGeometry(x, 254, ButtonWidth, ButtonHeight);
    onClick(comForm, &TForm1::Button7Click);

    auto *ipSetup = button(m_buttonBar, QStringLiteral("Button15"), QStringLiteral("IP_SETUP"));
    ipSetup->setGeometry(x, 312, ButtonWidth, ButtonHeight);
    onClick(ipSetup, &TForm1::Button15Click);

    // The way into Ethenet_Setup: "SETUP" would show it, but is disabled in Ethenet mode.
    auto *ethernetSetup =
        button(m_buttonBar, QStringLiteral("ButtonEthenetSetup"), QStringLiteral("Ethenet_Setup"));
    ethernetSetup->setGeometry(x, 370, ButtonWidth, ButtonHeight);
    m_session.connectHandler(ethernetSetup, &QPushButton::clicked, this,
                             [this] { showModeless(ethernetSetupWindow()); });

    // A leftover of the panel design: out of sight and without a handler.
    auto *unused = button(m_buttonBar, QStringLiteral("Button3"), QStringLiteral("SEND"));
    unused->setGeometry(x, ClientHeight + 20, ButtonWidth, ButtonHeight);
    unused->setFocusPolicy(Qt::NoFocus); // Tab must not lose the focus out of sight
}

void TForm1::buildTabs()
{
    m_tabs = named(new QTabWidget(this), QStringLiteral("PageControl1"),
                   QStringLiteral("Controller tabs"));
    m_tabs->setGeometry(BarWidth, 1, TabsWidth, TabsHeight);
    const QString captions[4] = {QStringLiteral("KA"), QStringLiteral("KB"), QStringLiteral("KC"),
                                 QStringLiteral("KB-PAGE")};
    for (int i = 0; i < BrightnessTabCount; ++i) {
        m_tabSheets[i] =
            named(new LazyPage, QStringLiteral("TabSheet%1").arg(i + 1), captions[i]);
        m_tabs->addTab(m_tabSheets[i], captions[i]);
    }
    m_tabs->setCurrentIndex(2); // opens on "KC"
    for (int i = 0; i < BrightnessTabCount; ++i)
        m_tabSheets[i]->setBuilder([this, i](QWidget *) { fillSheet(TabId(i)); });
    // A tab asked for from code (the test sweep drives the "KA" master) has its sheet
    // filled then.
    m_panels.setSheetFiller([this](TabId id) { m_tabSheets[int(id)]->build(); });
    m_tabSheets[m_tabs->currentIndex()]->build();
}

void TForm1::fillSheet(TabId id)
{
    QWidget *sheet = m_tabSheets[int(id)];
    BrightnessTab *tab = m_panels.build(id, m_session, sheet);
    if (id == TabId::KBPage)
        m_pagePanel = new PagePanel(m_session, *tab, sheet);
    if (m_formCreated)
        startSheet(id);
}

// A sheet's part of FormCreate, done when it is filled if that comes later.
void TForm1::startSheet(TabId id)
{
    m_panels.tab(id)->setLevelTexts(QStringLiteral("000")); // Memo1-Memo27, Memo29-Memo37
    if (id == TabId::KBPage)
        m_pagePanel->startUp(m_pageOneAtStart); // MAX PAGE "4", page 1 into the editor
}

void TForm1::buildTargetSide()
{
    const int left = BarWidth + TabsWidth; // 606
    const int width = ClientWidth - left;  // 112
    const int inner = 105;
    const int x = left + (width - inner) / 2;

    auto *logo = named(new QLabel(this), QStringLiteral("Image1"), QStringLiteral("Maker's logo"));
    logo->setPixmap(Artwork::logo(128));
    logo->setAlignment(Qt::AlignCenter);
    logo->setGeometry(left + (width - 128) / 2, -34, 128, 128);
    logo->lower();

    m_ipAll = named(new QCheckBox(QStringLiteral("IP ALL"), this), QStringLiteral("CheckBox17"),
                    QStringLiteral("IP ALL"));
    m_ipAll->setGeometry(x, 96, inner, 20);
    m_ipAll->setChecked(true);
    m_session.connectHandler(m_ipAll, &QCheckBox::toggled, this, [this] { CheckBox17Click(); });

    m_targetView = named(new TargetListView(this), QStringLiteral("CheckListBox1"),
                         QStringLiteral("Target list"));
    m_targetView->setModel(&m_session.targets());
    m_targetView->setGeometry(x, 118, inner, 177);
    m_targetView->setEnabled(false);
    m_targetMenu = new TargetListMenu(m_session, m_targetView, this);

    framedLabel(this, QStringLiteral("Panel3"), QStringLiteral("Label1"), QStringLiteral("IP"),
                QRect(x, 299, inner, 18));
    m_addressEdit = named(new QLineEdit(QStringLiteral("192.168.0.230"), this),
                          QStringLiteral("Edit1"), QStringLiteral("Target address"));
    m_addressEdit->setGeometry(x, 319, inner, 21);

    auto *add = button(this, QStringLiteral("Button6"), QStringLiteral("IP_ADD"));
    add->setGeometry(x, 342, 52, 24);
    onClick(add, &TForm1::Button6Click);
    auto *remove = button(this, QStringLiteral("Button18"), QStringLiteral("IP_DEL"));
    remove->setGeometry(x + 53, 342, 52, 24);
    onClick(remove, &TForm1::Button18Click);

    framedLabel(this, QStringLiteral("Panel5"), QStringLiteral("Label2"),
                QStringLiteral("Server_PORT"), QRect(x, 370, inner, 18));
    m_portEdit = named(new QLineEdit(QStringLiteral("50000"), this), QStringLiteral("Edit2"),
                       QStringLiteral("UDP local port"));
    m_portEdit->setGeometry(x, 389, inner, 21);
    auto *portSetup = button(this, QStringLiteral("Button17"), QStringLiteral("Port_Setup"));
    portSetup->setGeometry(x, 411, inner, 22);
    onClick(portSetup, &TForm1::Button17Click);

    // Out of sight right of the window, reached with Tab.
    auto *broadcast = button(this, QStringLiteral("Button19"), QStringLiteral("Button19"));
    broadcast->setGeometry(ClientWidth + 16, 12, 75, 25);
    onClick(broadcast, &TForm1::Button19Click);
}

// Caption and lamp follow the links' own notifications, each link only in its own mode.
void TForm1::connectLinks()
{
    SerialLink &serial = m_session.serial();
    connect(&serial, &SerialLink::opened, this, [this] { followLink(true, false); });
    connect(&serial, &SerialLink::closed, this, [this] { followLink(false, false); });
    connect(&serial, &SerialLink::lost, this,
            [this](const QString &message) { m_session.messages().showError(message); });
    connect(&m_session.udp(), &UdpLink::activeChanged, this,
            [this](bool active) { followLink(active, true); });
    // Caption, "SETUP" and lamp follow the link mode, whoever changed it.
    connect(&m_session, &Session::linkModeChanged, this, &TForm1::showLinkMode);
    // A controller connecting over TCP makes "IP ALL" usable, as at start.
    connect(&m_session.tcpListener(), &TcpListener::clientConnected, this,
            [this] { m_ipAll->setEnabled(true); });
}

void TForm1::followLink(bool up, bool ethernetLink)
{
    if (ethernetLink != isEthernetMode())
        return;
    if (up)
        showLinkUp(ethernetLink ? QStringLiteral("DICONNECT") : QStringLiteral("DISCONT"));
    else
        showLinkDown();
}

bool TForm1::isEthernetMode() const
{
    return m_session.linkMode() == LinkMode::Ethernet;
}

void TForm1::FormCreate()
{
    m_session.setUdpLocalPort(Session::DefaultUdpLocalPort);
    m_udpLocalPortAsTyped = Session::DefaultUdpLocalPort;
    m_ipAll->setEnabled(true);
    // The test controls' boxes get their start texts when the controls are made.
    // Page 1 is read now, whenever "KB-PAGE" is first shown.
    // A store that cannot be read is told, and the editor starts from the defaults.
    m_pageOneAtStart = QStringList(PageStore::ChannelsPerPage, PageStore::defaultLevel());
    m_session.runHandler([this] { m_pageOneAtStart = m_session.pageStore().start(); });
    m_formCreated = true;
    for (int i = 0; i < BrightnessTabCount; ++i) {
        if (m_panels.isBuilt(TabId(i)))
            startSheet(TabId(i));
    }
}

void TForm1::FormClose()
{
    m_session.serial().close();
    m_session.tcpListener().stop();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    m_session.runHandler([this] { FormClose(); });
    for (QWidget *window :
         {static_cast<QWidget *>(m_monitor.get()), static_cast<QWidget *>(m_ethernetSetup.get()),
          static_cast<QWidget *>(m_ipSetup.get())}) {
        if (window)
            window->hide();
    }
    event->accept();
}

void TForm1::showLinkDown()
{
    m_connectButton->setText(QStringLiteral("CONNECT"));
    m_connectButton->setAccessibleName(QStringLiteral("CONNECT"));
    m_lamp->setColor(Colors::grey());
}

void TForm1::showLinkUp(const QString &buttonCaption)
{
    m_connectButton->setText(buttonCaption);
    m_connectButton->setAccessibleName(buttonCaption);
    m_lamp->setColor(Colors::lime());
}

void TForm1::Panel2Click()
{
    m_session.setLinkMode(isEthernetMode() ? LinkMode::Serial : LinkMode::Ethernet);
}

void TForm1::showLinkMode(LinkMode mode)
{
    const bool ethernet = mode == LinkMode::Ethernet;
    m_modePanel->setText(ethernet ? QStringLiteral("Ethenet") : QStringLiteral("RS232"));
    m_setupButton->setEnabled(!ethernet);
    showLinkDown();
}

void TForm1::Button1Click()
{
    if (isEthernetMode())
        return;
    SerialSetupDialog dialog(m_session.serial().settings(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    m_session.serial().setSettings(dialog.settings());
    Q_EMIT serialSetupConfirmed(m_session.serial().settings());
}

void TForm1::Button2Click()
{
    if (!isEthernetMode()) {
        SerialLink &serial = m_session.serial();
        if (serial.isOpen())
            serial.close();
        else
            serial.open();
        return;
    }
    UdpLink &udp = m_session.udp();
    if (udp.isActive()) {
        udp.deactivate();
        m_session.targets().clear();
    } else {
        udp.activate(m_session.udpLocalPort());
        if (udp.boundPort() != m_udpLocalPortAsTyped)
            m_session.messages().showMessage(
                QStringLiteral("Server_PORT %1 is not a port number from 1 to 65535; the UDP "
                               "socket listens on port %2.")
                    .arg(m_udpLocalPortAsTyped)
                    .arg(udp.boundPort()));
    }
}

void TForm1::Button5Click()
{
    showModeless(monitorWindow());
}

void TForm1::Button7Click()
{
    CommandSends::send(m_session.sender(), CommandSends::comForm());
}

void TForm1::Button15Click()
{
    showModeless(ipSetupWindow());
}

void TForm1::CheckBox17Click()
{
    m_session.targets().setSendToAll(m_ipAll->isChecked());
    m_targetView->setEnabled(!m_ipAll->isChecked());
}

void TForm1::Button6Click()
{
    m_session.targets().append(m_addressEdit->text());
}

void TForm1::Button18Click()
{
    m_session.targets().removeChecked();
}

void TForm1::Button19Click()
{
    sendBroadcastProbe(m_session);
}

void TForm1::Button17Click()
{
    // Takes effect at the next activation; an active socket keeps its port.
    m_udpLocalPortAsTyped = toInt(m_portEdit->text());
    m_session.setUdpLocalPort(quint16(m_udpLocalPortAsTyped));
}

#include "moc_tform1.cpp"
