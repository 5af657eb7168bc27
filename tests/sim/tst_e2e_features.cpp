// The page download, an IP_Setup write and the blink test, end to end against a simulated
// controller.
#include "e2erig.h"
#include "formdriver.h"
#include "frames.h"
#include "tform4.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

using namespace protocol;
using sim::Model;

class tst_EndToEndFeatures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void pageDownload_data();
    void pageDownload();
    void ipSetupWrite_data();
    void ipSetupWrite();
    void blinkStep_data();
    void blinkStep();

private:
    // The page store lives in the working directory: each test gets a fresh one.
    std::unique_ptr<QTemporaryDir> workDir;
    // cleanup restores this before workDir is released, so the temporary directory is not the
    // current one when it is removed.
    QString previousDir;
};

namespace {

// One data row per wire, named by wireName, for the tests whose only column is the wire.
void addWireColumn()
{
    QTest::addColumn<Wire>("wire");
    for (Wire wire : Wires)
        QTest::newRow(qPrintable(wireName(wire))) << wire;
}

// Types levels[i] into boxes[i] as decimal text, so levels needs at least as many entries as
// boxes.
void typeRow(E2eRig &rig, const QStringList &boxes, const QList<int> &levels)
{
    for (int i = 0; i < boxes.size(); ++i)
        rig.type(boxes.at(i), QString::number(levels.at(i)));
}

// Starts from a zero-filled sim::ChannelLevels and copies the list over its front, so any slot
// past the list's end stays 0.
sim::ChannelLevels channelLevels(const QList<int> &levels)
{
    sim::ChannelLevels result{};
    std::copy(levels.begin(), levels.end(), result.begin());
    return result;
}

// Box i holds channel i + 1 of the page shown in the editor, as the pageLevels checks below rely
// on.
const QStringList pageEditor = {"Memo29", "Memo30", "Memo31", "Memo32",
                                "Memo33", "Memo34", "Memo35", "Memo36"};

} // namespace

void tst_EndToEndFeatures::init()
{
    // Each test runs in a fresh temporary directory, so a page store written by one test never
    // reaches the next.
    workDir = std::make_unique<QTemporaryDir>();
    QVERIFY(workDir->isValid());
    previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workDir->path()));
}

void tst_EndToEndFeatures::cleanup()
{
    QDir::setCurrent(previousDir);
    workDir.reset();
}

void tst_EndToEndFeatures::pageDownload_data()
{
    addWireColumn();
}

