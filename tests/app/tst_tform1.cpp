#include "colorpanel.h"
#include "colors.h"
#include "mainwindowbench.h"
#include "serialsetupdialog.h"
#include "tform1.h"
#include "tform2.h"
#include "tform3.h"
#include "tform4.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QUdpSocket>

// The main window driven by object name, as a user would.
class tst_TForm1 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void startState();
    void modeSwitchedTwice();
    void udpConnectAndDisconnect();
    void udpActivationFailure();
    void portSetupAppliesAtNextActivation();
    void portSetupWithBadText();
    void targetListEditing();
    void ipAllClearsTicks();
    void serialConnectAndComForm();
    void serialOpenFailure();
    void serialPortLostWhileOpen_data();
    void serialPortLostWhileOpen();
    void comFormWithNoLinkUp();
    void secondaryWindows();
    void serialSetupDialog();

private:
    QPushButton *button(const QString &name) { return bench->find<QPushButton>(name); }
    ColorPanel *panel(const QString &name) { return bench->find<ColorPanel>(name); }
    void addTarget(const QString &text) { bench->addTarget(text); }
    void switchToEthernetAndConnect() { bench->connectUdp(); }

    std::unique_ptr<MainWindowBench> bench;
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
    QCOMPARE(tabs->currentIndex(), 2);
    QCOMPARE(bench->find<QLineEdit>(QStringLiteral("Edit1"))->text(),
             QStringLiteral("192.168.0.230"));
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

void tst_TForm1::modeSwitchedTwice()
{
    auto *mode = panel(QStringLiteral("Panel2"));
    addTarget(QStringLiteral("127.0.0.1"));
    clickControl(mode);
    QCOMPARE(mode->text(), QStringLiteral("Ethenet"));
    QVERIFY(!button(QStringLiteral("Button1"))->isEnabled());
    QCOMPARE(bench->session().targets().count(), 0);
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("CONNECT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::grey());

    clickControl(button(QStringLiteral("Button2")));
    QVERIFY(bench->session().udp().isActive());
    addTarget(QStringLiteral("127.0.0.1"));
    clickControl(mode);
    QCOMPARE(mode->text(), QStringLiteral("RS232"));
    QVERIFY(!bench->session().udp().isActive());
    QVERIFY(button(QStringLiteral("Button1"))->isEnabled());
    QCOMPARE(bench->session().targets().count(), 0);
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("CONNECT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::grey());
    QVERIFY(bench->messages.errors.isEmpty());
}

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
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress::AnyIPv4, 0));
    typeInto(bench->find<QLineEdit>(QStringLiteral("Edit2")),
             QString::number(squatter.localPort()));
    clickControl(button(QStringLiteral("Button17")));
    clickControl(panel(QStringLiteral("Panel2")));
    clickControl(button(QStringLiteral("Button2")));
    QCOMPARE(bench->messages.errors.size(), 1);
    QVERIFY(bench->messages.errors.first().contains(QString::number(squatter.localPort())));
    QVERIFY(!bench->session().udp().isActive());
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("CONNECT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::grey());
}

void tst_TForm1::portSetupAppliesAtNextActivation()
{
    QUdpSocket probe; // find a port that is free now
    QVERIFY(probe.bind(QHostAddress::AnyIPv4, 0));
    const quint16 port = probe.localPort();
    probe.close();

    switchToEthernetAndConnect();
    const quint16 first = bench->session().udp().boundPort();
    typeInto(bench->find<QLineEdit>(QStringLiteral("Edit2")), QString::number(port));
    clickControl(button(QStringLiteral("Button17")));
    QCOMPARE(bench->session().udp().boundPort(), first); // an active socket keeps its port
    QCOMPARE(bench->session().state.UdpLocalPort, port);

    clickControl(button(QStringLiteral("Button2")));
    clickControl(button(QStringLiteral("Button2")));
    QCOMPARE(bench->session().udp().boundPort(), port);
    QCOMPARE(bench->session().udp().destinationPort(), bench->receiver().port()); // never changes
}

