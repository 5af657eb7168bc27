/*
 * Tests the simulator's ControllerModel by feeding it bytes made with the protocol's frame
 * builders. The local receive() runs the bytes through decodeDatagram and applies each frame in
 * turn, collecting one Effect per frame, so a command pair yields two Effects. A QSignalSpy on the
 * changed signal checks that the signal fires once for each Changed effect and not for the others.
 * The cases cover channel selection and levels for each model's level width, the on/off mask and
 * brightness, page downloads, network parameter writes and reads, and model names.
 */
#include "controllermodel.h"
#include "framedecoder.h"
#include "frames.h"

#include <QSignalSpy>
#include <QTest>

using namespace protocol;
using namespace sim;

namespace {

using Effects = QVector<Effect>;
constexpr auto Changed = Effect::Changed;
constexpr auto Unchanged = Effect::Unchanged;
constexpr auto Ignored = Effect::Ignored;

// Sends the bytes through the decoder into the model, as the simulator will.
// A decode error shows up as an empty list.
Effects receive(ControllerModel &model, const QByteArray &bytes)
{
    // A decode error, even after good frames, discards the effects gathered so far and returns an
    // empty list; a test checking !isEmpty() therefore confirms that the bytes decoded.
    Effects effects;
    for (const Decoded &item : decodeDatagram(bytes)) {
        if (!std::holds_alternative<Frame>(item))
            return {};
        effects.append(model.apply(std::get<Frame>(item)));
    }
    return effects;
}

ChannelLevels channelLevels(std::initializer_list<int> levels)
{
    // Zero-filled first, so channels the list leaves out stay 0: {5, 6} sets CH1 and CH2 only.
    ChannelLevels result{};
    std::copy(levels.begin(), levels.end(), result.begin());
    return result;
}

QByteArray paramWriteOf(NetParam param, const QByteArray &value)
{
    // ParamSelect followed by the write: two frames, and so two Effects.
    return paramSelect(param) + paramWrite(value);
}

} // namespace

class tst_ControllerModel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void startState();
    void commandPairSetsSelectedChannels();
    void levelWidthMustSuitModel_data();
    void levelWidthMustSuitModel();
    void onOffMask();
    void brightness_data();
    void brightness();
    void levelListSetsChannelsInTurn();
    void pageDownload();
    void pageSelectOutsideTheFourPages();
    void paramWrites_data();
    void paramWrites();
    void paramWriteNeedsSelectionAndWidth_data();
    void paramWriteNeedsSelectionAndWidth();
    void readsChangeNothing();
    void comFormAndTextLevel();
    void modelNames();
};

void tst_ControllerModel::startState()
{
    // A fresh KB: all levels 0, every channel switched on (mask 0xFF), none selected, no parameter
    // selected (-1), and each parameter all zero bytes.
    const ControllerModel model(Model::KB);
    QCOMPARE(model.levels(), ChannelLevels{});
    QCOMPARE(model.onOffMask(), 0xFF);
    QCOMPARE(model.selectedMask(), 0x00);
    QVERIFY(!model.pageMode());
    QCOMPARE(model.selectedPage(), 0);
    QCOMPARE(model.selectedParam(), -1);
    QCOMPARE(model.paramValue(NetParam::Mac), QByteArray(6, '\0'));
    QCOMPARE(model.paramValue(NetParam::ServerPort), QByteArray(2, '\0'));
}

