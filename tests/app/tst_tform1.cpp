/*
 * Drives the main window TForm1 through a MainWindowBench by object name, clicking, typing and
 * pressing keys as a user would. After each step it checks both the widgets and the session behind
 * them: the serial and UDP links, the target list, the logs and the page store. Each test gets a
 * fresh bench in init, which cleanup destroys, so no state crosses from one test to the next.
 * Serial tests open pseudo-terminals (PtyPair) and read the master side to see the bytes sent and
 * the line settings applied. UDP sends are compared against the bench's receiver. Modal dialogs
 * and message boxes are answered from timers or from the bench's whileOpen hook, with clicks sent
 * through the window so that a modal box really blocks the controls behind it.
 */
#include "colorpanel.h"
#include "colors.h"
#include "frames.h"
#include "hex.h"
#include "fileview.h"
#include "logview.h"
#include "mainwindowbench.h"
#include "pagestore.h"
#include "seriallink.h"
#include "serialsetupdialog.h"
#include "targetlist.h"
#include "textlog.h"
#include "tform1.h"
#include "tform2.h"
#include "tform3.h"
#include "tform4.h"
#include "udplink.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUdpSocket>
#include <algorithm>
#include <functional>

// The main window driven by object name, as a user would.
class tst_TForm1 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void startState();
    void onlyTheFirstScreenIsMadeAtStart();
    void modeSwitchedTwice();
    void udpConnectAndDisconnect();
    void udpActivationFailure();
    void portSetupAppliesAtNextActivation();
    void portSetupWithBadText();
    void targetListEditing();
    void ipAllClearsTicks();
    void serialConnectAndComForm();
    void serialOpenFailure_data();
    void serialOpenFailure();
    void openWithFormatNotTakenFails();
    void serialPortLostWhileOpen_data();
    void serialPortLostWhileOpen();
    void comFormWithNoLinkUp();
    void secondaryWindows();
    void monitorBuiltLateShowsTheLogs();
    void monitorBuiltLateShowsTheStore_data();
    void monitorBuiltLateShowsTheStore();
    void serialSetupDialog();
    void setupAppliesToOpenPort();
    void setupRefusedLeavesPortAsItWas_data();
    void setupRefusedLeavesPortAsItWas();
    void setupRefusalInARealBox();
    void portSetupOutOfRangeNamesBoundPort_data();
    void portSetupOutOfRangeNamesBoundPort();
    void longEntriesCutInMessages_data();
    void longEntriesCutInMessages();
    void tabStaysInSight();
    void modePanelIsAButton();
    void connectionLampTellsItsState();

private:
    // Looks a button up by object name through the bench. The same pattern is used for panels.
    QPushButton *button(const QString &name) { return bench->find<QPushButton>(name); }
    // Presses SETUP and answers its dialog: each (box, text) pair is chosen, then "OK".
    void setupWith(const QList<QPair<QString, QString>> &choices);
    // Opens the session's serial link on the pseudo-terminal's slave side. The pseudo-terminal
    // must outlive the open link.
    void openSerialOn(const PtyPair &pty);
    ColorPanel *panel(const QString &name) { return bench->find<ColorPanel>(name); }
    void addTarget(const QString &text) { bench->addTarget(text); }
    void switchToEthernetAndConnect() { bench->connectUdp(); }

    // Owns the window and its session. It is reset in cleanup, so each test starts with a new
    // window.
    std::unique_ptr<MainWindowBench> bench;
    // Points into bench, so it is valid only between init and cleanup.
    TForm1 *form = nullptr;
};

void tst_TForm1::init()
{
    bench = std::make_unique<MainWindowBench>();
    form = &bench->form();
}

void tst_TForm1::cleanup()
{
    bench.reset();
}

