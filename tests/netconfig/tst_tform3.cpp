/*
 * Drives the Ethernet setup window of a real main window through its controls and checks what it
 * stores, what the IP_Check memo shows, the TCP listener that the "TCP listen" box starts and
 * stops, and the target list and Client_IP/Client_Port fields that incoming connections fill. Each
 * test gets its own MainWindowBench, built in init and destroyed in cleanup; the tests that need
 * real modal boxes build a second bench of their own. A test that listens first stores an address
 * and port with "ServerIP_Set" and then ticks the box, because ticking listens on what was stored.
 * Peers come from netrig: loopback sockets bound to their own 127.0.0.x address, so the address
 * the window lists differs from the one the listener is bound to. The memory test streams 100 MB
 * through one peer while a sampler thread records the peak resident memory.
 */
#include "colorpanel.h"
#include "conversion.h"
#include "mainwindowbench.h"
#include "modalmessages.h"
#include "netrig.h"
#include "targetlist.h"
#include "tcplistener.h"
#include "tform3.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

// The Ethenet_Setup window of a real main window, the TCP listener it switches, and the way
// into it from the main window.
class tst_TForm3 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A fresh bench for each test, so recorded messages, targets and the listener do not carry
    // over from the test before.
    void init();
    void cleanup();

    void firstShown_data();
    void firstShown();
    void serverSetAndCheck_data();
    void serverSetAndCheck();
    void portThatDoesNotConvert_data();
    void portThatDoesNotConvert();
    void controllersConnect_data();
    void controllersConnect();
    void eachAddressListedOnce_data();
    void eachAddressListedOnce();
    void portShownWhenTheSystemChooses_data();
    void portShownWhenTheSystemChooses();
    void listenerCannotStart_data();
    void listenerCannotStart();
    void boxFromEachControl_data();
    void boxFromEachControl();
    void closingTheProgramStopsTheListener();
    void wayInFromMainWindow();
    void peerStreamingWithoutEndCostsNoMemory();

private:
    // Dereferenced without a check: tests such as serverSetAndCheck reach its controls without
    // clicking "ButtonEthenetSetup", so they rely on the window existing from the start.
    TForm3 &window() { return *bench->form().ethernetSetupWindow(); }
    // Searches this window only, so names that the main window also uses (Edit1, Edit2, Button1)
    // resolve to this window's controls; bench->find searches the main window instead.
    template <typename Widget> Widget *find(const QString &name)
    {
        return control<Widget>(&window(), name);
    }
    QString text(const QString &box) { return find<QLineEdit>(box)->text(); }
    void click(const QString &name) { clickControl(find<QWidget>(name)); }
    // "ServerIP_Set" with these texts.
    void storeServer(const QString &address, const QString &port);
    QCheckBox *listenBox() { return find<QCheckBox>(QStringLiteral("CheckBox1")); }
    // A user's click lands on the box's indicator.
    void clickListenBox() { QTest::mouseClick(listenBox(), Qt::LeftButton, {}, QPoint(8, 10)); }

    std::unique_ptr<MainWindowBench> bench;
};

void tst_TForm3::init()
{
    bench = std::make_unique<MainWindowBench>();
}

void tst_TForm3::cleanup()
{
    bench.reset();
}

// Both boxes are filled before Button1 is pressed; when the port does not convert, the address is
// still stored and the old port is kept (see portThatDoesNotConvert).
void tst_TForm3::storeServer(const QString &address, const QString &port)
{
    typeInto(find<QLineEdit>(QStringLiteral("Edit1")), address);
    typeInto(find<QLineEdit>(QStringLiteral("Edit2")), port);
    click(QStringLiteral("Button1"));
}