void tst_ControllerModel::commandPairSetsSelectedChannels()
{
    ControllerModel model(Model::KC);
    QSignalSpy changed(&model, &ControllerModel::changed);

    // 0x13 selects CH1, CH2 and CH5, as the levels below show; TwoBytes width allows the level
    // 500.
    const QByteArray pair = commandPair(0x13, 500, LevelWidth::TwoBytes).joined();
    QCOMPARE(pair, QByteArray::fromHex("01000120130401000228F40104"));
    // One Effect for the selection and one for the level.
    QCOMPARE(receive(model, pair), (Effects{Changed, Changed}));
    QCOMPARE(model.levels(), channelLevels({500, 500, 0, 0, 500, 0, 0, 0}));
    QCOMPARE(model.selectedMask(), 0x13);
    QCOMPARE(changed.count(), 2);

    // Only the newly selected channel moves; the same pair again changes nothing.
    QCOMPARE(receive(model, commandPair(0x02, 7, LevelWidth::TwoBytes).joined()),
             (Effects{Changed, Changed}));
    // The pair above was Changed twice: the selection went from 0x13 to 0x02 and CH2 from 500 to
    // 7, while CH1 and CH5 keep 500.
    QCOMPARE(model.levels(), channelLevels({500, 7, 0, 0, 500, 0, 0, 0}));
    changed.clear();
    QCOMPARE(receive(model, commandPair(0x02, 7, LevelWidth::TwoBytes).joined()),
             (Effects{Unchanged, Unchanged}));
    QCOMPARE(changed.count(), 0);

    // No channel selected: a level reaches nobody.
    QCOMPARE(receive(model, commandPair(0x00, 999, LevelWidth::TwoBytes).joined()),
             (Effects{Changed, Unchanged}));
    // The selection became none, so the level was Unchanged and no channel moved.
    QCOMPARE(model.levels(), channelLevels({500, 7, 0, 0, 500, 0, 0, 0}));
}

void tst_ControllerModel::levelWidthMustSuitModel_data()
{
    QTest::addColumn<Model>("model");
    QTest::addColumn<QByteArray>("level");
    QTest::addColumn<Effect>("effect");
    QTest::addColumn<int>("ch1Level");

    // Each model accepts only its own level encoding: KA one byte, KB and KC two bytes, and KB
    // also a level list. A refused level is Ignored, and CH1 stays 0.
    const QByteArray oneByte = brightValue(200, LevelWidth::OneByte);
    const QByteArray twoBytes = brightValue(999, LevelWidth::TwoBytes);
    const QByteArray list = brightValueList({300, 301});
    QTest::newRow("KA one byte") << Model::KA << oneByte << Changed << 200;
    QTest::newRow("KA two bytes") << Model::KA << twoBytes << Ignored << 0;
    QTest::newRow("KA level list") << Model::KA << list << Ignored << 0;
    QTest::newRow("KB one byte") << Model::KB << oneByte << Ignored << 0;
    QTest::newRow("KB two bytes") << Model::KB << twoBytes << Changed << 999;
    QTest::newRow("KB level list") << Model::KB << list << Changed << 300;
    QTest::newRow("KC one byte") << Model::KC << oneByte << Ignored << 0;
    QTest::newRow("KC two bytes") << Model::KC << twoBytes << Changed << 999;
    // 1000 is above the 999 the other rows use, yet it is stored unchanged.
    QTest::newRow("KC above 999 kept as sent")
        << Model::KC << brightValue(1000, LevelWidth::TwoBytes) << Changed << 1000;
}

void tst_ControllerModel::levelWidthMustSuitModel()
{
    QFETCH(Model, model);
    QFETCH(QByteArray, level);
    QFETCH(Effect, effect);
    QFETCH(int, ch1Level);
    ControllerModel controller(model);
    // CH1 is selected first so that the level has a target; the spy starts after that and counts
    // only the level.
    QCOMPARE(receive(controller, channelSelect(0x01)), Effects{Changed});
    QSignalSpy changed(&controller, &ControllerModel::changed);
    QCOMPARE(receive(controller, level), Effects{effect});
    QCOMPARE(controller.level(1), ch1Level);
    QCOMPARE(changed.count(), effect == Changed ? 1 : 0);
}

void tst_ControllerModel::onOffMask()
{
    ControllerModel model(Model::KA);
    QSignalSpy changed(&model, &ControllerModel::changed);
    // 0x83 switches CH1, CH2 and CH8 on (bits 0, 1 and 7); from the start mask 0xFF that is a
    // change.
    QCOMPARE(receive(model, onOffSelect(0x83)), Effects{Changed});
    QCOMPARE(model.onOffMask(), 0x83);
    for (int channel = 1; channel <= ChannelCount; ++channel)
        QCOMPARE(model.isOn(channel), channel == 1 || channel == 2 || channel == 8);
    QCOMPARE(receive(model, onOffSelect(0x83)), Effects{Unchanged});
    QCOMPARE(receive(model, onOffSelect(0x00)), Effects{Changed});
    QVERIFY(!model.isOn(1));
    // Two signals: the repeated 0x83 was Unchanged and emitted none.
    QCOMPARE(changed.count(), 2);
    // On/off and levels are separate: switching does not touch the selection or levels.
    QCOMPARE(model.selectedMask(), 0x00);
    QCOMPARE(model.levels(), ChannelLevels{});
}