void tst_EndToEndFeatures::pageDownload()
{
    QFETCH(Wire, wire);
    ControllerBench bench(Model::KB, wire);
    E2eRig &rig = bench.rig;
    rig.selectTab(QStringLiteral("KB-PAGE"));
    rig.click(QStringLiteral("RadioButton12")); // CH8_Select: all eight values a page

    const QList<int> page1 = {11, 12, 13, 14, 15, 16, 17, 999};
    const QList<int> page2 = {21, 22, 23, 24, 25, 26, 27, 0};
    rig.click(QStringLiteral("RadioButton14")); // Page2
    // Page 2 is filled first, so the later switch to Page 1 shows whether leaving a page keeps
    // what was typed.
    typeRow(rig, pageEditor, page2);
    rig.click(QStringLiteral("RadioButton13")); // Page1, which keeps page 2 in the store
    typeRow(rig, pageEditor, page1);
    // Memo28 holds the page count, which the controller later reports as "PageCount pages=2".
    rig.type(QStringLiteral("Memo28"), QStringLiteral("2"));

    rig.click(QStringLiteral("Button21")); // Data SEND

    // PageCount, PageOn, then PageSelect and the values of each page.
    QVERIFY(bench.received(6));
    // Only the first three lines have fixed text here; the page values are checked through the
    // model's page store below.
    QCOMPARE(bench.controller.lines.mid(0, 3),
             (QStringList{QStringLiteral("PageCount pages=2"), QStringLiteral("PageOn data=0x01"),
                          QStringLiteral("PageSelect page=1")}));
    const sim::ControllerModel &controller = bench.controller.model();
    QVERIFY(controller.pageMode());
    QCOMPARE(controller.pageCount(), 2);
    QCOMPARE(controller.pageLevels(1), channelLevels(page1));
    QCOMPARE(controller.pageLevels(2), channelLevels(page2));
    // Page 3 was never sent, so it stays all zero.
    QCOMPARE(controller.pageLevels(3), sim::ChannelLevels{});
    // Page 2 was selected last, and each select was followed by its values, so nothing is left
    // pending.
    QCOMPARE(controller.selectedPage(), 2);
    QVERIFY(!controller.awaitingPageValues());
    QCOMPARE(levelsOf(controller), QList<int>(8, 0)); // the live levels are not a page's
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_EndToEndFeatures::ipSetupWrite_data()
{
    addWireColumn();
}

void tst_EndToEndFeatures::ipSetupWrite()
{
    QFETCH(Wire, wire);
    ControllerBench bench(Model::KC, wire);
    E2eRig &rig = bench.rig;
    rig.click(QStringLiteral("Button15")); // IP_SETUP
    // The IP setup controls live in their own window, so they are found by name under it rather
    // than through the rig.
    QWidget *ipSetup = rig.form().ipSetupWindow();
    const auto type = [ipSetup](const char *edit, const QString &text) {
        typeInto(control<QLineEdit>(ipSetup, QLatin1String(edit)), text);
    };

    type("Edit1", QStringLiteral("10"));
    type("Edit2", QStringLiteral("0"));
    type("Edit3", QStringLiteral("0"));
    type("Edit4", QStringLiteral("7"));
    clickControl(control<QWidget>(ipSetup, QStringLiteral("Button8"))); // Write, client IP
    // The frame count is a running total: 2 after the first write and 4 after the second.
    QVERIFY(bench.received(2));
    const sim::ControllerModel &controller = bench.controller.model();
    QCOMPARE(controller.selectedParam(), int(NetParam::ClientIp));
    QCOMPARE(controller.paramValue(NetParam::ClientIp), QByteArray::fromHex("0A000007"));

    type("Edit21", QStringLiteral("4000"));
    clickControl(control<QWidget>(ipSetup, QStringLiteral("Button13"))); // Write, server port
    QVERIFY(bench.received(4));
    QCOMPARE(sim::paramValueText(NetParam::ServerPort, controller.paramValue(NetParam::ServerPort)),
             QStringLiteral("4000"));
    // Other parameters keep their values.
    QCOMPARE(controller.paramValue(NetParam::ClientPort), QByteArray(2, '\0'));
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_EndToEndFeatures::blinkStep_data()
{
    addWireColumn();
}

void tst_EndToEndFeatures::blinkStep()
{
    // One blink cycle: channels 1 and 3 at full level, then 2 and 4, then all four dark.
    QFETCH(Wire, wire);
    ControllerBench bench(Model::KA, wire);
    E2eRig &rig = bench.rig;
    // One snapshot of channels 1 to 4 is taken from the model each time the simulator receives a
    // BrightValue frame. Other frames and decode errors are skipped. The simulator is the
    // connection's context, so the lambda lives no longer than it.
    QList<QList<int>> afterEachLevel;
    QObject::connect(&bench.controller.simulator(), &sim::Simulator::received,
                     &bench.controller.simulator(), [&](const sim::Reception &reception) {
                         const auto *frame = std::get_if<Frame>(&reception.item);
                         if (frame && frame->command == Command::BrightValue)
                             afterEachLevel.append(levelsOf(bench.controller.model()).mid(0, 4));
                     });

    rig.type(QStringLiteral("Memo40"), QStringLiteral("200"));
    rig.click(QStringLiteral("Button25")); // SET, group 2 hold
    rig.type(QStringLiteral("Memo41"), QStringLiteral("200"));
    rig.click(QStringLiteral("Button26")); // SET, group 1 hold
    rig.type(QStringLiteral("Memo39"), QStringLiteral("1"));
    rig.click(QStringLiteral("Button24")); // Start

    // Waits up to 5000 ms for the fifth snapshot, then requires ten frames in all.
    QVERIFY(QTest::qWaitFor([&] { return afterEachLevel.size() >= 5; }, 5000));
    QVERIFY(bench.received(10));
    QCOMPARE(afterEachLevel, (QList<QList<int>>{
                                 {255, 0, 255, 0}, // step A
                                 {255, 0, 255, 0},
                                 {0, 0, 0, 0}, // step B
                                 {0, 255, 0, 255},
                                 {0, 0, 0, 0}, // the end
                             }));
    // Memo44 must read 0 once the cycle has run.
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("Memo44"))->text(), QStringLiteral("0"));
    QVERIFY(rig.messages.messages.isEmpty());
}

QTEST_MAIN(tst_EndToEndFeatures)
#include "tst_e2e_features.moc"
