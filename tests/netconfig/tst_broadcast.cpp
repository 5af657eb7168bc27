#include "colorpanel.h"
#include "colors.h"
#include "mainwindowbench.h"
#include "modalmessages.h"
#include "textlog.h"
#include "udplink.h"

#include <QPushButton>
#include <QTest>
#include <QUdpSocket>

namespace {

// The session bench puts 127.0.0.1 in place of the broadcast address; 127.0.0.10 stands
// for a controller in the target list.
const QStringList receiverAddresses = {QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.10")};

quint16 freeUdpPort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0);
    return probe.localPort();
}

} // namespace

// The main window's broadcast button, out of sight and reached with Tab.
class tst_Broadcast : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void reachedWithTabOpensUdp();
    void lampFollowsTheSocketInEthernetMode();
    void socketCannotOpen();
    void boxFromButton19();

private:
    // Tab from "Port_Setup" to the button and press it, as a user would.
    void pressWithKeyboard(MainWindowBench &window);
    ColorPanel *lamp() { return bench->find<ColorPanel>(QStringLiteral("Panel4")); }
    QPushButton *connectButton() { return bench->find<QPushButton>(QStringLiteral("Button2")); }

    std::unique_ptr<MainWindowBench> bench;
};

void tst_Broadcast::init()
{
    bench = std::make_unique<MainWindowBench>(receiverAddresses);
}

void tst_Broadcast::cleanup()
{
    bench.reset();
}

void tst_Broadcast::pressWithKeyboard(MainWindowBench &window)
{
    if (!window.form().isVisible()) {
        window.form().show();
        QVERIFY(QTest::qWaitForWindowActive(&window.form()));
    }
    auto *button19 = window.find<QPushButton>(QStringLiteral("Button19"));
    QCOMPARE(button19->text(), QStringLiteral("Button19"));
    QCOMPARE(button19->accessibleName(), QStringLiteral("Button19"));
    QVERIFY(button19->mapTo(&window.form(), QPoint()).x() >= TForm1::ClientWidth);

    window.find<QPushButton>(QStringLiteral("Button17"))->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), button19);
    QTest::keyClick(button19, Qt::Key_Space);
}

// RS232 mode, nothing connected: the probe goes out, the socket stays open on the local
// port, caption and lamp stay as they were, and the next sends use UDP.
void tst_Broadcast::reachedWithTabOpensUdp()
{
    const quint16 localPort = freeUdpPort();
    bench->type(QStringLiteral("Edit2"), QString::number(localPort));
    bench->click(QStringLiteral("Button17"));

    pressWithKeyboard(*bench);
    QVERIFY(bench->messages.errors.isEmpty());
    auto datagrams = bench->receiver().drain(200);
    QCOMPARE(datagrams.size(), 1);
    QCOMPARE(datagrams[0].to, QStringLiteral("127.0.0.1"));
    QCOMPARE(hexOf(datagrams[0].data), QStringLiteral("7F 80 81 82 83"));
    QCOMPARE(bench->pauses.pauses, QVector<int>{1});
    QVERIFY(bench->session().txLog().lines().isEmpty());
    QVERIFY(bench->session().udp().isActive());
    QCOMPARE(bench->session().udp().boundPort(), localPort);
    QCOMPARE(connectButton()->text(), QStringLiteral("CONNECT"));
    QCOMPARE(lamp()->color(), Colors::grayText());

    // Pressed again: the same socket.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    datagrams = bench->receiver().drain(200);
    QCOMPARE(datagrams.size(), 1);
    QCOMPARE(datagrams[0].to, QStringLiteral("127.0.0.1"));
    QCOMPARE(bench->session().udp().boundPort(), localPort);

    // The UDP link now counts as up.
    bench->addTarget(QStringLiteral("127.0.0.10"));
    bench->click(QStringLiteral("Button7")); // COMFORM
    datagrams = bench->receiver().receive(1);
    QCOMPARE(datagrams.size(), 1);
    QCOMPARE(datagrams[0].to, QStringLiteral("127.0.0.10"));
    QCOMPARE(hexOf(datagrams[0].data), QStringLiteral("01 00 01 2C 04 04"));
    QCOMPARE(connectButton()->text(), QStringLiteral("CONNECT"));
    QCOMPARE(lamp()->color(), Colors::grayText());
}

// In Ethenet mode caption and lamp show the UDP socket's state, whoever opened it.
void tst_Broadcast::lampFollowsTheSocketInEthernetMode()
{
    bench->click(QStringLiteral("Panel2"));
    pressWithKeyboard(*bench);
    QCOMPARE(bench->receiver().drain(200).size(), 1);
    QCOMPARE(connectButton()->text(), QStringLiteral("DICONNECT"));
    QCOMPARE(lamp()->color(), Colors::lime());
}

void tst_Broadcast::socketCannotOpen()
{
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress::AnyIPv4, 0));
    bench->type(QStringLiteral("Edit2"), QString::number(squatter.localPort()));
    bench->click(QStringLiteral("Button17"));

    pressWithKeyboard(*bench);
    QCOMPARE(bench->messages.errors.size(), 1);
    QVERIFY(bench->messages.errors[0].contains(QString::number(squatter.localPort())));
    QVERIFY(!bench->session().udp().isActive());
    QVERIFY(bench->receiver().drain(100).isEmpty());
    QVERIFY(bench->pauses.pauses.isEmpty());
}

// A real modal box with its own event loop, opened from the keyboard: one press, one box.
void tst_Broadcast::boxFromButton19()
{
    ModalMessages boxes(400);
    MainWindowBench modalBench(receiverAddresses, &boxes);
    QUdpSocket squatter;
    QVERIFY(squatter.bind(QHostAddress::AnyIPv4, 0));
    modalBench.type(QStringLiteral("Edit2"), QString::number(squatter.localPort()));
    modalBench.click(QStringLiteral("Button17"));

    pressWithKeyboard(modalBench);
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY(boxes.shown[0].contains(QString::number(squatter.localPort())));
    QVERIFY(modalBench.receiver().drain(100).isEmpty());
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(tst_Broadcast)
#include "tst_broadcast.moc"