// The window as first shown: fixed size (its minimum equals its maximum), RS232 mode, IP ALL
// ticked with an empty and disabled target list, and serial and UDP both closed.
void tst_TForm1::startState()
{
    QCOMPARE(form->windowTitle(), QStringLiteral("Taleno_K-Series_TEST_PR_v1.11"));
    QCOMPARE(form->size(), QSize(718, 434));
    QCOMPARE(form->minimumSize(), form->maximumSize());
    QCOMPARE(panel(QStringLiteral("Panel2"))->text(), QStringLiteral("RS232"));
    QVERIFY(button(QStringLiteral("Button1"))->isEnabled());
    QCOMPARE(button(QStringLiteral("Button1"))->text(), QStringLiteral("SETUP"));
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("CONNECT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::grayText());
    QVERIFY(bench->find<QCheckBox>(QStringLiteral("CheckBox17"))->isChecked());
    auto *list = bench->find<QListView>(QStringLiteral("CheckListBox1"));
    QCOMPARE(list->model()->rowCount(), 0);
    QVERIFY(!list->isEnabled());
    auto *tabs = bench->find<QTabWidget>(QStringLiteral("PageControl1"));
    QCOMPARE(tabs->count(), 4);
    const QStringList captions = {QStringLiteral("KA"), QStringLiteral("KB"), QStringLiteral("KC"),
                                  QStringLiteral("KB-PAGE")};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(tabs->tabText(i), captions[i]);
    // Index 2 is the third caption, "KC", which is the tab shown at start.
    QCOMPARE(tabs->currentIndex(), 2);
    QCOMPARE(bench->find<QLineEdit>(QStringLiteral("Edit1"))->text(),
             QStringLiteral("192.168.0.230"));
    // The UDP destination is the bench's receiver, so anything the session sends over UDP can be
    // drained and checked by the tests.
    QCOMPARE(bench->session().udp().destinationPort(), bench->receiver().port());
    QVERIFY(!bench->session().serial().isOpen());
    QVERIFY(!bench->session().udp().isActive());
    QCOMPARE(bench->session().serial().settings().portName, QStringLiteral("COM5"));
    QCOMPARE(bench->session().serial().settings().baudRate, 19200);

    // Captions as a user sees them, in bar order.
    const QStringList barButtons = {QStringLiteral("Button1"), QStringLiteral("Button2"),
                                    QStringLiteral("Button5"), QStringLiteral("Button7"),
                                    QStringLiteral("Button15")};
    const QStringList barCaptions = {QStringLiteral("SETUP"), QStringLiteral("CONNECT"),
                                     QStringLiteral("MONITOR"), QStringLiteral("COMFORM"),
                                     QStringLiteral("IP_SETUP")};
    for (int i = 0; i < barButtons.size(); ++i)
        QCOMPARE(button(barButtons[i])->text(), barCaptions[i]);
}

// Only the current tab (KC) is built at start. The other tabs and the off-screen test controls are
// built only when first needed.
void tst_TForm1::onlyTheFirstScreenIsMadeAtStart()
{
    // The tabs not shown and the test controls beyond the client area wait until needed.
    for (TabId id : {TabId::KA, TabId::KB, TabId::KBPage})
        QVERIFY(!form->panels().isBuilt(id));
    QVERIFY(form->panels().isBuilt(TabId::KC));
    QVERIFY(!form->findChild<QWidget *>(QStringLiteral("Button23")));

    // Tab is the only way to the test controls: the first press makes them, as they start.
    QTest::keyClick(form, Qt::Key_Tab);
    // The test controls exist after the first Tab press, and Memo38 already holds its starting
    // text "001".
    QVERIFY(form->findChild<QPushButton *>(QStringLiteral("Button23")));
    QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("Memo38"))->text(),
             QStringLiteral("001"));
    // A tab made current is made, window on screen or not; the others still wait.
    bench->find<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(1);
    // Making KB current builds it even though the window was never shown, and Memo18 starts at
    // "000".
    QVERIFY(form->panels().isBuilt(TabId::KB));
    QCOMPARE(form->findChild<QLineEdit *>(QStringLiteral("Memo18"))->text(),
             QStringLiteral("000"));
    QVERIFY(!form->panels().isBuilt(TabId::KA));
    QVERIFY(!form->panels().isBuilt(TabId::KBPage));
}

// Each click on the mode panel flips RS232 and Ethenet. Each flip empties the target list, resets
// CONNECT and turns the lamp grey. SETUP is enabled only in RS232 mode.
void tst_TForm1::modeSwitchedTwice()
{
    auto *mode = panel(QStringLiteral("Panel2"));
    addTarget(QStringLiteral("127.0.0.1"));
    clickControl(mode);
    QCOMPARE(mode->text(), QStringLiteral("Ethenet"));
    QVERIFY(!button(QStringLiteral("Button1"))->isEnabled());
    QCOMPARE(bench->session().targets().count(), 0);
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("CONNECT"));
    // The lamp starts as grayText, but after a mode switch it is grey. The tests tell these two
    // colors apart.
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::grey());

    clickControl(button(QStringLiteral("Button2")));
    QVERIFY(bench->session().udp().isActive());
    addTarget(QStringLiteral("127.0.0.1"));
    // Switching back to RS232 while UDP is active also deactivates the UDP socket.
    clickControl(mode);
    QCOMPARE(mode->text(), QStringLiteral("RS232"));
    QVERIFY(!bench->session().udp().isActive());
    QVERIFY(button(QStringLiteral("Button1"))->isEnabled());
    QCOMPARE(bench->session().targets().count(), 0);
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("CONNECT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::grey());
    QVERIFY(bench->messages.errors.isEmpty());
}