void tst_TForm3::firstShown_data()
{
    // Each row names a control, its accessible name and the text or caption it shows when the
    // window first opens.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessibleName");
    QTest::addColumn<QString>("content"); // text or caption at start

    QTest::newRow("Label1") << "Label1"
                            << "Server_IP"
                            << "Server_IP";
    QTest::newRow("Edit1") << "Edit1"
                           << "Server_IP"
                           << "";
    QTest::newRow("Label2") << "Label2"
                            << "Server_Port"
                            << "Server_Port";
    QTest::newRow("Edit2") << "Edit2"
                           << "Server_Port"
                           << "3000";
    QTest::newRow("Label3") << "Label3"
                            << "Client_IP"
                            << "Client_IP";
    QTest::newRow("Edit3") << "Edit3"
                           << "Client_IP"
                           << "";
    QTest::newRow("Label4") << "Label4"
                            << "Client_Port"
                            << "Client_Port";
    QTest::newRow("Edit4") << "Edit4"
                           << "Client_Port"
                           << "0";
    QTest::newRow("Button1") << "Button1"
                             << "ServerIP_Set"
                             << "ServerIP_Set";
    QTest::newRow("Button2") << "Button2"
                             << "ServerIP_Check"
                             << "ServerIP_Check";
    QTest::newRow("Label5") << "Label5"
                            << "IP_Check"
                            << "IP_Check";
    QTest::newRow("Memo1") << "Memo1"
                           << "IP_Check"
                           << "";
    QTest::newRow("CheckBox1") << "CheckBox1"
                               << "TCP listen"
                               << "TCP listen";
}

// The window is opened from the main window; equal minimum and maximum sizes mean it is fixed at
// 377 by 150, and each control must lie entirely inside it.
void tst_TForm3::firstShown()
{
    QFETCH(QString, name);
    QFETCH(QString, accessibleName);
    QFETCH(QString, content);

    bench->click(QStringLiteral("ButtonEthenetSetup"));
    QVERIFY(window().isVisible());
    QCOMPARE(window().windowTitle(), QStringLiteral("Ethenet_Setup"));
    QCOMPARE(window().size(), QSize(377, 150));
    QCOMPARE(window().minimumSize(), window().maximumSize());

    auto *widget = find<QWidget>(name);
    QCOMPARE(widget->accessibleName(), accessibleName);
    QVERIFY(window().rect().contains(QRect(widget->mapTo(&window(), QPoint()), widget->size())));
    QString shown;
    // The cast chain reads the text each widget kind shows; a widget of any other kind leaves
    // shown empty, so its row passes only with empty content.
    if (auto *label = qobject_cast<QLabel *>(widget))
        shown = label->text();
    else if (auto *box = qobject_cast<QLineEdit *>(widget))
        shown = box->text();
    else if (auto *button = qobject_cast<QAbstractButton *>(widget))
        shown = button->text();
    else if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
        shown = memo->toPlainText();
    QCOMPARE(shown, content);
    QVERIFY(!listenBox()->isChecked());
    // A QPlainTextEdit holds at least one block, so a single block here means the memo starts with
    // one empty line, the line that later appears first in serverSetAndCheck.
    QCOMPARE(find<QPlainTextEdit>(QStringLiteral("Memo1"))->blockCount(), 1); // one empty line
}

void tst_TForm3::serverSetAndCheck_data()
{
    QTest::addColumn<QString>("address"); // \t and \1 stand for control characters
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("stored");

    QTest::newRow("blanks around the address") << "  10.0.0.5  "
                                               << "4000"
                                               << "10.0.0.5";
    // The row holds backslash escapes; they become real control characters before the text is set.
    QTest::newRow("control characters around it") << "\\t10.0.0.5\\1"
                                                  << "4000"
                                                  << "10.0.0.5";
    // The port -70000 is stored as it is: storing does no range check, and such a port only fails
    // once listening is tried.
    QTest::newRow("any text, any number") << "no address"
                                          << "-70000"
                                          << "no address";
}