void tst_ControllerModel::brightness_data()
{
    QTest::addColumn<Model>("model");
    QTest::addColumn<QByteArray>("frames");
    QTest::addColumn<double>("ch1");
    QTest::addColumn<double>("ch2");

    const auto ch1 = [](int level, LevelWidth width) {
        return commandPair(0x01, level, width).joined();
    };
    // Brightness is the level over the model's full scale, 255 for KA and 999 for KC; for example
    // 51 / 255 = 0.2.
    QTest::newRow("KA full scale") << Model::KA << ch1(255, LevelWidth::OneByte) << 1.0 << 0.0;
    QTest::newRow("KA 51 of 255") << Model::KA << ch1(51, LevelWidth::OneByte) << 0.2 << 0.0;
    QTest::newRow("KC full scale") << Model::KC << ch1(999, LevelWidth::TwoBytes) << 1.0 << 0.0;
    QTest::newRow("KB 0 of 999") << Model::KB << ch1(0, LevelWidth::TwoBytes) << 0.0 << 0.0;
    // 4000 over 999 is capped at 1.0.
    QTest::newRow("KC above full scale shines fully")
        << Model::KC << ch1(4000, LevelWidth::TwoBytes) << 1.0 << 0.0;
    // 0xFE clears bit 0, so CH1 is off and dark although its level stays 999.
    QTest::newRow("switched off keeps its level dark")
        << Model::KC << ch1(999, LevelWidth::TwoBytes) + onOffSelect(0xFE) << 0.0 << 0.0;
    // CH1 and CH2 are set to 255, all channels switched off, then only CH2 (0x02) switched back
    // on.
    QTest::newRow("switched back on") << Model::KA
                                      << commandPair(0x03, 255, LevelWidth::OneByte).joined() +
                                             onOffSelect(0x00) + onOffSelect(0x02)
                                      << 0.0 << 1.0;
}

void tst_ControllerModel::brightness()
{
    QFETCH(Model, model);
    QFETCH(QByteArray, frames);
    QFETCH(double, ch1);
    QFETCH(double, ch2);
    ControllerModel controller(model);
    // A non-empty result means the frames decoded.
    QVERIFY(!receive(controller, frames).isEmpty());
    QCOMPARE(controller.brightness(1), ch1);
    QCOMPARE(controller.brightness(2), ch2);
    for (int channel = 3; channel <= ChannelCount; ++channel)
        QCOMPARE(controller.brightness(channel), 0.0);
}

void tst_ControllerModel::levelListSetsChannelsInTurn()
{
    ControllerModel model(Model::KB);
    // A list sets CH1 onwards in order, one value per channel.
    receive(model, brightValueList({1, 2, 3, 4, 5, 6, 7, 8}));
    QCOMPARE(model.levels(), channelLevels({1, 2, 3, 4, 5, 6, 7, 8}));
    // A shorter list sets only its first channels and counts as a single Effect; the other
    // channels keep their values.
    QCOMPARE(receive(model, brightValueList({999, 0})), Effects{Changed});
    QCOMPARE(model.levels(), channelLevels({999, 0, 3, 4, 5, 6, 7, 8}));
    // Outside page mode a list never reaches the page store.
    for (int page = 1; page <= PageSlots; ++page)
        QCOMPARE(model.pageLevels(page), ChannelLevels{});
}