// An active UDP link shows "DICONNECT" and a lime lamp. Disconnecting clears the target list
// again.
void tst_TForm1::udpConnectAndDisconnect()
{
    switchToEthernetAndConnect();
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("DICONNECT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::lime());
    QVERIFY(bench->session().udp().boundPort() != 0);

    addTarget(QStringLiteral("127.0.0.1"));
    clickControl(button(QStringLiteral("Button2")));
    QVERIFY(!bench->session().udp().isActive());
    QCOMPARE(bench->session().targets().count(), 0);
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("CONNECT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::grey());
}

void tst_TForm1::udpActivationFailure()
{
    // Binding to port 0 lets the system pick a free port. The squatter then holds that port, so
    // the session's later bind to it fails.
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress::AnyIPv4, 0));
    typeInto(bench->find<QLineEdit>(QStringLiteral("Edit2")),
             QString::number(squatter.localPort()));
    // Button17 applies the typed Server_PORT. Panel2 then switches to Ethenet mode before CONNECT
    // tries to bind.
    clickControl(button(QStringLiteral("Button17")));
    clickControl(panel(QStringLiteral("Panel2")));
    clickControl(button(QStringLiteral("Button2")));
    // Exactly one error, and it names the port that was refused.
    QCOMPARE(bench->messages.errors.size(), 1);
    QVERIFY(bench->messages.errors.first().contains(QString::number(squatter.localPort())));
    QVERIFY(!bench->session().udp().isActive());
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("CONNECT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::grey());
}

void tst_TForm1::portSetupAppliesAtNextActivation()
{
    // Binding to port 0 and closing again yields a port number that was free a moment ago.
    QUdpSocket probe; // find a port that is free now
    QVERIFY(probe.bind(QHostAddress::AnyIPv4, 0));
    const quint16 port = probe.localPort();
    probe.close();

    switchToEthernetAndConnect();
    const quint16 first = bench->session().udp().boundPort();
    typeInto(bench->find<QLineEdit>(QStringLiteral("Edit2")), QString::number(port));
    clickControl(button(QStringLiteral("Button17")));
    QCOMPARE(bench->session().udp().boundPort(), first); // an active socket keeps its port
    QCOMPARE(bench->session().udpLocalPort(), port);

    // Disconnecting and connecting again binds anew, this time on the port set while the socket
    // was active.
    clickControl(button(QStringLiteral("Button2")));
    clickControl(button(QStringLiteral("Button2")));
    QCOMPARE(bench->session().udp().boundPort(), port);
    QCOMPARE(bench->session().udp().destinationPort(), bench->receiver().port()); // never changes
}

// Text that is not a number is refused with one error, and the stored port keeps its old value.
void tst_TForm1::portSetupWithBadText()
{
    const quint16 before = bench->session().udpLocalPort();
    typeInto(bench->find<QLineEdit>(QStringLiteral("Edit2")), QStringLiteral("abc"));
    clickControl(button(QStringLiteral("Button17")));
    // The message quotes the text with doubled quotes, exactly as compared here.
    QCOMPARE(bench->messages.errors,
             QStringList{QStringLiteral("''abc'' is not a valid integer value")});
    QCOMPARE(bench->session().udpLocalPort(), before);
}

// Unticking IP ALL enables the list. The list takes any text, duplicates and empty text included,
// and Edit1 is emptied after each add.
void tst_TForm1::targetListEditing()
{
    auto *ipAll = bench->find<QCheckBox>(QStringLiteral("CheckBox17"));
    clickControl(ipAll);
    QVERIFY(!ipAll->isChecked());
    QVERIFY(bench->find<QListView>(QStringLiteral("CheckListBox1"))->isEnabled());

    for (const char *entry : {"127.0.0.1", "127.0.0.1", "not an address", ""})
        addTarget(QString::fromLatin1(entry));
    TargetList &targets = bench->session().targets();
    QCOMPARE(targets.count(), 4);
    QCOMPARE(targets.text(0), targets.text(1)); // duplicates kept
    QCOMPARE(targets.text(3), QString());
    QCOMPARE(bench->find<QLineEdit>(QStringLiteral("Edit1"))->text(), QString());

    // Ticks rows 0 to 2; Button18 then removes every ticked row. Of the four entries, only the
    // empty one, row 3, stays, and it is unticked.
    for (int row : {0, 1, 2})
        targets.setData(targets.index(row), Qt::Checked, Qt::CheckStateRole);
    clickControl(button(QStringLiteral("Button18")));
    QCOMPARE(targets.count(), 1);
    QCOMPARE(targets.text(0), QString());
    QVERIFY(!targets.isChecked(0));
}

// Ticking IP ALL clears every tick and disables the list. Unticking it again enables the list but
// does not bring the old ticks back.
void tst_TForm1::ipAllClearsTicks()
{
    auto *ipAll = bench->find<QCheckBox>(QStringLiteral("CheckBox17"));
    auto *list = bench->find<QListView>(QStringLiteral("CheckListBox1"));
    TargetList &targets = bench->session().targets();
    clickControl(ipAll);
    for (int i = 0; i < 3; ++i) {
        addTarget(QStringLiteral("127.0.0.%1").arg(i + 1));
        targets.setChecked(i, true);
    }
    clickControl(ipAll);
    QVERIFY(ipAll->isChecked());
    QVERIFY(!list->isEnabled());
    for (int i = 0; i < 3; ++i)
        QVERIFY(!targets.isChecked(i));

    // Button18 removes only ticked rows, so with the ticks cleared all 3 targets stay.
    clickControl(button(QStringLiteral("Button18"))); // nothing ticked, nothing removed
    QCOMPARE(targets.count(), 3);

    clickControl(ipAll);
    QVERIFY(list->isEnabled());
    for (int i = 0; i < 3; ++i)
        QVERIFY(!targets.isChecked(i));
}

// Serial mode sends COMFORM only down the serial line. Six bytes appear on the master side, the
// transmit log records the send followed by a "\n" line, and no datagram reaches the UDP receiver.
void tst_TForm1::serialConnectAndComForm()
{
    PtyPair pty;
    QVERIFY(pty.isValid());
    SerialSettings settings;
    settings.portName = pty.slavePath();
    bench->session().serial().setSettings(settings);

    clickControl(button(QStringLiteral("Button2")));
    QVERIFY2(bench->messages.errors.isEmpty(), qPrintable(bench->messages.errors.join(u'\n')));
    QVERIFY(bench->session().serial().isOpen());
    // An open serial link shows "DISCONT", while an open UDP link shows "DICONNECT".
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("DISCONT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::lime());

    clickControl(button(QStringLiteral("Button7")));
    QCOMPARE(hexOf(pty.readMaster(6)), QStringLiteral("01 00 01 2C 04 04"));
    QCOMPARE(bench->session().txLog().lines(),
             (QStringList{QStringLiteral("COMFORM : 01 00 01 2C 04 04"), QStringLiteral("\n")}));
    QVERIFY(bench->receiver().drain(50).isEmpty());

    clickControl(button(QStringLiteral("Button2")));
    QVERIFY(!bench->session().serial().isOpen());
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("CONNECT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::grey());
}

void tst_TForm1::serialOpenFailure_data()
{
    QTest::addColumn<QString>("portName");
    QTest::addColumn<QString>("error");
    // A missing device is reported as its path followed by a colon and the system's reason, so
    // only that prefix is compared.
    QTest::newRow("no such port") << "/dev/kseries-no-such-port"
                                  << "/dev/kseries-no-such-port: ";
    QTest::newRow("no port chosen") << ""
                                    << "No serial port is chosen: choose one under \"SETUP\"";
    // A name of blanks only counts as no port chosen, just like an empty name.
    QTest::newRow("blanks only") << "  "
                                 << "No serial port is chosen: choose one under \"SETUP\"";
}

void tst_TForm1::serialOpenFailure()
{
    QFETCH(QString, portName);
    QFETCH(QString, error);
    SerialSettings settings;
    settings.portName = portName;
    bench->session().serial().setSettings(settings);
    clickControl(button(QStringLiteral("Button2")));
    QCOMPARE(bench->messages.errors.size(), 1);
    QVERIFY2(bench->messages.errors.first().startsWith(error),
             qPrintable(bench->messages.errors.first()));
    QVERIFY(!bench->session().serial().isOpen());
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("CONNECT"));
    // A failed open leaves the lamp at its starting grayText, not the grey of a closed link.
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::grayText());
}

void tst_TForm1::openWithFormatNotTakenFails()
{
    // QSerialPort opens a pseudo-terminal with 7 data bits and says nothing; it runs 8.
    PtyPair pty;
    SerialSettings settings;
    settings.portName = pty.slavePath();
    settings.dataBits = QSerialPort::Data7;
    bench->session().serial().setSettings(settings);
    clickControl(button(QStringLiteral("Button2")));
    // The open is refused with the port path and the data bits, and the link stays closed.
    QCOMPARE(bench->messages.errors,
             QStringList{pty.slavePath() + QStringLiteral(": the port does not take 7 data bits")});
    QVERIFY(!bench->session().serial().isOpen());
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("CONNECT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::grayText());
}

void tst_TForm1::serialPortLostWhileOpen_data()
{
    QTest::addColumn<bool>("sendAfter");
    QTest::newRow("noticed by a send") << true;
    QTest::newRow("noticed while idle") << false;
}

void tst_TForm1::serialPortLostWhileOpen()
{
    QFETCH(bool, sendAfter);
    // Held in a unique_ptr so that the pseudo-terminal can be destroyed while the port is still
    // open.
    auto pty = std::make_unique<PtyPair>();
    SerialSettings settings;
    settings.portName = pty->slavePath();
    bench->session().serial().setSettings(settings);
    clickControl(button(QStringLiteral("Button2")));
    QVERIFY(bench->session().serial().isOpen());

    pty.reset(); // the adapter is pulled
    // The loss is noticed either by a write (COMFORM) or with no traffic at all. Both rows must
    // end in the same single report.
    if (sendAfter)
        clickControl(button(QStringLiteral("Button7")));
    QTRY_VERIFY(!bench->session().serial().isOpen());
    QTest::qWait(100); // late notifications of the dead port must not report it again
    // Exactly one error, even after the extra wait for late notifications.
    QCOMPARE(bench->messages.errors.size(), 1);
    QCOMPARE(bench->messages.errors[0],
             settings.portName +
                 QStringLiteral(": the serial port is no longer available and has been closed"));
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("CONNECT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::grey());
    // The send made after the loss is not logged as sent.
    QVERIFY(bench->session().txLog().lines().isEmpty());

    // The program carries on and the port can be opened again.
    PtyPair again;
    // The same settings object with only the port changed, so the reopen uses the default line
    // settings again.
    settings.portName = again.slavePath();
    bench->session().serial().setSettings(settings);
    clickControl(button(QStringLiteral("Button2")));
    QVERIFY(bench->session().serial().isOpen());
    clickControl(button(QStringLiteral("Button7")));
    QCOMPARE(hexOf(again.readMaster(6)), QStringLiteral("01 00 01 2C 04 04"));
}

// COMFORM with neither link open does nothing: no message, no error, no log line and no datagram.
void tst_TForm1::comFormWithNoLinkUp()
{
    clickControl(button(QStringLiteral("Button7")));
    QVERIFY(bench->messages.messages.isEmpty());
    QVERIFY(bench->messages.errors.isEmpty());
    QVERIFY(bench->session().txLog().lines().isEmpty());
    QVERIFY(bench->receiver().drain(50).isEmpty());
}

// MONITOR and IP_SETUP open as non-modal windows. After a close, the same window object is shown
// again. The Ethenet_Setup window exists but stays hidden throughout.
void tst_TForm1::secondaryWindows()
{
    const QList<QPair<QString, QWidget *>> windows = {
        {QStringLiteral("Button5"), form->monitorWindow()},
        {QStringLiteral("Button15"), form->ipSetupWindow()},
    };
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    QVERIFY(!form->ethernetSetupWindow()->isVisible());
    QCOMPARE(form->ethernetSetupWindow()->windowTitle(), QStringLiteral("Ethenet_Setup"));
    for (const auto &[name, window] : windows) {
        QVERIFY(!window->isVisible());
        clickControl(button(name));
        QVERIFY(window->isVisible());
        QVERIFY(!window->isModal());
        window->close();
        QVERIFY(!window->isVisible());
        clickControl(button(name)); // shown again, the same window
        QVERIFY(window->isVisible());
    }
    QCOMPARE(form->monitorWindow()->windowTitle(), QStringLiteral("MONITOR"));
    QCOMPARE(form->ipSetupWindow()->windowTitle(), QStringLiteral("IP_Setup"));
    // Closing the main window also hides MONITOR.
    form->close();
    QVERIFY(!form->monitorWindow()->isVisible());
}

namespace {

// Tells whether a top-level window with this object name exists yet. This is how the tests show
// that a window has not been built.
bool windowBuilt(const QString &name)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(),
                       [&name](const QWidget *window) { return window->objectName() == name; });
}

} // namespace

// MONITOR is built when first shown, and then shows all that the session logged before.
void tst_TForm1::monitorBuiltLateShowsTheLogs()
{
    // Two COMFORM sends (twice the 6 bytes, so 12 on the master side) and one received line are
    // logged before any monitor window exists.
    PtyPair pty;
    QVERIFY(pty.isValid());
    bench->connectSerial(pty);
    clickControl(button(QStringLiteral("Button7")));
    clickControl(button(QStringLiteral("Button7")));
    QCOMPARE(hexOf(pty.readMaster(12)), QStringLiteral("01 00 01 2C 04 04 01 00 01 2C 04 04"));
    // Writing "AB\r\n" to the master side arrives as received data. The text log holds "AB"
    // without the line end.
    pty.writeMaster(QByteArray("AB\r\n"));
    QTRY_COMPARE(bench->session().rxTextLog().lines(), QStringList{"AB"});
    for (const char *name : {"Form2", "Form3", "Form4"})
        QVERIFY2(!windowBuilt(QLatin1String(name)), name);

    clickControl(button(QStringLiteral("Button5")));
    TForm2 *monitor = form->monitorWindow();
    QVERIFY(QTest::qWaitForWindowExposed(monitor));
    // Built from the protocol functions rather than a literal, so the expected row matches
    // whatever comForm encodes.
    const QString sent = QStringLiteral("COMFORM : ") + protocol::hexRendering(protocol::comForm());
    const auto rows = [monitor](const char *name) {
        return control<LogView>(monitor, QLatin1String(name))->visibleRows();
    };
    // Each send shows as its line plus an empty row, from the "\n" entry the transmit log adds.
    QTRY_COMPARE(rows("Memo1"), (QStringList{sent, QString(), sent, QString()}));
    // Memo2 shows the received bytes in hex, padded with spaces, and Memo4 shows them as text.
    QCOMPARE(rows("Memo2"), QStringList{" 41 42 0D 0A "});
    QCOMPARE(rows("Memo4"), QStringList{"AB"});

    // And it follows them from then on.
    clickControl(button(QStringLiteral("Button7")));
    QTRY_COMPARE(rows("Memo1"), (QStringList{sent, QString(), sent, QString(), sent, QString()}));
}

void tst_TForm1::monitorBuiltLateShowsTheStore_data()
{
    // Whether a page radio button is clicked before the monitor window is first built.
    QTest::addColumn<bool>("switched");
    QTest::newRow("no page switch yet: no text") << false;
    QTest::newRow("after a page switch: the store") << true;
}

// The DATA box of a MONITOR built after a page switch holds the store as that switch left it.
void tst_TForm1::monitorBuiltLateShowsTheStore()
{
    QFETCH(bool, switched);
    // Written straight to the store file. The DATA box shows it only once a page switch has read
    // it.
    const QByteArray stored = "[PAGE1]\nCH1=123\n[PAGE2]\nCH1=042\n";
    QFile store(bench->session().pageStoreFile());
    QVERIFY(store.open(QIODevice::WriteOnly));
    QCOMPARE(store.write(stored), stored.size());
    store.close();
    if (switched) {
        // RadioButton14 selects PAGE2 and makes the store current.
        clickControl(bench->find<QRadioButton>(QStringLiteral("RadioButton14"))); // Page2
        QCOMPARE(bench->session().pageStore().currentPage(), QStringLiteral("PAGE2"));
    }
    // Still unbuilt here: the call to monitorWindow() that follows is what builds it, after the
    // switch.
    QVERIFY(!windowBuilt(QStringLiteral("Form2")));
    QCOMPARE(control<FileView>(form->monitorWindow(), QStringLiteral("Memo3"))->text(),
             switched ? QString::fromLatin1(stored) : QString());
}

// The dialog gives back the settings it was given, and it reports each edit in its settings().
void tst_TForm1::serialSetupDialog()
{
    SerialSettings settings;
    settings.portName = QStringLiteral("/dev/ttyUSB7");
    settings.baudRate = 115200;
    settings.parity = QSerialPort::EvenParity;
    SerialSetupDialog dialog(settings);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Setup"));
    QCOMPARE(dialog.settings(), settings); // a typed path the machine lacks is kept

    auto *port = control<QComboBox>(&dialog, QStringLiteral("Port"));
    port->setEditText(QStringLiteral("/dev/pts/99"));
    // Index 2 of the stop-bits box is two stop bits, as the following check shows.
    control<QComboBox>(&dialog, QStringLiteral("Stop bits"))->setCurrentIndex(2);
    const SerialSettings edited = dialog.settings();
    QCOMPARE(edited.portName, QStringLiteral("/dev/pts/99"));
    QCOMPARE(edited.stopBits, QSerialPort::TwoStop);
    QCOMPARE(edited.baudRate, 115200);
    // Emptying the baud-rate text keeps the last valid rate, 115200, rather than taking a blank.
    control<QComboBox>(&dialog, QStringLiteral("Baud rate"))->setEditText(QString());
    QCOMPARE(dialog.settings().baudRate, 115200);
    // Default settings go through the dialog unchanged.
    QCOMPARE(SerialSetupDialog(SerialSettings{}).settings(), SerialSettings{});
}

namespace {
// The output speed from the pseudo-terminal's current termios, to be compared with the B
// constants.
speed_t lineSpeed(const PtyPair &pty)
{
    const termios line = pty.lineSettings();
    return cfgetospeed(&line);
}
} // namespace

void tst_TForm1::openSerialOn(const PtyPair &pty)
{
    QVERIFY(pty.isValid());
    bench->connectSerial(pty);
}

// The zero-delay timer is queued before the SETUP click, so it fires inside the dialog's own modal
// loop. Editable boxes take the text as typed; the others select it with findText. qFatal is used
// when a choice does not stick, because a failed check inside the lambda would only return from
// the lambda. The answered flag shows afterwards whether the dialog was ever reached.
void tst_TForm1::setupWith(const QList<QPair<QString, QString>> &choices)
{
    // The dialog runs its own modal loop: answer it from inside, through its window.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    bool answered = false;
    QTimer::singleShot(0, form, [&] {
        auto *dialog = qobject_cast<SerialSetupDialog *>(QApplication::activeModalWidget());
        if (!dialog || !QTest::qWaitForWindowExposed(dialog))
            return;
        for (const auto &[name, text] : choices) {
            auto *box = control<QComboBox>(dialog, name);
            if (box->isEditable())
                box->setEditText(text);
            else
                box->setCurrentIndex(box->findText(text));
            if (box->currentText() != text)
                qFatal("cannot choose %s in %s", qPrintable(text), qPrintable(name));
        }
        answered = true;
        clickThroughWindow(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok));
    });
    // Pressed through the window, so the dialog opens by the same path as a real click.
    clickThroughWindow(button(QStringLiteral("Button1")));
    QVERIFY2(answered, "the Setup dialog did not open");
}