void tst_TForm3::serverSetAndCheck()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, stored);
    address.replace(QStringLiteral("\\t"), QStringLiteral("\t"))
        .replace(QStringLiteral("\\1"), QString(QChar(1)));

    typeInto(find<QLineEdit>(QStringLiteral("Edit2")), port);
    find<QLineEdit>(QStringLiteral("Edit1"))->setText(address); // may hold control characters
    click(QStringLiteral("Button1"));
    QCOMPARE(window().serverAddress(), stored);
    QCOMPARE(window().serverPort(), port.toInt());
    QVERIFY(bench->messages.errors.isEmpty());

    auto *memo = find<QPlainTextEdit>(QStringLiteral("Memo1"));
    click(QStringLiteral("Button2"));
    QCOMPARE(memo->toPlainText().split(u'\n'), (QStringList{QString(), stored, port}));
    click(QStringLiteral("Button2")); // never cleared
    QCOMPARE(memo->toPlainText().split(u'\n'),
             (QStringList{QString(), stored, port, stored, port}));
}

void tst_TForm3::portThatDoesNotConvert_data()
{
    QTest::addColumn<QString>("port");
    QTest::newRow("letters") << "abc";
    QTest::newRow("empty") << "";
    QTest::newRow("blank before: the port is not stripped") << " 4000";
}

// The address is stored, the port keeps its old value.
void tst_TForm3::portThatDoesNotConvert()
{
    QFETCH(QString, port);
    storeServer(QStringLiteral("10.0.0.5"), port);
    // The message doubles the quotes around the rejected text, e.g. ''abc'' is not a valid integer
    // value.
    QCOMPARE(bench->messages.errors,
             QStringList{QStringLiteral("''%1'' is not a valid integer value").arg(port)});
    click(QStringLiteral("Button2"));
    // The port shown is still 3000, the value Server_Port starts with.
    QCOMPARE(find<QPlainTextEdit>(QStringLiteral("Memo1"))->toPlainText(),
             QStringLiteral("\n10.0.0.5\n3000"));
}

void tst_TForm3::controllersConnect_data()
{
    QTest::addColumn<QString>("serverIp");
    QTest::newRow("every local IPv4 address") << "";
    QTest::newRow("one address") << "127.0.0.1";
}

