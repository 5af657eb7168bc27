#pragma once

#include "appenvironment.h"
#include "brightnesspanels.h"
#include "framesender.h"
#include "seriallink.h"
#include "targetlist.h"
#include "textlog.h"
#include "udplink.h"

#include <QWidget>
#include <memory>

class ColorPanel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTabWidget;
class TForm2;
class TForm3;
class TForm4;

// The main window: link mode, connect, the target list, the brightness tabs, and the
// buttons that open the other windows.
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 718;
    static constexpr int ClientHeight = 434;
    static constexpr quint16 DefaultLocalPort = 50000;

    explicit TForm1(const AppEnvironment &environment, QWidget *parent = nullptr);
    ~TForm1() override;

    static QString caption() { return QStringLiteral("Taleno_K-Series_TEST_PR_v1.11"); }

    SerialLink &serialLink() { return m_serial; }
    UdpLink &udpLink() { return m_udp; }
    TargetList &targetList() { return m_targets; }
    TextLog &txLog() { return m_txLog; }
    FrameSender &sender() { return m_sender; }
    quint16 udpLocalPort() const { return m_udpLocalPort; }
    BrightnessPanels &panels() { return *m_panels; } // the four brightness tabs and their state

    TForm2 *monitorWindow() const { return m_monitor.get(); }
    TForm3 *ethernetSetupWindow() const { return m_ethernetSetup.get(); }
    TForm4 *ipSetupWindow() const { return m_ipSetup.get(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildButtonBar();
    void buildTabs();
    void buildTargetSide();
    void connectLinks();

    void FormCreate();
    void FormClose();

    void Panel2Click();     // link mode switch
    void Button1Click();    // SETUP
    void Button2Click();    // CONNECT / DISCONT / DICONNECT
    void Button5Click();    // MONITOR
    void Button7Click();    // COMFORM
    void Button15Click();   // IP_SETUP
    void CheckBox17Click(); // IP ALL
    void Button6Click();    // IP_ADD
    void Button18Click();   // IP_DEL
    void Button17Click();   // Port_Setup

    bool isEthernetMode() const { return m_modeSwitchCount == 1; }
    void showLinkDown();
    void showLinkUp(const QString &buttonCaption);
    template <typename Handler> void onClick(QPushButton *button, Handler handler);

    AppEnvironment m_env;
    MessageSink &m_messages;
    SerialLink m_serial;
    UdpLink m_udp;
    TargetList m_targets;
    TextLog m_txLog;
    FrameSender m_sender;

    int m_modeSwitchCount = 0;
    quint16 m_udpLocalPort = DefaultLocalPort;
    int m_udpLocalPortAsTyped = DefaultLocalPort; // before the 16-bit cut

    QWidget *m_buttonBar = nullptr;
    ColorPanel *m_modePanel = nullptr;      // Panel2
    QPushButton *m_setupButton = nullptr;   // Button1
    QPushButton *m_connectButton = nullptr; // Button2
    ColorPanel *m_lamp = nullptr;           // Panel4
    QTabWidget *m_tabs = nullptr;           // PageControl1
    QWidget *m_tabSheets[4] = {};
    std::unique_ptr<BrightnessPanels> m_panels; // after the sender: taken down before it
    QCheckBox *m_ipAll = nullptr;               // CheckBox17
    QListView *m_targetView = nullptr;          // CheckListBox1
    QLineEdit *m_addressEdit = nullptr;         // Edit1
    QLineEdit *m_portEdit = nullptr;            // Edit2

    std::unique_ptr<TForm2> m_monitor;
    std::unique_ptr<TForm3> m_ethernetSetup;
    std::unique_ptr<TForm4> m_ipSetup;
};