// Settings confirmed in SETUP apply to the open port at once: the line goes from 19200 to 115200
// with two stop bits, and serialSetupConfirmed carries exactly the settings now in use.
void tst_TForm1::setupAppliesToOpenPort()
{
    PtyPair first;
    openSerialOn(first);
    QCOMPARE(lineSpeed(first), speed_t(B19200));

    // What the user confirms is handed on to be remembered.
    QSignalSpy confirmed(form, &TForm1::serialSetupConfirmed);
    setupWith({{QStringLiteral("Baud rate"), QStringLiteral("115200")},
               {QStringLiteral("Stop bits"), QStringLiteral("2")}});
    QVERIFY2(bench->messages.errors.isEmpty(), qPrintable(bench->messages.errors.join(u'\n')));
    QCOMPARE(confirmed.count(), 1);
    QCOMPARE(confirmed.at(0).at(0).value<SerialSettings>(), bench->session().serial().settings());
    QCOMPARE(lineSpeed(first), speed_t(B115200));
    QVERIFY(first.lineSettings().c_cflag & CSTOPB);
    QCOMPARE(bench->session().serial().settings().baudRate, 115200);
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("DISCONT"));

    // Another port chosen while connected: the link moves to it, with the settings shown.
    PtyPair second;
    // Choosing another port while connected moves the link there at 9600. COMFORM reaches only the
    // second pseudo-terminal, and nothing arrives on the first within 50 ms.
    setupWith({{QStringLiteral("Port"), second.slavePath()},
               {QStringLiteral("Baud rate"), QStringLiteral("9600")}});
    QVERIFY2(bench->messages.errors.isEmpty(), qPrintable(bench->messages.errors.join(u'\n')));
    QVERIFY(bench->session().serial().isOpen());
    QCOMPARE(lineSpeed(second), speed_t(B9600));
    clickControl(button(QStringLiteral("Button7")));
    QCOMPARE(hexOf(second.readMaster(6)), QStringLiteral("01 00 01 2C 04 04"));
    QVERIFY(first.drainMaster(50).isEmpty());
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("DISCONT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::lime());
    bench->session().serial().close();
}