void tst_TForm3::controllersConnect()
{
    QFETCH(QString, serverIp);
    auto *ipAll = bench->find<QCheckBox>(QStringLiteral("CheckBox17"));
    ipAll->setEnabled(false);                   // to see the connect event enable it
    storeServer(serverIp, QStringLiteral("0")); // 0: a free port
    TcpListener &listener = bench->session().tcpListener();

    // Ticking starts the listener on the stored address and port; with port 0 serverPort reports
    // the one the system picked.
    clickListenBox();
    QVERIFY2(listener.isListening(), qPrintable(bench->messages.errors.join(u'\n')));
    QVERIFY(listenBox()->isChecked());
    const quint16 port = listener.serverPort();
    QVERIFY(port != 0);

    TargetList &targets = bench->session().targets();
    auto first = connectPeer(QStringLiteral("127.0.0.5"), port);
    QTRY_COMPARE(targets.count(), 1);
    QCOMPARE(targets.text(0), QStringLiteral("127.0.0.5"));
    // Connections add their address to the target list unticked.
    QVERIFY(!targets.isChecked(0));
    QCOMPARE(bench->session().lastTcpClient().address, QStringLiteral("127.0.0.5"));
    QCOMPARE(bench->session().lastTcpClient().port, first->localPort());
    QCOMPARE(text(QStringLiteral("Edit3")), QStringLiteral("127.0.0.5"));
    QCOMPARE(text(QStringLiteral("Edit4")), QString::number(first->localPort()));
    QVERIFY(ipAll->isEnabled());

    // The same controller again: shown, not listed twice.
    auto second = connectPeer(QStringLiteral("127.0.0.5"), port);
    QTRY_COMPARE(text(QStringLiteral("Edit4")), QString::number(second->localPort()));
    QCOMPARE(targets.count(), 1);

    // A closed connection leaves its entry.
    first->disconnectFromHost();
    QTRY_COMPARE(listener.connectionCount(), 1);
    QCOMPARE(targets.count(), 1);

    // Unticked: the listener stops and closes what is open; entries and last client stay.
    clickListenBox();
    QVERIFY(!listener.isListening());
    QVERIFY(!listenBox()->isChecked());
    QTRY_COMPARE(second->state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(targets.count(), 1);
    QCOMPARE(text(QStringLiteral("Edit3")), QStringLiteral("127.0.0.5"));
    // With the listener stopped the attempt is refused, so the socket is already unconnected when
    // connectPeer returns.
    auto late = connectPeer(QStringLiteral("127.0.0.5"), port);
    QCOMPARE(late->state(), QAbstractSocket::UnconnectedState);
    QVERIFY(bench->messages.errors.isEmpty());
}

void tst_TForm3::eachAddressListedOnce_data()
{
    QTest::addColumn<QString>("addedByHand"); // an entry typed in before, or empty
    QTest::addColumn<QStringList>("peers");   // where each connection comes from, in order
    QTest::addColumn<bool>("leaveFirst");     // each closes before the next one connects
    QTest::addColumn<QStringList>("listed");

    const QString a = QStringLiteral("127.0.0.2");
    const QString b = QStringLiteral("127.0.0.3");
    // Four connections from one address, each after the previous has closed: the address is listed
    // once.
    QTest::newRow("one controller reconnecting")
        << "" << QStringList{a, a, a, a} << true << QStringList{a};
    QTest::newRow("one controller, connections side by side")
        << "" << QStringList{a, a, a} << false << QStringList{a};
    QTest::newRow("two controllers taking turns")
        << "" << QStringList{a, b, a, b, a} << false << QStringList{a, b};
    QTest::newRow("address typed in before")
        << b << QStringList{b, a, b} << true << QStringList{b, a};
}

// Client_IP and Client_Port follow every connection; the list gains only addresses it lacks.
void tst_TForm3::eachAddressListedOnce()
{
    QFETCH(QString, addedByHand);
    QFETCH(QStringList, peers);
    QFETCH(bool, leaveFirst);
    QFETCH(QStringList, listed);

    TargetList &targets = bench->session().targets();
    if (!addedByHand.isEmpty()) {
        typeInto(bench->find<QLineEdit>(QStringLiteral("Edit1")), addedByHand);
        bench->click(QStringLiteral("Button6"));
        QCOMPARE(targets.count(), 1);
    }
    storeServer(QStringLiteral("127.0.0.1"), QStringLiteral("0"));
    clickListenBox();
    TcpListener &listener = bench->session().tcpListener();
    QVERIFY(listener.isListening());

    std::vector<std::unique_ptr<QTcpSocket>> open;
    for (const QString &from : peers) {
        // Waits until the listener has dropped the previous connection before the next one
        // connects, so these rows test reconnection rather than connections side by side.
        if (leaveFirst && !open.empty()) {
            open.back()->disconnectFromHost();
            QTRY_COMPARE(listener.connectionCount(), 0);
        }
        open.push_back(connectPeer(from, listener.serverPort()));
        const QString peerPort = QString::number(open.back()->localPort());
        // Each connection has its own local port, so Edit4 showing it proves this connection was
        // handled before the address fields are compared.
        QTRY_COMPARE(text(QStringLiteral("Edit4")), peerPort);
        QCOMPARE(text(QStringLiteral("Edit3")), from);
        QCOMPARE(bench->session().lastTcpClient().address, from);
    }
    QStringList shown;
    for (int row = 0; row < targets.count(); ++row)
        shown << targets.text(row);
    QCOMPARE(shown, listed);
    QVERIFY(bench->messages.errors.isEmpty());
}

void tst_TForm3::portShownWhenTheSystemChooses_data()
{
    QTest::addColumn<bool>("systemChooses"); // else a free port found beforehand
    QTest::newRow("port 0") << true;
    QTest::newRow("a port of its own") << false;
}

void tst_TForm3::portShownWhenTheSystemChooses()
{
    QFETCH(bool, systemChooses);
    quint16 asked = 0;
    if (!systemChooses) {
        // Gets a port the system picks; probe releases it at the end of this scope, before the
        // listener is asked to bind it.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        asked = probe.serverPort();
    }
    storeServer(QStringLiteral("127.0.0.1"), QString::number(asked));
    clickListenBox();
    TcpListener &listener = bench->session().tcpListener();
    QVERIFY2(listener.isListening(), qPrintable(bench->messages.errors.join(u'\n')));
    const quint16 bound = listener.serverPort();
    // Only port 0 brings an information message, naming the port actually bound, e.g. "... listens
    // on port 40123."
    if (systemChooses)
        QCOMPARE(bench->messages.messages,
                 QStringList{QStringLiteral("Server_Port 0 leaves the choice to the system; the "
                                            "TCP listener listens on port %1.")
                                 .arg(bound)});
    else
        QCOMPARE(bench->messages.messages, QStringList());
    QVERIFY(bound != 0);
    QVERIFY(systemChooses || bound == asked);

    // The port told is the one controllers reach.
    auto peer = connectPeer(QStringLiteral("127.0.0.5"), bound);
    // Compared without waiting: connectPeer returns once the connection attempt has completed.
    QCOMPARE(peer->state(), QAbstractSocket::ConnectedState);
    QTRY_COMPARE(listener.connectionCount(), 1);
    QVERIFY(bench->messages.errors.isEmpty());
}

void tst_TForm3::listenerCannotStart_data()
{
    QTest::addColumn<QString>("serverIp");
    QTest::addColumn<QString>("port"); // empty: the port a squatter holds

    QTest::newRow("port in use") << "127.0.0.1"
                                 << "";
    QTest::newRow("not an address of this machine") << "192.0.2.1"
                                                    << "0";
    QTest::newRow("not a dotted address") << "abc"
                                          << "3000";
    QTest::newRow("short form") << "127.1"
                                << "3000";
    QTest::newRow("port beyond 16 bits") << "127.0.0.1"
                                         << "70000";
    // Pasted: the message quotes its ends, not the whole box.
    QTest::newRow("very long text") << QString(30000, u'1') << "3000";
}

void tst_TForm3::listenerCannotStart()
{
    QFETCH(QString, serverIp);
    QFETCH(QString, port);
    // Declared for the whole test so that the port it holds stays taken until the listen box is
    // ticked.
    QTcpServer squatter;
    if (port.isEmpty()) {
        QVERIFY(squatter.listen(QHostAddress(serverIp), 0));
        port = QString::number(squatter.serverPort());
    }
    // Long text goes into the box in one insert instead of keystrokes, then the same store step
    // follows.
    if (serverIp.size() > 100) {
        // Typing it key by key would take minutes.
        auto *box = find<QLineEdit>(QStringLiteral("Edit1"));
        box->selectAll();
        box->insert(serverIp);
        QCOMPARE(box->text(), serverIp);
        typeInto(find<QLineEdit>(QStringLiteral("Edit2")), port);
        click(QStringLiteral("Button1"));
    } else {
        storeServer(serverIp, port);
    }

    clickListenBox();
    QCOMPARE(bench->messages.errors.size(), 1);
    const QString expected = QStringLiteral("Cannot listen for TCP on %1 port %2: ")
                                 .arg(entryForMessage(serverIp), port);
    QVERIFY2(bench->messages.errors[0].startsWith(expected),
             qPrintable(bench->messages.errors[0].left(200)));
    // Even the 30,000-character address must produce a message under 200 characters.
    QVERIFY(bench->messages.errors[0].size() < 200);
    // A failed start leaves the box unticked, so the next tick tries again with whatever is stored
    // by then.
    QVERIFY(!listenBox()->isChecked());
    QVERIFY(!bench->session().tcpListener().isListening());

    // Put right, the next tick listens.
    storeServer(QStringLiteral("127.0.0.1"), QStringLiteral("0"));
    clickListenBox();
    QVERIFY(listenBox()->isChecked());
    QVERIFY(bench->session().tcpListener().isListening());
}

void tst_TForm3::boxFromEachControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("boxStarts");
    QTest::newRow("ServerIP_Set, bad port") << "Button1"
                                            << "''abc'' is not a valid integer value";
    QTest::newRow("TCP listen, port in use") << "CheckBox1"
                                             << "Cannot listen for TCP on 127.0.0.1 port";
}

