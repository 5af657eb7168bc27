/*
 * Checks the frames built by the protocol helpers against fixed hex text, the framing rules that
 * write frames and read requests keep, and three text forms of the same bytes. The rows of
 * bytes_data() feed bytes(), which renders each frame through hexRendering and compares strings,
 * so a row fails if either the frame or the rendering changes. lengthByteMatchesDataExceptReads
 * needs no table: it checks the access, length, first and last bytes of fixed write frames and of
 * one read request per NetParam. hexRenderings() compares three renderings of each row's bytes at
 * once.
 */
#include "frames.h"
#include "hex.h"

#include <QTest>

using namespace protocol;

class tst_Frames : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bytes_data();
    void bytes();
    void lengthByteMatchesDataExceptReads();
    void hexRenderings_data();
    void hexRenderings();
};

void tst_Frames::bytes_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("expected");

    const auto one = LevelWidth::OneByte;
    const auto two = LevelWidth::TwoBytes;
    // channelBit sets one bit per channel, channel n at bit n - 1: 3 gives 04 and 8 gives 80. Each
    // write frame's length byte is its size minus five, so the six-byte frame carries 01.
    QTest::newRow("ChannelSelect CH3") << channelSelect(channelBit(3)) << "01 00 01 20 04 04";
    QTest::newRow("ChannelSelect none") << channelSelect(0x00) << "01 00 01 20 00 04";
    QTest::newRow("ChannelSelect all") << channelSelect(0xFF) << "01 00 01 20 FF 04";
    QTest::newRow("ChannelSelect CH8") << channelSelect(channelBit(8)) << "01 00 01 20 80 04";
    QTest::newRow("BrightValue KA 200") << brightValue(200, one) << "01 00 01 28 C8 04";
    QTest::newRow("BrightValue KA 255") << brightValue(255, one) << "01 00 01 28 FF 04";
    QTest::newRow("BrightValue KA 0") << brightValue(0, one) << "01 00 01 28 00 04";
    // A one-byte level keeps only its low eight bits: 300 is 0x12C, giving 2C, and -1 gives FF.
    QTest::newRow("BrightValue KA 300 low bits") << brightValue(300, one) << "01 00 01 28 2C 04";
    QTest::newRow("BrightValue KA -1") << brightValue(-1, one) << "01 00 01 28 FF 04";
    // A two-byte level goes low byte first: 999 is 0x03E7, sent as E7 03, and 256 becomes 00 01.
    QTest::newRow("BrightValue KB 999") << brightValue(999, two) << "01 00 02 28 E7 03 04";
    QTest::newRow("BrightValue KB 0") << brightValue(0, two) << "01 00 02 28 00 00 04";
    QTest::newRow("BrightValue KB 256") << brightValue(256, two) << "01 00 02 28 00 01 04";
    QTest::newRow("BrightValue KB 255") << brightValue(255, two) << "01 00 02 28 FF 00 04";
    QTest::newRow("BrightValue KC 500") << brightValue(500, two) << "01 00 02 28 F4 01 04";
    QTest::newRow("BrightValue KB -1") << brightValue(-1, two) << "01 00 02 28 FF FF 04";
    // A level list sends each level as two bytes, low byte first, under one command byte. Two
    // levels give length 04 and eight give 0x10.
    QTest::newRow("level list CH1 999 CH2 5")
        << brightValueList({999, 5}) << "01 00 04 28 E7 03 05 00 04";
    QTest::newRow("level list 8 zeros")
        << brightValueList(QVector<int>(8, 0))
        << "01 00 10 28 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 04";
    // joined() puts the complete channel select frame before the complete level frame, back to
    // back.
    QTest::newRow("pair KA CH3 200")
        << commandPair(0x04, 200, one).joined() << "01 00 01 20 04 04 01 00 01 28 C8 04";
    QTest::newRow("pair KB CH8 999")
        << commandPair(0x80, 999, two).joined() << "01 00 01 20 80 04 01 00 02 28 E7 03 04";
    QTest::newRow("ComForm") << comForm() << "01 00 01 2C 04 04";
    QTest::newRow("OnOffSelect all on") << onOffSelect(0xFF) << "01 00 01 34 FF 04";
    QTest::newRow("OnOffSelect 1 2 8") << onOffSelect(0x83) << "01 00 01 34 83 04";
    QTest::newRow("PageOn") << pageOn() << "01 00 01 38 01 04";
    QTest::newRow("PageCount 4") << pageCount(4) << "01 00 01 39 04 04";
    QTest::newRow("PageSelect 2") << pageSelect(2) << "01 00 01 3C 02 04";
    QTest::newRow("ParamSelect 5") << paramSelect(NetParam::ServerPort) << "01 00 01 40 05 04";
    QTest::newRow("ParamSelect client IP")
        << paramSelect(NetParam::ClientIp) << "01 00 01 40 00 04";
    // Port bytes go high byte first, the opposite of levels, and keep the low sixteen bits: 50000
    // is 0xC350, and 70000 is 0x11170, giving 11 70.
    QTest::newRow("ParamData port 50000") << paramWrite(portBytes(50000)) << "01 00 02 44 C3 50 04";
    QTest::newRow("ParamData port 70000") << paramWrite(portBytes(70000)) << "01 00 02 44 11 70 04";
    QTest::newRow("ParamData port -1") << paramWrite(portBytes(-1)) << "01 00 02 44 FF FF 04";
    QTest::newRow("ParamData client IP")
        << paramWrite(addressBytes({192, 168, 0, 230})) << "01 00 04 44 C0 A8 00 E6 04";
    // Each address part keeps only its low eight bits: 300 gives 2C and -1 gives FF.
    QTest::newRow("ParamData address 300 -1")
        << paramWrite(addressBytes({300, -1, 0, 1})) << "01 00 04 44 2C FF 00 01 04";
    QTest::newRow("ParamData MAC")
        << paramWrite(QByteArray::fromHex("AAAAAAAAAA0F")) << "01 00 06 44 AA AA AA AA AA 0F 04";
    // Read requests use their own access byte and carry no value. Their length byte does not
    // follow the write rule.
    QTest::newRow("read client IP") << paramReadRequest(NetParam::ClientIp) << "01 01 04 44 04";
    QTest::newRow("read gateway") << paramReadRequest(NetParam::Gateway) << "01 01 04 44 04";
    QTest::newRow("read subnet") << paramReadRequest(NetParam::SubnetMask) << "01 01 04 44 04";
    QTest::newRow("read DNS") << paramReadRequest(NetParam::DnsServer) << "01 01 04 44 04";
    QTest::newRow("read server IP, length 2")
        << paramReadRequest(NetParam::ServerIp) << "01 01 02 44 04";
    QTest::newRow("read server port") << paramReadRequest(NetParam::ServerPort) << "01 01 02 44 04";
    // Only the MAC request has the extra 00 byte, so it is six bytes long where the others are
    // five.
    QTest::newRow("read MAC, six bytes") << paramReadRequest(NetParam::Mac) << "01 01 04 44 00 04";
    QTest::newRow("read client port") << paramReadRequest(NetParam::ClientPort) << "01 01 02 44 04";
    // After the two leading bytes, the level is written as four zero-padded ASCII digits, so 7
    // gives 30 30 30 37.
    QTest::newRow("TextLevel 4095") << textLevel(4095) << "40 42 34 30 39 35";
    QTest::newRow("TextLevel 7") << textLevel(7) << "40 42 30 30 30 37";
    QTest::newRow("broadcast probe") << broadcastProbe() << "7F 80 81 82 83";
}