void tst_TForm1::setupRefusedLeavesPortAsItWas_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("choice");
    QTest::addColumn<QString>("error");

    // A pseudo-terminal runs 8 data bits and no parity whatever it is told.
    QTest::newRow("7 data bits, not taken by the line") << true << "Data bits"
                                                        << "7"
                                                        << "the port does not take 7 data bits";
    QTest::newRow("even parity, not taken by the line") << true << "Parity"
                                                        << "Even"
                                                        << "the port does not take even parity";
    // 1.5 stop bits are refused whether or not a port is open, with the same message.
    QTest::newRow("1.5 stop bits while connected")
        << true << "Stop bits"
        << "1.5"
        << "1.5 stop bits are not supported by this system's serial ports";
    QTest::newRow("1.5 stop bits while closed")
        << false << "Stop bits"
        << "1.5"
        << "1.5 stop bits are not supported by this system's serial ports";
    // A missing device while connected: the error is its path, a colon and the system's reason.
    QTest::newRow("a port that is not there") << true << "Port"
                                              << "/dev/kseries-no-such-port"
                                              << "/dev/kseries-no-such-port: ";
}

void tst_TForm1::setupRefusedLeavesPortAsItWas()
{
    QFETCH(bool, connected);
    QFETCH(QString, box);
    QFETCH(QString, choice);
    QFETCH(QString, error);
    PtyPair pty;
    SerialSettings before;
    before.portName = pty.slavePath();
    bench->session().serial().setSettings(before);
    if (connected)
        openSerialOn(pty);

    // The baud rate comes first in the dialog: it must be undone as well.
    QSignalSpy confirmed(form, &TForm1::serialSetupConfirmed);
    // The baud-rate change comes before the refused one, so undoing the refusal must restore 19200
    // too.
    setupWith({{QStringLiteral("Baud rate"), QStringLiteral("115200")}, {box, choice}});
    QCOMPARE(bench->messages.errors.size(), 1);
    QCOMPARE(confirmed.count(), 0); // nothing refused is remembered
    QVERIFY2(bench->messages.errors[0].contains(error), qPrintable(bench->messages.errors[0]));
    // The settings and the open or closed state are exactly as before, and nothing is signalled to
    // be remembered.
    QCOMPARE(bench->session().serial().settings(), before);
    QCOMPARE(bench->session().serial().isOpen(), connected);
    if (!connected)
        return;
    // The line itself is left as it was: 19200, 8 data bits, one stop bit, no parity. It still
    // carries COMFORM.
    const termios line = pty.lineSettings();
    QCOMPARE(lineSpeed(pty), speed_t(B19200));
    QCOMPARE(line.c_cflag & CSIZE, tcflag_t(CS8));
    QVERIFY(!(line.c_cflag & (CSTOPB | PARENB)));
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("DISCONT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::lime());
    clickControl(button(QStringLiteral("Button7")));
    QCOMPARE(hexOf(pty.readMaster(6)), QStringLiteral("01 00 01 2C 04 04"));
    bench->session().serial().close();
}

void tst_TForm1::setupRefusalInARealBox()
{
    // The refusal in a real modal box: the main window takes no input while it is open.
    PtyPair pty;
    openSerialOn(pty);
    // The refusal shows in a real modal box. While it is open, whileOpen tries to press DISCONT
    // behind it.
    bench->messages.modal = true;
    bool connectReached = true;
    bench->messages.whileOpen = [&](QMessageBox *) {
        clickThroughWindow(button(QStringLiteral("Button2"))); // DISCONT, behind the box
        // The flag stays false only if the port is still open after the click, that is, if the
        // click was blocked.
        connectReached = !bench->session().serial().isOpen();
    };
    // 6 data bits are refused, and the port keeps Data8.
    setupWith({{QStringLiteral("Data bits"), QStringLiteral("6")}});
    QCOMPARE(bench->messages.boxSizes.size(), 1);
    QCOMPARE(bench->messages.errors.size(), 1);
    QVERIFY(!connectReached);
    QVERIFY(bench->session().serial().isOpen());
    QCOMPARE(bench->session().serial().settings().dataBits, QSerialPort::Data8);
    bench->session().serial().close();
}

void tst_TForm1::portSetupOutOfRangeNamesBoundPort_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("0") << "0";
    // 65536 is 0x10000: only its low 16 bits survive, which leaves 0 just as typing "0" does.
    QTest::newRow("65536, low 16 bits 0") << "65536";
}