// A real modal box with its own event loop, opened by input delivered to the window.
void tst_TForm3::boxFromEachControl()
{
    QFETCH(QString, control);
    QFETCH(QString, boxStarts);

    ModalMessages boxes(400);
    // Errors go to boxes, whose shown list records the text of each box that opened.
    MainWindowBench modalBench({QStringLiteral("127.0.0.1")}, &boxes);
    modalBench.form().show();
    modalBench.click(QStringLiteral("ButtonEthenetSetup"));
    TForm3 &ethernetSetup = *modalBench.form().ethernetSetupWindow();
    QVERIFY(QTest::qWaitForWindowActive(&ethernetSetup));
    const auto box = [&ethernetSetup](const QString &name) {
        return ::control<QLineEdit>(&ethernetSetup, name);
    };
    auto *listen = ::control<QCheckBox>(&ethernetSetup, QStringLiteral("CheckBox1"));

    QTcpServer squatter;
    QVERIFY(squatter.listen(QHostAddress::LocalHost, 0));
    typeInto(box(QStringLiteral("Edit1")), QStringLiteral("127.0.0.1"));
    typeInto(box(QStringLiteral("Edit2")), QString::number(squatter.serverPort()));
    // Stores the squatter's port first, so the CheckBox1 row fails on a port in use; the Button1
    // row then types "abc" into Edit2, so its press fails on conversion instead.
    clickControl(::control<QPushButton>(&ethernetSetup, QStringLiteral("Button1")));
    if (control == QStringLiteral("Button1"))
        typeInto(box(QStringLiteral("Edit2")), QStringLiteral("abc"));
    // Storing a valid port opened no box, so the one box expected below comes from the pressed
    // control.
    QCOMPARE(boxes.shown.size(), 0);

    bool checkedDuringBox = true;
    // Fires while the box's own event loop runs, recording whether the listen box showed ticked
    // while the error box was up.
    QTimer::singleShot(150, [&] { checkedDuringBox = listen->isChecked(); });
    QWidget *pressed = ::control<QWidget>(&ethernetSetup, control);
    QTest::mouseClick(pressed, Qt::LeftButton, {},
                      pressed == listen ? QPoint(8, 10) : pressed->rect().center());
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY2(boxes.shown[0].startsWith(boxStarts), qPrintable(boxes.shown[0]));
    QVERIFY(!checkedDuringBox);
    QVERIFY(!listen->isChecked());
    QVERIFY(!modalBench.session().tcpListener().isListening());
    // No modal widget is left open once the click has returned.
    QVERIFY(!QApplication::activeModalWidget());
}

