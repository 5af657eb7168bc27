#pragma once

#include "brightnesspanels.h"
#include "session.h"

#include <QStringList>
#include <QWidget>
#include <memory>

class ColorPanel;
class LazyPage;
class PagePanel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QTabWidget;
struct SerialSettings;
class Session;
class TForm2;
class TForm3;
class TForm4;
class TargetListMenu;
class TestSequences;

// The main window: link mode, connect, the target list, the brightness tabs, and the
// buttons that open the other windows.
class TForm1 : public QWidget
{
    Q_OBJECT
public:
    static constexpr int ClientWidth = 718;
    static constexpr int ClientHeight = 434;

    explicit TForm1(Session &session, QWidget *parent = nullptr);
    ~TForm1() override;

    static QString caption() { return QStringLiteral("Taleno_K-Series_TEST_PR_v1.11"); }

    const BrightnessPanels &panels() const { return m_panels; }

    // The test controls beyond the client area, built when first asked for: by the first
    // Tab or Shift+Tab in the window, the only way a user reaches them.
    TestSequences *testSequences();
    // Every part left for later built now: the tabs not shown yet and the test controls, for
    // a test that reaches their controls by name.
    void buildDeferredParts();

    // The other windows, each built when first asked for: at its first showing, mostly.
    TForm2 *monitorWindow();
    TForm3 *ethernetSetupWindow();
    TForm4 *ipSetupWindow();

Q_SIGNALS:
    // "Setup" was confirmed and the serial link took the settings: worth remembering.
    void serialSetupConfirmed(const SerialSettings &settings);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void buildButtonBar();
    void buildTabs();
    void fillSheet(TabId id);
    void startSheet(TabId id);
    void buildTargetSide();
    void connectLinks();
    void followLink(bool up, bool ethernetLink);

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
    void Button19Click();   // broadcast probe

    void showLinkMode(LinkMode mode);
    bool isEthernetMode() const;
    void showLinkDown();
    void showLinkUp(const QString &buttonCaption);
    template <typename Handler> void onClick(QPushButton *button, Handler handler);
    template <typename Window> Window *builtWindow(std::unique_ptr<Window> &window);

    Session &m_session;
    int m_udpLocalPortAsTyped = Session::DefaultUdpLocalPort; // before the 16-bit cut

    QWidget *m_buttonBar = nullptr;
    ColorPanel *m_modePanel = nullptr;      // Panel2
    QPushButton *m_setupButton = nullptr;   // Button1
    QPushButton *m_connectButton = nullptr; // Button2
    ColorPanel *m_lamp = nullptr;           // Panel4
    QTabWidget *m_tabs = nullptr;           // PageControl1
    // Only the sheet shown at start is filled then; the others when first shown or needed.
    LazyPage *m_tabSheets[BrightnessTabCount] = {};
    BrightnessPanels m_panels;
    bool m_formCreated = false;
    QStringList m_pageOneAtStart; // what "KB-PAGE" starts its editor with
    PagePanel *m_pagePanel = nullptr;         // Panel7 of "KB-PAGE"
    QCheckBox *m_ipAll = nullptr;             // CheckBox17
    QListView *m_targetView = nullptr;        // CheckListBox1
    TargetListMenu *m_targetMenu = nullptr;   // its "Save Targets..." and "Load Targets..."
    QLineEdit *m_addressEdit = nullptr;       // Edit1
    QLineEdit *m_portEdit = nullptr;          // Edit2
    TestSequences *m_testSequences = nullptr; // beyond the client area, reached by Tab only

    // Built on first use, hidden: most runs never open them.
    std::unique_ptr<TForm2> m_monitor;
    std::unique_ptr<TForm3> m_ethernetSetup;
    std::unique_ptr<TForm4> m_ipSetup;
};