void tst_TForm1::portSetupOutOfRangeNamesBoundPort()
{
    QFETCH(QString, typed);
    bench->type(QStringLiteral("Edit2"), typed);
    bench->click(QStringLiteral("Button17"));
    // The stored port is 0 in both rows, which lets the system choose the port at the next bind.
    QCOMPARE(bench->session().udpLocalPort(), quint16(0));
    bench->click(QStringLiteral("Panel2"));
    // A real box, input through the window: the mode panel behind it takes no click.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    bench->messages.modal = true;
    // Tries to click the mode panel while the box is open. The panel still reading "Ethenet"
    // afterwards shows the click was blocked.
    bench->messages.whileOpen = [this](QMessageBox *) {
        clickThroughWindow(panel(QStringLiteral("Panel2")));
    };
    clickThroughWindow(button(QStringLiteral("Button2")));
    QVERIFY(bench->session().udp().isActive());
    QCOMPARE(panel(QStringLiteral("Panel2"))->text(), QStringLiteral("Ethenet"));
    const quint16 bound = bench->session().udp().boundPort();
    QVERIFY(bound != 0);
    // The message quotes the text as typed and names the port actually bound.
    QCOMPARE(bench->messages.messages,
             QStringList{QStringLiteral("Server_PORT %1 is not a port number from 1 to 65535; "
                                        "the UDP socket listens on port %2.")
                             .arg(typed)
                             .arg(bound)});
    QCOMPARE(bench->messages.boxSizes.size(), 1);

    // A port the user typed, bound as typed: nothing to say.
    bench->click(QStringLiteral("Button2"));
    bench->type(QStringLiteral("Edit2"), QString::number(bound));
    bench->click(QStringLiteral("Button17"));
    bench->messages.clear();
    bench->click(QStringLiteral("Button2"));
    QCOMPARE(bench->session().udp().boundPort(), bound);
    QVERIFY(bench->messages.messages.isEmpty());
}