// What "Data SEND" puts on the line for four pages, and what the controller keeps of it.
void tst_ControllerModel::pageDownload()
{
    ControllerModel model(Model::KB);
    QSignalSpy changed(&model, &ControllerModel::changed);
    // The page count and page mode on, each a change.
    QCOMPARE(receive(model, pageCount(4) + pageOn()), (Effects{Changed, Changed}));
    QVERIFY(model.pageMode());
    QCOMPARE(model.pageCount(), 4);

    std::array<ChannelLevels, PageSlots> sent;
    for (int page = 1; page <= PageSlots; ++page) {
        QVector<int> levels;
        // A distinct value for each page and channel; for example page 2 CH3 is 203.
        for (int channel = 1; channel <= ChannelCount; ++channel)
            levels.append(page * 100 + channel);
        std::copy(levels.begin(), levels.end(), sent[std::size_t(page - 1)].begin());

        // Selecting a page makes the model wait for that page's values; the next list fills the
        // page and ends the wait.
        QCOMPARE(receive(model, pageSelect(page)), Effects{Changed});
        QCOMPARE(model.selectedPage(), page);
        QVERIFY(model.awaitingPageValues());
        QCOMPARE(receive(model, brightValueList(levels)), Effects{Changed});
        QVERIFY(!model.awaitingPageValues());
    }
    for (int page = 1; page <= PageSlots; ++page)
        QCOMPARE(model.pageLevels(page), sent[std::size_t(page - 1)]);
    // Page values never touch the live levels.
    QCOMPARE(model.levels(), ChannelLevels{});
    // Two signals for the count and the mode, then two per page: its select and its list.
    QCOMPARE(changed.count(), 2 + 2 * PageSlots);

    // A two-channel download ("CH2_Select") rewrites CH1 and CH2 of the page only, and the
    // list after that page's values drives the channels again.
    QCOMPARE(receive(model, pageSelect(2) + brightValueList({999, 0}) + brightValueList({5, 6})),
             (Effects{Changed, Changed, Changed}));
    // Only CH1 and CH2 of page 2 are rewritten; CH3 to CH8 keep 203 to 208.
    QCOMPARE(model.pageLevels(2), channelLevels({999, 0, 203, 204, 205, 206, 207, 208}));
    QCOMPARE(model.levels(), channelLevels({5, 6}));
}

void tst_ControllerModel::pageSelectOutsideTheFourPages()
{
    ControllerModel model(Model::KB);
    QCOMPARE(receive(model, pageSelect(1)), Effects{Changed});
    QCOMPARE(receive(model, brightValueList({1, 1})), Effects{Changed});
    // Page 5 is Ignored, and with no page awaiting values the list goes to the live levels.
    QCOMPARE(receive(model, pageSelect(5) + brightValueList({9, 9})), (Effects{Ignored, Changed}));
    QCOMPARE(receive(model, pageSelect(0)), Effects{Ignored});
    // Page 1 stays selected after both refused selects.
    QCOMPARE(model.selectedPage(), 1);
    QCOMPARE(model.pageLevels(1), channelLevels({1, 1}));
    QCOMPARE(model.levels(), channelLevels({9, 9}));
}

void tst_ControllerModel::paramWrites_data()
{
    QTest::addColumn<NetParam>("param");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("text");
    // Each row gives a value's bytes and the text paramValueText prints for them.
    QTest::newRow("client IP") << NetParam::ClientIp << addressBytes({192, 168, 0, 230})
                               << "192.168.0.230";
    QTest::newRow("server IP, written with four bytes")
        << NetParam::ServerIp << addressBytes({10, 0, 0, 7}) << "10.0.0.7";
    QTest::newRow("server port, high byte first")
        << NetParam::ServerPort << portBytes(50000) << "50000";
    // 70000 - 65536 = 4464: only the low 16 bits are kept.
    QTest::newRow("client port 70000 keeps the low 16 bits")
        << NetParam::ClientPort << portBytes(70000) << "4464";
    QTest::newRow("MAC") << NetParam::Mac << QByteArray::fromHex("AABBCCDDEE0F")
                         << "AA:BB:CC:DD:EE:0F";
}

void tst_ControllerModel::paramWrites()
{
    QFETCH(NetParam, param);
    QFETCH(QByteArray, value);
    QFETCH(QString, text);
    ControllerModel model(Model::KC);
    QCOMPARE(receive(model, paramWriteOf(param, value)), (Effects{Changed, Changed}));
    QCOMPARE(model.selectedParam(), int(param));
    QCOMPARE(model.paramValue(param), value);
    QCOMPARE(paramValueText(param, model.paramValue(param)), text);
    // Every other parameter is still all zero bytes, as many as its width.
    for (int i = 0; i < NetParamCount; ++i) {
        if (NetParam(i) != param)
            QCOMPARE(model.paramValue(NetParam(i)).count('\0'),
                     netParamInfo(NetParam(i)).valueBytes);
    }
}