void tst_TForm1::portSetupWithBadText()
{
    const quint16 before = bench->session().state.UdpLocalPort;
    typeInto(bench->find<QLineEdit>(QStringLiteral("Edit2")), QStringLiteral("abc"));
    clickControl(button(QStringLiteral("Button17")));
    QCOMPARE(bench->messages.errors,
             QStringList{QStringLiteral("''abc'' is not a valid integer value")});
    QCOMPARE(bench->session().state.UdpLocalPort, before);
}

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

    for (int row : {0, 1, 2})
        targets.setData(targets.index(row), Qt::Checked, Qt::CheckStateRole);
    clickControl(button(QStringLiteral("Button18")));
    QCOMPARE(targets.count(), 1);
    QCOMPARE(targets.text(0), QString());
    QVERIFY(!targets.isChecked(0));
}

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

    clickControl(button(QStringLiteral("Button18"))); // nothing ticked, nothing removed
    QCOMPARE(targets.count(), 3);

    clickControl(ipAll);
    QVERIFY(list->isEnabled());
    for (int i = 0; i < 3; ++i)
        QVERIFY(!targets.isChecked(i));
}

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

void tst_TForm1::serialOpenFailure()
{
    SerialSettings settings;
    settings.portName = QStringLiteral("/dev/kseries-no-such-port");
    bench->session().serial().setSettings(settings);
    clickControl(button(QStringLiteral("Button2")));
    QCOMPARE(bench->messages.errors.size(), 1);
    QVERIFY(bench->messages.errors.first().startsWith(settings.portName));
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
    auto pty = std::make_unique<PtyPair>();
    SerialSettings settings;
    settings.portName = pty->slavePath();
    bench->session().serial().setSettings(settings);
    clickControl(button(QStringLiteral("Button2")));
    QVERIFY(bench->session().serial().isOpen());

    pty.reset(); // the adapter is pulled
    if (sendAfter)
        clickControl(button(QStringLiteral("Button7")));
    QTRY_VERIFY(!bench->session().serial().isOpen());
    QTest::qWait(100); // late notifications of the dead port must not report it again
    QCOMPARE(bench->messages.errors.size(), 1);
    QCOMPARE(bench->messages.errors[0],
             settings.portName +
                 QStringLiteral(": the serial port is no longer available and has been closed"));
    QCOMPARE(button(QStringLiteral("Button2"))->text(), QStringLiteral("CONNECT"));
    QCOMPARE(panel(QStringLiteral("Panel4"))->color(), Colors::grey());
    QVERIFY(bench->session().txLog().lines().isEmpty());

    // The program carries on and the port can be opened again.
    PtyPair again;
    settings.portName = again.slavePath();
    bench->session().serial().setSettings(settings);
    clickControl(button(QStringLiteral("Button2")));
    QVERIFY(bench->session().serial().isOpen());
    clickControl(button(QStringLiteral("Button7")));
    QCOMPARE(hexOf(again.readMaster(6)), QStringLiteral("01 00 01 2C 04 04"));
}

void tst_TForm1::comFormWithNoLinkUp()
{
    clickControl(button(QStringLiteral("Button7")));
    QVERIFY(bench->messages.messages.isEmpty());
    QVERIFY(bench->messages.errors.isEmpty());
    QVERIFY(bench->session().txLog().lines().isEmpty());
    QVERIFY(bench->receiver().drain(50).isEmpty());
}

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
    form->close();
    QVERIFY(!form->monitorWindow()->isVisible());
}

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
    control<QComboBox>(&dialog, QStringLiteral("Stop bits"))->setCurrentIndex(2);
    const SerialSettings edited = dialog.settings();
    QCOMPARE(edited.portName, QStringLiteral("/dev/pts/99"));
    QCOMPARE(edited.stopBits, QSerialPort::TwoStop);
    QCOMPARE(edited.baudRate, 115200);
    control<QComboBox>(&dialog, QStringLiteral("Baud rate"))->setEditText(QString());
    QCOMPARE(dialog.settings().baudRate, 115200);
    QCOMPARE(SerialSetupDialog(SerialSettings{}).settings(), SerialSettings{});
}

QTEST_MAIN(tst_TForm1)
#include "tst_tform1.moc"
