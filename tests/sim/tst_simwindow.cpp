/*
 * Drives a SimWindow through a real UDP link and checks what it shows: lamp brightness, level text
 * and painted colours, the page and parameter tables, and the frame log and counts. Before each
 * test, init builds the Simulator, adds and starts the link, and shows the window. cleanup
 * destroys the window before the simulator it was built on. send blocks until the simulator has
 * counted the datagram, so each check after it sees its effect.
 */
#include "frames.h"
#include "lampwidget.h"
#include "simulator.h"
#include "simwindow.h"
#include "udpendpoint.h"

#include <QLabel>
#include <QListView>
#include <QTableWidget>
#include <QTest>
#include <QUdpSocket>

using namespace protocol;
using namespace sim;

// The simulator's window, fed through a real UDP link on loopback.
class tst_SimWindow : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void lampsFollowLevelsAndOnOff();
    void pagesParamsAndLog();

private:
    void send(const QByteArray &bytes);
    // The colour in the middle of a lamp's disc, as painted.
    QColor paintedColor(int channel);

    // All three are rebuilt for every test by init.
    std::unique_ptr<Simulator> simulator;
    std::unique_ptr<SimWindow> window;
    UdpEndpoint *udp = nullptr;
};

void tst_SimWindow::init()
{
    simulator = std::make_unique<Simulator>(Model::KC);
    udp = &simulator->addLink(std::make_unique<UdpEndpoint>(QHostAddress("127.0.0.8"), 0));
    udp->start();
    window = std::make_unique<SimWindow>(*simulator);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
}

void tst_SimWindow::cleanup()
{
    // The window goes first, since it was built on *simulator.
    window.reset();
    simulator.reset();
}

void tst_SimWindow::send(const QByteArray &bytes)
{
    // The total of frames and errors before sending; waiting for it to grow covers a datagram
    // decoded as either a frame or an error.
    const qint64 before = simulator->frameCount() + simulator->errorCount();
    QUdpSocket program;
    program.writeDatagram(bytes, QHostAddress("127.0.0.8"), udp->boundPort());
    QTRY_VERIFY(simulator->frameCount() + simulator->errorCount() > before);
}

QColor tst_SimWindow::paintedColor(int channel)
{
    LampWidget *lamp = window->lamp(channel);
    const QImage image = lamp->grab().toImage();
    // Samples the centre of the disc from the widget's width: a width of 100 gives x 50 and y 6 +
    // min(92, 56) / 2 = 34.
    return image.pixelColor(lamp->width() / 2, 6 + std::min(lamp->width() - 8, 56) / 2);
}

void tst_SimWindow::lampsFollowLevelsAndOnOff()
{
    QCOMPARE(paintedColor(1), lampColor(0.0));

    send(commandPair(0x05, 999, LevelWidth::TwoBytes).joined());
    // Mask 0x05 lights channels 1 and 3 at 999; brightness is the level over 999, so full.
    QCOMPARE(window->lamp(1)->brightness(), 1.0);
    QCOMPARE(window->lamp(3)->brightness(), 1.0);
    QCOMPARE(window->lamp(2)->brightness(), 0.0);
    QCOMPARE(paintedColor(1), lampColor(1.0));
    QCOMPARE(paintedColor(2), lampColor(0.0));

    send(commandPair(0x01, 333, LevelWidth::TwoBytes).joined());
    // 333 of 999 is a third, painted in a colour distinct from full.
    QCOMPARE(window->lamp(1)->brightness(), 333.0 / 999.0);
    QCOMPARE(paintedColor(1), lampColor(333.0 / 999.0));
    QVERIFY(lampColor(333.0 / 999.0) != lampColor(1.0));
    QCOMPARE(window->lamp(1)->levelText(), QStringLiteral("333"));

    // Switched off: dark, level kept; on again: lit as before.
    send(onOffSelect(0xFE));
    // 0xFE clears only channel 1's bit: its lamp goes dark and its text keeps 333 with "off",
    // while channel 3 stays lit.
    QCOMPARE(window->lamp(1)->brightness(), 0.0);
    QCOMPARE(paintedColor(1), lampColor(0.0));
    QCOMPARE(window->lamp(1)->levelText(), QStringLiteral("333 off"));
    QCOMPARE(window->lamp(1)->accessibleDescription(), QStringLiteral("level 333 off"));
    QCOMPARE(window->lamp(3)->brightness(), 1.0);
    send(onOffSelect(0xFF));
    QCOMPARE(paintedColor(1), lampColor(333.0 / 999.0));

    // A level a KC does not take leaves the lamps alone.
    send(brightValue(10, LevelWidth::OneByte));
    // An unchanged text shows the one-byte level was ignored.
    QCOMPARE(window->lamp(1)->levelText(), QStringLiteral("333"));
}