void tst_TForm3::closingTheProgramStopsTheListener()
{
    storeServer(QStringLiteral("127.0.0.1"), QStringLiteral("0"));
    clickListenBox();
    TcpListener &listener = bench->session().tcpListener();
    auto peer = connectPeer(QStringLiteral("127.0.0.5"), listener.serverPort());
    QTRY_COMPARE(listener.connectionCount(), 1);

    // Shown first so that closing acts on a visible main window, as a user's close would; the
    // listener must stop at once, checked without waiting.
    bench->form().show();
    bench->form().close();
    QVERIFY(!listener.isListening());
    QTRY_COMPARE(peer->state(), QAbstractSocket::UnconnectedState);
}

// A button of the left bar under "IP_SETUP", by mouse and by keyboard, in both modes.
void tst_TForm3::wayInFromMainWindow()
{
    TForm1 &form = bench->form();
    QPushButton *wayIn = nullptr;
    // Found by accessible name rather than object name; when several buttons match, the last one
    // found is used.
    for (QPushButton *button : form.findChildren<QPushButton *>()) {
        if (button->accessibleName().contains(QStringLiteral("Ethenet_Setup")))
            wayIn = button;
    }
    QVERIFY(wayIn);
    auto *ipSetup = bench->find<QPushButton>(QStringLiteral("Button15"));
    const QRect place(wayIn->mapTo(&form, QPoint()), wayIn->size());
    const QRect ipSetupPlace(ipSetup->mapTo(&form, QPoint()), ipSetup->size());
    QVERIFY(form.rect().contains(place));
    // The way in must sit below "IP_SETUP" (Button15) and start at its left edge.
    QVERIFY(place.top() >= ipSetupPlace.bottom());
    QCOMPARE(place.left(), ipSetupPlace.left());

    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    clickControl(wayIn);
    QVERIFY(window().isVisible());
    // The setup window opens non-modal, so the main window stays usable beside it.
    QVERIFY(!window().isModal());
    window().close();
    QVERIFY(!window().isVisible());

    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Tab from Button15 must land on the way in, so it follows "IP_SETUP" directly in the tab
    // order.
    ipSetup->setFocus();
    QTest::keyClick(ipSetup, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), wayIn);
    QTest::keyClick(wayIn, Qt::Key_Space);
    QVERIFY(window().isVisible());
    window().close();

    // Ethenet mode: "SETUP" stays disabled, the way in stays open.
    bench->click(QStringLiteral("Panel2"));
    QCOMPARE(bench->find<ColorPanel>(QStringLiteral("Panel2"))->text(), QStringLiteral("Ethenet"));
    QVERIFY(!bench->find<QPushButton>(QStringLiteral("Button1"))->isEnabled());
    QVERIFY(wayIn->isEnabled());
    clickControl(wayIn);
    QVERIFY(window().isVisible());
    QVERIFY(bench->messages.errors.isEmpty());
}