void tst_Frames::bytes()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, expected);
    QCOMPARE(protocol::hexRendering(frame), expected);
}

void tst_Frames::lengthByteMatchesDataExceptReads()
{
    const QVector<QByteArray> writes = {channelSelect(1),
                                        brightValue(7, LevelWidth::OneByte),
                                        brightValue(7, LevelWidth::TwoBytes),
                                        brightValueList({1, 2, 3, 4}),
                                        comForm(),
                                        onOffSelect(3),
                                        pageOn(),
                                        pageCount(2),
                                        pageSelect(1),
                                        paramSelect(NetParam::Mac),
                                        paramWrite(QByteArray(6, '\xAA')),
                                        paramWrite(portBytes(1))};
    for (const QByteArray &frame : writes) {
        QCOMPARE(frame.at(OffsetAccess), AccessWrite);
        // The quint8 cast keeps a length byte of 0x80 or more from reading as a negative char.
        QCOMPARE(int(quint8(frame.at(OffsetLength))), frame.size() - 5);
        QCOMPARE(frame.front(), FrameStart);
        QCOMPARE(frame.back(), FrameEnd);
    }
    // The loop reaches every parameter only while NetParam runs from 0 to NetParamCount - 1 with
    // no gaps.
    for (int i = 0; i < NetParamCount; ++i) {
        const auto param = NetParam(i);
        const QByteArray read = paramReadRequest(param);
        QCOMPARE(read.at(OffsetAccess), AccessRead);
        QCOMPARE(read.size(), param == NetParam::Mac ? 6 : 5);
        // A five-byte read would need 00 here and the six-byte MAC read would need 01. Every read
        // row above has 02 or 04.
        QVERIFY(quint8(read.at(OffsetLength)) != read.size() - 5);
    }
}

void tst_Frames::hexRenderings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("rendering");
    QTest::addColumn<QString>("chunk");
    QTest::addColumn<QString>("compact");
    // fromHex ignores case, and all three renderings print uppercase, as the 0a row shows.
    QTest::newRow("seven bytes") << QByteArray::fromHex("01000228E70304") << "01 00 02 28 E7 03 04"
                                 << " 01 00 02 28 E7 03 04 "
                                 << "01000228E70304";
    QTest::newRow("one byte") << QByteArray::fromHex("0a") << "0A"
                              << " 0A "
                              << "0A";
    // Empty input gives empty rendering and compact text, but the chunk text still has one space.
    QTest::newRow("empty") << QByteArray() << ""
                           << " "
                           << "";
    QTest::newRow("MAC write, eleven bytes")
        << paramWrite(QByteArray::fromHex("aabbccddeeff")) << "01 00 06 44 AA BB CC DD EE FF 04"
        << " 01 00 06 44 AA BB CC DD EE FF 04 "
        << "01000644AABBCCDDEEFF04";
}

void tst_Frames::hexRenderings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, rendering);
    QFETCH(QString, chunk);
    QFETCH(QString, compact);
    QCOMPARE(protocol::hexRendering(bytes), rendering);
    // The chunk text is a leading space followed by each byte and a space, which is why empty
    // input gives exactly one space.
    QCOMPARE(protocol::receiveChunkText(bytes), chunk);
    QCOMPARE(protocol::compactHex(bytes), compact);
}

// No application object is made, because these slots need no event loop.
QTEST_APPLESS_MAIN(tst_Frames)
#include "tst_frames.moc"