void tst_SimWindow::pagesParamsAndLog()
{
    auto *pages = window->findChild<QTableWidget *>(QStringLiteral("PageTable"));
    auto *params = window->findChild<QTableWidget *>(QStringLiteral("ParamTable"));
    auto *pageState = window->findChild<QLabel *>(QStringLiteral("PageState"));
    auto *counts = window->findChild<QLabel *>(QStringLiteral("FrameCounts"));
    auto *logView = window->findChild<QListView *>(QStringLiteral("FrameLog"));
    QVERIFY(pages && params && pageState && counts && logView);
    // The state before any frame.
    QCOMPARE(pageState->text(), QStringLiteral("Page mode off, 0 pages, selected none"));

    send(pageCount(2) + pageOn() + pageSelect(2));
    // The window waits for values for page 2 until the value list arrives.
    QCOMPARE(pageState->text(),
             QStringLiteral("Page mode on, 2 pages, selected 2, awaiting values"));
    send(brightValueList({1, 2, 3, 4, 5, 6, 7, 999}));
    QCOMPARE(pageState->text(), QStringLiteral("Page mode on, 2 pages, selected 2"));
    // Rows are zero-based, so row 1 is page 2, bold as the selected page, while page 1's row stays
    // at zero.
    QCOMPARE(pages->item(1, 0)->text(), QStringLiteral("1"));
    QCOMPARE(pages->item(1, 7)->text(), QStringLiteral("999"));
    QCOMPARE(pages->item(0, 7)->text(), QStringLiteral("0"));
    QVERIFY(pages->item(1, 0)->font().bold());
    QVERIFY(!pages->item(0, 0)->font().bold());
    QCOMPARE(window->lamp(8)->brightness(), 0.0); // page values are not the live levels

    send(paramSelect(NetParam::ClientIp) + paramWrite(addressBytes({10, 0, 0, 7})));
    send(paramSelect(NetParam::ServerPort) + paramWrite(portBytes(4000)));
    QCOMPARE(params->item(int(NetParam::ClientIp), 0)->text(), QStringLiteral("10.0.0.7"));
    QCOMPARE(params->item(int(NetParam::ServerPort), 0)->text(), QStringLiteral("4000"));
    QCOMPARE(params->item(int(NetParam::Mac), 0)->text(), QStringLiteral("00:00:00:00:00:00"));
    QCOMPARE(params->verticalHeaderItem(int(NetParam::ClientIp))->text(),
             QStringLiteral("Client_IP_Address"));
    // The selected parameter's row is bold.
    QVERIFY(params->item(int(NetParam::ServerPort), 0)->font().bold());

    send(QByteArray("?"));
    const FrameLog &log = window->frameLog();
    QCOMPARE(logView->model(), &log);
    // Nine rows: three page frames, the value list, four parameter frames and the error for "?",
    // hence 8 frames and 1 error.
    QCOMPARE(log.rowCount(), 9);
    QCOMPARE(log.line(0), QStringLiteral("UDP    PageCount pages=2"));
    QCOMPARE(log.line(8),
             QStringLiteral("UDP    error BadStart at 0 (found 0x3F), 1 byte dropped from 0"));
    QCOMPARE(counts->text(), QStringLiteral("8 frames, 1 error"));
}

QTEST_MAIN(tst_SimWindow)
#include "tst_simwindow.moc"