// Bytes read and dropped as they arrive: 100 MB that never hold 0x04 leave the resident
// memory where it was. Measured by sampling VmRSS every 2 ms during the stream.
void tst_TForm3::peerStreamingWithoutEndCostsNoMemory()
{
    constexpr qint64 streamBytes = 100 * 1000 * 1000;
    // 16 × 1024 = 16,384 KiB of growth allowed.
    constexpr qint64 allowedGrowthKiB = 16 * 1024; // keeping the stream would take ~98,000
    storeServer(QStringLiteral("127.0.0.1"), QStringLiteral("0"));
    clickListenBox();
    TcpListener &listener = bench->session().tcpListener();
    QVERIFY(listener.isListening());

    const qint64 before = residentKiB();
    QVERIFY(before > 0);
    qint64 peak = 0;
    {
        // The sampler starts before the peer, so its samples cover the whole stream; both end with
        // this block, after the peak has been read.
        ResidentPeak sampler;
        StreamingPeer peer(QStringLiteral("127.0.0.7"), listener.serverPort(), streamBytes);
        // Up to four minutes for the 100 MB to go out.
        QTRY_VERIFY_WITH_TIMEOUT(peer.finished(), 240000);
        QVERIFY2(peer.failure().isEmpty(), qPrintable(peer.failure()));
        QCOMPARE(peer.sent(), streamBytes);
        QTRY_COMPARE(listener.connectionCount(), 0); // read to the end of the stream
        peak = sampler.peakKiB();
    }
    qInfo("resident before %lld KiB, peak during the stream %lld KiB (+%lld KiB)", before, peak,
          peak - before);
    QVERIFY2(peak - before < allowedGrowthKiB, qPrintable(QString::number(peak - before)));
    // The one connection still put its address in the list, as the only entry, since this test's
    // bench starts with no targets.
    QCOMPARE(bench->session().targets().count(), 1);
    QCOMPARE(bench->session().targets().text(0), QStringLiteral("127.0.0.7"));
}

QTEST_MAIN(tst_TForm3)
#include "tst_tform3.moc"