void tst_TForm1::longEntriesCutInMessages_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("button");
    QTest::newRow("target entry, sent by COMFORM") << "Edit1"
                                                   << "Button6";
    QTest::newRow("Server_PORT") << "Edit2"
                                 << "Button17";
}

void tst_TForm1::longEntriesCutInMessages()
{
    QFETCH(QString, edit);
    QFETCH(QString, button);
    // 4 + 10240 + 2 = 10246 characters, far longer than a message box line.
    const QString entry = QStringLiteral("1.2.") + QString(10240, u'3') + QStringLiteral(".4");
    auto *box = bench->find<QLineEdit>(edit);
    // Set directly, as a paste would be, so nothing limits the text length on the way in.
    box->setText(entry); // as pasted
    QCOMPARE(box->text(), entry);
    bench->connectUdp();
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form));
    bench->messages.modal = true;
    clickThroughWindow(bench->find<QPushButton>(button));
    // The target entry is sent to by COMFORM, so Button7 is pressed as well. One error in all is
    // expected either way.
    if (edit == QLatin1String("Edit1"))
        clickThroughWindow(bench->find<QPushButton>(QStringLiteral("Button7")));

    QCOMPARE(bench->messages.errors.size(), 1);
    const QString error = bench->messages.errors[0];
    // The error keeps the entry's start ("1.2." followed by 23 threes) and its end (10 threes and
    // ".4") but stays under 150 characters. The box stays under 600 pixels wide.
    QVERIFY2(error.size() < 150, qPrintable(error.left(200)));
    QVERIFY(error.contains(QStringLiteral("1.2.333") + QString(20, u'3')));
    QVERIFY(error.contains(QString(10, u'3') + QStringLiteral(".4")));
    QCOMPARE(bench->messages.boxSizes.size(), 1);
    QVERIFY2(bench->messages.boxSizes[0].width() < 600,
             qPrintable(QString::number(bench->messages.boxSizes[0].width())));
}