void tst_ControllerModel::paramWriteNeedsSelectionAndWidth_data()
{
    QTest::addColumn<QByteArray>("frames");
    const QByteArray address = paramWrite(addressBytes({1, 2, 3, 4}));
    // Each row ends with a write the model must refuse: nothing selected, an index outside the
    // parameter table, or a value of the wrong width for the selected parameter.
    QTest::newRow("no ParamSelect before") << address;
    QTest::newRow("index outside the table")
        << commandFrame(Code::ParamSelect, QByteArray(1, '\x08')) + address;
    QTest::newRow("address written to a port") << paramSelect(NetParam::ServerPort) + address;
    QTest::newRow("port written to an address")
        << paramSelect(NetParam::Gateway) + paramWrite(portBytes(80));
    QTest::newRow("address written to the MAC") << paramSelect(NetParam::Mac) + address;
}

void tst_ControllerModel::paramWriteNeedsSelectionAndWidth()
{
    QFETCH(QByteArray, frames);
    ControllerModel model(Model::KB);
    const Effects effects = receive(model, frames);
    QVERIFY(!effects.isEmpty());
    // Only the last frame is checked, because a valid ParamSelect before it may still be Changed.
    QCOMPARE(effects.last(), Ignored);
    // No parameter was written.
    for (int i = 0; i < NetParamCount; ++i)
        QCOMPARE(model.paramValue(NetParam(i)).count('\0'), netParamInfo(NetParam(i)).valueBytes);
}

void tst_ControllerModel::readsChangeNothing()
{
    ControllerModel model(Model::KB);
    for (int i = 0; i < NetParamCount; ++i) {
        const auto param = NetParam(i);
        // Each parameter gets its own fill byte, 0x10 + i, at its own width.
        const QByteArray value(netParamInfo(param).valueBytes, char(0x10 + i));
        QCOMPARE(receive(model, paramWriteOf(param, value)), (Effects{Changed, Changed}));
    }
    for (int i = 0; i < NetParamCount; ++i) {
        const auto param = NetParam(i);
        // Selecting is a change; the read request after it must not be.
        QCOMPARE(receive(model, paramSelect(param)), Effects{Changed});
        QSignalSpy changed(&model, &ControllerModel::changed);
        QCOMPARE(receive(model, paramReadRequest(param)), Effects{Unchanged});
        QCOMPARE(changed.count(), 0);
    }
    for (int i = 0; i < NetParamCount; ++i) {
        const auto param = NetParam(i);
        // The reads left every written value in place.
        QCOMPARE(model.paramValue(param),
                 QByteArray(netParamInfo(param).valueBytes, char(0x10 + i)));
    }
}

void tst_ControllerModel::comFormAndTextLevel()
{
    ControllerModel model(Model::KA);
    QSignalSpy changed(&model, &ControllerModel::changed);
    // comForm changes nothing and emits no signal.
    QCOMPARE(receive(model, comForm()), Effects{Unchanged});
    // -1 until a text level arrives.
    QCOMPARE(model.textLevel(), -1);
    QCOMPARE(receive(model, textLevel(4095)), Effects{Changed});
    QCOMPARE(model.textLevel(), 4095);
    // A text level is stored apart from the channel levels.
    QCOMPARE(model.levels(), ChannelLevels{});
    QCOMPARE(changed.count(), 1);
}

void tst_ControllerModel::modelNames()
{
    QCOMPARE(modelName(Model::KC), "KC");
    // Lookup by name ignores case; an unknown name gives an empty optional.
    QCOMPARE(modelFromName("kb"), std::optional<Model>(Model::KB));
    QCOMPARE(modelFromName("KD"), std::optional<Model>());
}

QTEST_APPLESS_MAIN(tst_ControllerModel)
#include "tst_controllermodel.moc"