void tst_TForm1::tabStaysInSight()
{
    // Tab all the way round: every control it reaches is in the window's visible area, but
    // for those placed beyond it on purpose (the broadcast button and the test controls).
    const QStringList beyond = {"Button19", "Button23", "Memo38",      "Memo41",   "Button26",
                                "Memo40",   "Button25", "Memo39",      "Button24", "Button27",
                                "Memo44",   "Memo42",   "ScrollBar37", "Memo43",   "Button29",
                                "Button28", "Button30"};
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    panel(QStringLiteral("Panel2"))->setFocus();
    QWidget *first = QApplication::focusWidget();
    QCOMPARE(first, panel(QStringLiteral("Panel2")));
    QStringList reached;
    // At most 200 presses, so a chain that never returns to Panel2 ends the loop instead of
    // spinning.
    for (int i = 0; i < 200; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus);
        // The focused control's rectangle in form coordinates must overlap the form's own
        // rectangle.
        const QRect area(focus->mapTo(form, QPoint(0, 0)), focus->size());
        QVERIFY2(form->rect().intersects(area) || beyond.contains(focus->objectName()),
                 qPrintable(focus->objectName()));
        reached << focus->objectName();
        if (focus == first)
            break;
    }
    // The loop stopped by coming back to Panel2. Button1 is in the chain, while Button3 is never
    // reached.
    QCOMPARE(reached.last(), QStringLiteral("Panel2")); // round the whole chain
    QVERIFY(reached.contains(QStringLiteral("Button1")));
    QVERIFY(!reached.contains(QStringLiteral("Button3")));
}

// To a screen reader the mode panel is a focusable button named by its caption, and its press
// action toggles the mode just as a click does.
void tst_TForm1::modePanelIsAButton()
{
    auto *mode = panel(QStringLiteral("Panel2"));
    QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(mode);
    QVERIFY(readOut);
    QCOMPARE(readOut->role(), QAccessible::Button);
    QCOMPARE(readOut->text(QAccessible::Name), QStringLiteral("RS232"));
    QVERIFY(readOut->state().focusable);
    QAccessibleActionInterface *actions = readOut->actionInterface();
    QVERIFY(actions);
    QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

    actions->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(mode->text(), QStringLiteral("Ethenet"));
    QCOMPARE(readOut->text(QAccessible::Name), QStringLiteral("Ethenet"));
    QVERIFY(!button(QStringLiteral("Button1"))->isEnabled());

    // From the keyboard: Space, Return and the keypad's Enter each press it.
    form->show();
    form->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form));
    // A grab before the panel has focus. A later grab must differ, so the focus is drawn visibly.
    const QImage unfocused = mode->grab().toImage();
    button(QStringLiteral("Button15"))->setFocus();
    // Tabs from Button15 to the panel. Reaching Button15 again means the panel is not in the
    // chain, and the check fails instead of looping forever.
    while (QApplication::focusWidget() != mode) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != button(QStringLiteral("Button15")));
    }
    QVERIFY2(mode->grab().toImage() != unfocused, "the focus does not show on the mode panel");
    // After the press action the mode is Ethenet, so Space, Return and Enter each flip it in turn:
    // RS232, Ethenet, RS232.
    const QStringList expected = {QStringLiteral("RS232"), QStringLiteral("Ethenet"),
                                  QStringLiteral("RS232")};
    const Qt::Key keys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter};
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(mode, keys[i]);
        QCOMPARE(mode->text(), expected[i]);
        QCOMPARE(readOut->text(QAccessible::Name), expected[i]);
    }
    QVERIFY(bench->messages.errors.isEmpty());
}

// The lamp reads out as "Connection lamp". Its description is "on" while UDP or serial is
// connected and "off" otherwise.
void tst_TForm1::connectionLampTellsItsState()
{
    auto *lamp = panel(QStringLiteral("Panel4"));
    QAccessibleInterface *readOut = QAccessible::queryAccessibleInterface(lamp);
    QVERIFY(readOut);
    QCOMPARE(readOut->text(QAccessible::Name), QStringLiteral("Connection lamp"));
    QCOMPARE(readOut->text(QAccessible::Description), QStringLiteral("off"));
    bench->connectUdp();
    QCOMPARE(readOut->text(QAccessible::Description), QStringLiteral("on"));
    bench->click(QStringLiteral("Button2"));
    QCOMPARE(readOut->text(QAccessible::Description), QStringLiteral("off"));
    // Back to RS232 mode, so that the serial link can be opened.
    bench->click(QStringLiteral("Panel2"));
    PtyPair pty;
    openSerialOn(pty);
    QCOMPARE(readOut->text(QAccessible::Description), QStringLiteral("on"));
    bench->session().serial().close();
    QCOMPARE(readOut->text(QAccessible::Description), QStringLiteral("off"));
}

QTEST_MAIN(tst_TForm1)
#include "tst_tform1.moc"
