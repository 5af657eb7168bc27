/*
 * Checks the protocol's frame decoder against frames made by the same builder functions the
 * program sends with, comparing each decoded item's offset and describe() text with expected
 * strings. decodeDatagram takes a whole datagram at once. A FrameDecoder is instead fed a stream
 * in pieces and flushed with finish(), and it keeps running counts of frames, errors, dropped
 * bytes and position. The tests require four things. Any split of a stream must decode the same as
 * the whole. A run of unusable bytes must become a single error naming where it began and where
 * the fault was. The frame after that run must still decode. The decoder must never buffer more
 * than MaxFrameSize bytes.
 */
#include "framedecoder.h"
#include "frames.h"

#include <QRandomGenerator>
#include <QTest>

using namespace protocol;

namespace {

// Turns a hex string into raw bytes, so rows can spell out frames byte by byte.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// "offset description" per item, so a table row shows where each item began.
QStringList summary(const QVector<Decoded> &items)
{
    QStringList lines;
    for (const Decoded &item : items) {
        // A frame is placed at its own offset and an error at the start of the bytes it dropped.
        // That start can lie before the fault the error names: "0 error BadEnd at 5 ..." began at
        // 0 and failed at 5.
        const qint64 offset = std::holds_alternative<Frame>(item)
                                  ? std::get<Frame>(item).offset
                                  : std::get<DecodeError>(item).start;
        lines.append(QString::number(offset) + ' ' + describe(item));
    }
    return lines;
}

// cuts are absolute positions in ascending order within 0..stream.size(). Each piece runs from one
// cut to the next, so cuts {3, 3} on a 10-byte stream feed [0,3), an empty piece and [3,10).
QStringList decodePieces(const QByteArray &stream, const QVector<int> &cuts)
{
    FrameDecoder decoder;
    QVector<Decoded> items;
    int from = 0;
    for (int cut : cuts) {
        items += decoder.feed(QByteArrayView(stream).sliced(from, cut - from));
        from = cut;
    }
    // Feeds the remainder after the last cut, or the whole stream when cuts is empty.
    items += decoder.feed(QByteArrayView(stream).sliced(from));
    // finish() reports whatever is still buffered, such as a frame cut off at the end. Every split
    // needs it so that its result can match a single decode.
    items += decoder.finish();
    return summary(items);
}

// Every frame the program sends, built by the same functions that send them.
struct BuiltFrame
{
    // Row name in the Qt Test table.
    const char *name;
    // The frame exactly as its builder function produces it.
    QByteArray bytes;
    // The text describe() must give for the frame.
    const char *description;
};

// Besides the ordinary frames, this covers edge cases: a level of 1 in the data, a mask of zero, a
// page count of zero, and a ParamSelect index 9 built directly with commandFrame, which describe()
// reports as unknown.
QVector<BuiltFrame> everyFrame()
{
    const auto one = LevelWidth::OneByte;
    const auto two = LevelWidth::TwoBytes;
    return {
        {"ChannelSelect CH1 CH3", channelSelect(0x05), "ChannelSelect mask=0x05 (CH1 CH3)"},
        {"ChannelSelect none", channelSelect(0x00), "ChannelSelect mask=0x00 (none)"},
        {"ChannelSelect all", channelSelect(0xFF),
         "ChannelSelect mask=0xFF (CH1 CH2 CH3 CH4 CH5 CH6 CH7 CH8)"},
        {"BrightValue KA 200", brightValue(200, one), "BrightValue level=200 (1 byte)"},
        {"BrightValue KA 1, looks like a start", brightValue(1, one),
         "BrightValue level=1 (1 byte)"},
        {"BrightValue KC 999", brightValue(999, two), "BrightValue level=999 (2 bytes)"},
        {"BrightValue KB 256", brightValue(256, two), "BrightValue level=256 (2 bytes)"},
        {"BrightValue list of 2", brightValueList({999, 5}), "BrightValue levels CH1=999 CH2=5"},
        {"BrightValue list of 4", brightValueList({999, 0, 256, 5}),
         "BrightValue levels CH1=999 CH2=0 CH3=256 CH4=5"},
        {"BrightValue list of 8", brightValueList({1, 2, 3, 4, 65535, 6, 7, 8}),
         "BrightValue levels CH1=1 CH2=2 CH3=3 CH4=4 CH5=65535 CH6=6 CH7=7 CH8=8"},
        {"ComForm", comForm(), "ComForm data=0x04"},
        {"OnOffSelect 1 2 8", onOffSelect(0x83), "OnOffSelect mask=0x83 (CH1 CH2 CH8)"},
        {"PageOn", pageOn(), "PageOn data=0x01"},
        {"PageCount 4", pageCount(4), "PageCount pages=4"},
        {"PageCount 0", pageCount(0), "PageCount pages=0"},
        {"PageSelect 2", pageSelect(2), "PageSelect page=2"},
        {"ParamSelect client IP", paramSelect(NetParam::ClientIp),
         "ParamSelect index=0 (Client IP)"},
        {"ParamSelect MAC", paramSelect(NetParam::Mac), "ParamSelect index=6 (MAC)"},
        {"ParamSelect out of table", commandFrame(Code::ParamSelect, hex("09")),
         "ParamSelect index=9 (unknown)"},
        {"ParamData address", paramWrite(addressBytes({192, 168, 0, 230})),
         "ParamData write value=C0 A8 00 E6"},
        {"ParamData port", paramWrite(portBytes(50000)), "ParamData write value=C3 50"},
        {"ParamData MAC", paramWrite(hex("AABBCCDDEE0F")),
         "ParamData write value=AA BB CC DD EE 0F"},
        {"read client IP", paramReadRequest(NetParam::ClientIp), "ParamData read length=4"},
        {"read server IP", paramReadRequest(NetParam::ServerIp), "ParamData read length=2"},
        {"read server port", paramReadRequest(NetParam::ServerPort), "ParamData read length=2"},
        {"read MAC", paramReadRequest(NetParam::Mac), "ParamData read length=4 data=00"},
        {"TextLevel 4095", textLevel(4095), "TextLevel value=4095"},
        {"TextLevel 0", textLevel(0), "TextLevel value=0"},
    };
}

} // namespace

class tst_FrameDecoder : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void commandSet_data();
    void commandSet();
    void everyReadRequest();
    void datagrams_data();
    void datagrams();
    void streamSplitAnywhere();
    void garbage_data();
    void garbage();
    void malformed_data();
    void malformed();
    void boundedMemory();
};

void tst_FrameDecoder::commandSet_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("description");
    for (const BuiltFrame &frame : everyFrame())
        QTest::newRow(frame.name) << frame.bytes << frame.description;
}

// A built frame decoded on its own must come back as exactly one Frame at offset 0, with its bytes
// unchanged.
void tst_FrameDecoder::commandSet()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, description);
    const QVector<Decoded> items = decodeDatagram(bytes);
    QCOMPARE(items.size(), 1);
    QVERIFY(std::holds_alternative<Frame>(items.first()));
    const Frame &frame = std::get<Frame>(items.first());
    QCOMPARE(frame.offset, 0);
    QCOMPARE(frame.bytes, bytes);
    QCOMPARE(describe(frame), description);
}

// The program's read requests, one per parameter, each with the length the table gives it.
void tst_FrameDecoder::everyReadRequest()
{
    // Walks every parameter index from 0 to NetParamCount - 1 through NetParam(i).
    for (int i = 0; i < NetParamCount; ++i) {
        const auto param = NetParam(i);
        // The 6-byte ParamSelect comes first, so the read request is the second item and starts at
        // offset 6.
        const QByteArray request = paramSelect(param) + paramReadRequest(param);
        const QVector<Decoded> items = decodeDatagram(request);
        QCOMPARE(items.size(), 2);
        const Frame &read = std::get<Frame>(items.at(1));
        QCOMPARE(read.command, Command::ParamData);
        QVERIFY(read.isReadRequest());
        // The read request's length byte must equal the readLength that the parameter table gives
        // for it.
        QCOMPARE(read.lengthByte(), netParamInfo(param).readLength);
        QCOMPARE(read.offset, 6);
    }
}

void tst_FrameDecoder::datagrams_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("CommandPair KB CH8 999")
        << commandPair(0x80, 999, LevelWidth::TwoBytes).joined()
        << QStringList{"0 ChannelSelect mask=0x80 (CH8)", "6 BrightValue level=999 (2 bytes)"};
    // Four 6-byte frames back to back, found at offsets 0, 6, 12 and 18.
    QTest::newRow("blink step A") << hex("01000120050401000128FF04010001200A04010001280004")
                                  << QStringList{"0 ChannelSelect mask=0x05 (CH1 CH3)",
                                                 "6 BrightValue level=255 (1 byte)",
                                                 "12 ChannelSelect mask=0x0A (CH2 CH4)",
                                                 "18 BrightValue level=0 (1 byte)"};
    QTest::newRow("client IP write")
        << paramSelect(NetParam::ClientIp) + paramWrite(addressBytes({192, 168, 0, 230}))
        << QStringList{"0 ParamSelect index=0 (Client IP)", "6 ParamData write value=C0 A8 00 E6"};
    QTest::newRow("MAC read") << paramSelect(NetParam::Mac) + paramReadRequest(NetParam::Mac)
                              << QStringList{"0 ParamSelect index=6 (MAC)",
                                             "6 ParamData read length=4 data=00"};
    QTest::newRow("page entry") << pageSelect(3) + brightValueList({10, 20, 30, 40, 50, 60, 70, 80})
                                << QStringList{"0 PageSelect page=3",
                                               "6 BrightValue levels CH1=10 CH2=20 CH3=30 CH4=40 "
                                               "CH5=50 CH6=60 CH7=70 CH8=80"};
    // An empty datagram gives no items at all, not an error.
    QTest::newRow("empty") << QByteArray() << QStringList();
}

void tst_FrameDecoder::datagrams()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QStringList, expected);
    QCOMPARE(summary(decodeDatagram(datagram)), expected);
}

// Reads can end anywhere: two cuts at every pair of positions give the same result as the
// whole stream in one piece.
void tst_FrameDecoder::streamSplitAnywhere()
{
    // Two junk bytes lead the stream, so the first item is an error at offset 0.
    QByteArray stream = hex("FF7F");
    for (const BuiltFrame &frame : everyFrame())
        stream += frame.bytes;
    // The tail holds three broken pieces that decode as one BadEnd error, followed by a good
    // ChannelSelect.
    stream += hex("0100012004") + "@B12" + hex("01FF") + channelSelect(0x11);

    const QStringList whole = decodePieces(stream, {});
    // One item per built frame, plus the two errors and the final ChannelSelect.
    QCOMPARE(whole.size(), everyFrame().size() + 3);
    QCOMPARE(whole.first(), "0 error BadStart at 0 (found 0xFF), 2 bytes dropped from 0");
    QVERIFY(whole.at(whole.size() - 2).contains("error BadEnd"));
    QCOMPARE(whole.last().section(' ', 1), "ChannelSelect mask=0x11 (CH1 CH5)");

    // Tries every pair of cut positions, including equal cuts and cuts at 0 or at the end, which
    // feed empty pieces. With n bytes that is (n + 1)(n + 2) / 2 decodes.
    for (int first = 0; first <= stream.size(); ++first) {
        for (int second = first; second <= stream.size(); ++second) {
            const QStringList pieces = decodePieces(stream, {first, second});
            // Names the cut positions of the first pair that gives a different result, instead of
            // only printing the two lists.
            if (pieces != whole)
                QFAIL(qPrintable(QStringLiteral("cuts at %1 and %2").arg(first).arg(second)));
        }
    }

    // Feeding one byte at a time is the most extreme split, and it also lets the running counters
    // be checked.
    FrameDecoder byByte;
    QVector<Decoded> items;
    for (int i = 0; i < stream.size(); ++i)
        items += byByte.feed(stream.mid(i, 1));
    items += byByte.finish();
    QCOMPARE(summary(items), whole);
    // Counts the built frames plus the final ChannelSelect; the two error items are not counted as
    // frames.
    QCOMPARE(byByte.frameCount(), qint64(everyFrame().size() + 1));
    QCOMPARE(byByte.errorCount(), 2);
    // The 2 leading junk bytes, plus 5 + 4 + 2 bytes of broken pieces that form the second error's
    // 11-byte stretch, make 13 in all.
    QCOMPARE(byByte.droppedBytes(), 2 + 5 + 4 + 2);
    // position() counts every byte fed, dropped ones included.
    QCOMPARE(byByte.position(), stream.size());
}

void tst_FrameDecoder::garbage_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("dropped");

    const QByteArray select = channelSelect(0x04);
    const QString selectText = QStringLiteral("ChannelSelect mask=0x04 (CH3)");
    // Each row yields exactly one error. Its offset is the first junk byte, and its count covers
    // the whole junk run.
    QTest::newRow("before a frame")
        << hex("FFFE") + select
        << QStringList{"0 error BadStart at 0 (found 0xFF), 2 bytes dropped from 0",
                       "2 " + selectText}
        << 2;
    QTest::newRow("between frames")
        << select + hex("003377") + select
        << QStringList{"0 " + selectText,
                       "6 error BadStart at 6 (found 0x00), 3 bytes dropped from 6",
                       "9 " + selectText}
        << 3;
    QTest::newRow("after the last frame")
        << select + hex("99")
        << QStringList{"0 " + selectText,
                       "6 error BadStart at 6 (found 0x99), 1 byte dropped from 6"}
        << 1;
    QTest::newRow("garbage only") << hex("7F80818283")
                                  << QStringList{"0 error BadStart at 0 (found 0x7F), 5 bytes "
                                                 "dropped from 0"}
                                  << 5;
    // The '@' does not start a TextLevel here, so it and the bytes after it up to the next good
    // frame are dropped together, 4 in all.
    QTest::newRow("@ that is no TextLevel")
        << QByteArray("@B1x") + select
        << QStringList{"0 error BadStart at 0 (found 0x40), 4 bytes dropped from 0",
                       "4 " + selectText}
        << 4;
    // Only the first '@' is dropped, because the second one begins a valid TextLevel "@B0001" with
    // value 1 at offset 1.
    QTest::newRow("@ before a TextLevel")
        << QByteArray("@@B0001")
        << QStringList{"0 error BadStart at 0 (found 0x40), 1 byte dropped from 0",
                       "1 TextLevel value=1"}
        << 1;
    QTest::newRow("TextLevel cut short") << QByteArray("@B12")
                                         << QStringList{"0 error BadStart at 0 (found 0x40), 4 "
                                                        "bytes dropped from 0"}
                                         << 4;
    // The 01 at offset 1 could start a frame, but the FF after it cannot continue one. It is
    // dropped with the rest, giving one error of 4 bytes from offset 0.
    QTest::newRow("false start joins the garbage")
        << hex("AA01FFBB") + select
        << QStringList{"0 error BadStart at 0 (found 0xAA), 4 bytes dropped from 0",
                       "4 " + selectText}
        << 4;
}

void tst_FrameDecoder::garbage()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, expected);
    QFETCH(int, dropped);
    FrameDecoder decoder;
    QVector<Decoded> items = decoder.feed(input);
    // finish() is called so that bytes still held at the end of input are reported as well.
    items += decoder.finish();
    QCOMPARE(summary(items), expected);
    QCOMPARE(decoder.droppedBytes(), dropped);
    // Every row's junk, however long, counts as a single error.
    QCOMPARE(decoder.errorCount(), 1);
}

void tst_FrameDecoder::malformed_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("expected");

    const QByteArray next = onOffSelect(0x0F);
    const auto nextAt = [](int offset) {
        return QStringLiteral("%1 OnOffSelect mask=0x0F (CH1 CH2 CH3 CH4)").arg(offset);
    };
    // The length byte 01 of a bad one-byte frame is a false start; it stays in the one error.
    QTest::newRow("bad end") << hex("01000120050501") + next
                             << QStringList{"0 error BadEnd at 5 (found 0x05), 7 bytes dropped "
                                            "from 0",
                                            nextAt(7)};
    QTest::newRow("bad end of a level list")
        << hex("01000428E7030500FF") + next
        << QStringList{"0 error BadEnd at 8 (found 0xFF), 9 bytes dropped from 0", nextAt(9)};
    // Only two bytes are lost. Decoding resumes right after the bad access byte, so the
    // OnOffSelect at offset 2 still decodes.
    QTest::newRow("bad access")
        << hex("0102") + next
        << QStringList{"0 error BadAccess at 1 (found 0x02), 2 bytes dropped from 0", nextAt(2)};
    QTest::newRow("unknown command")
        << hex("0100012A0504") + next
        << QStringList{"0 error UnknownCommand at 3 (found 0x2A), 6 bytes dropped from 0",
                       nextAt(6)};
    // A read-form frame of a command that has no read is reported as an unknown command, at the
    // command byte at offset 3.
    QTest::newRow("read of a command that has none")
        << hex("0101012004") + next
        << QStringList{"0 error UnknownCommand at 3 (found 0x20), 5 bytes dropped from 0",
                       nextAt(5)};
    QTest::newRow("ChannelSelect length 2")
        << hex("01000220050504") + next
        << QStringList{"0 error BadLength at 2 (found 0x02), 7 bytes dropped from 0", nextAt(7)};
    QTest::newRow("BrightValue length 3")
        << hex("0100032811223304") + next
        << QStringList{"0 error BadLength at 2 (found 0x03), 8 bytes dropped from 0", nextAt(8)};
    QTest::newRow("ParamData write length 5")
        << hex("01000544112233445504") + next
        << QStringList{"0 error BadLength at 2 (found 0x05), 10 bytes dropped from 0", nextAt(10)};
    QTest::newRow("read request length 6")
        << hex("0101064404") + next
        << QStringList{"0 error BadLength at 2 (found 0x06), 5 bytes dropped from 0", nextAt(5)};
    QTest::newRow("MAC read form with length 2")
        << hex("010102440004") + next
        << QStringList{"0 error BadEnd at 4 (found 0x00), 6 bytes dropped from 0", nextAt(6)};
    QTest::newRow("MAC read without its end")
        << hex("010104440005") + next
        << QStringList{"0 error BadEnd at 5 (found 0x05), 6 bytes dropped from 0", nextAt(6)};
    // A length of 0x10 runs past the 12 bytes given, so the fault is at the end of input. Even so,
    // only the 6 bytes before the next start are dropped, and the OnOffSelect at 6 still decodes.
    QTest::newRow("length longer than the datagram")
        << hex("01001028E703") + next
        << QStringList{"0 error Truncated at 12 (end of input), 6 bytes dropped from 0", nextAt(6)};
    // A partial frame at the end is reported as Truncated at the input's length, 11 here, with the
    // 5 bytes from its start dropped.
    QTest::newRow("frame cut short at the end")
        << next + hex("01000228E7")
        << QStringList{nextAt(0), "6 error Truncated at 11 (end of input), 5 bytes dropped from 6"};
    QTest::newRow("start byte alone")
        << next + hex("01")
        << QStringList{nextAt(0), "6 error Truncated at 7 (end of input), 1 byte dropped from 6"};
    // Two bad frames next to each other merge into one 12-byte error that names only the first
    // fault.
    QTest::newRow("two bad frames, one stretch")
        << hex("010001200505") + hex("01000128FF05") + next
        << QStringList{"0 error BadEnd at 5 (found 0x05), 12 bytes dropped from 0", nextAt(12)};
}

void tst_FrameDecoder::malformed()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, expected);
    // decodeDatagram reports a frame cut off at the datagram's end by itself, as the Truncated
    // rows show, without a separate finish step.
    QCOMPARE(summary(decodeDatagram(input)), expected);
}

// However the bytes come, the decoder never holds more than one frame.
void tst_FrameDecoder::boundedMemory()
{
    FrameDecoder decoder;
    int mostBuffered = 0;
    qint64 frames = 0;
    // Uses the callback form of feed, so no item list builds up. Each Frame adds 1 to frames
    // through the bool-to-int conversion.
    const auto count = [&frames](const Decoded &item) {
        frames += std::holds_alternative<Frame>(item);
    };
    // Starts of the longest frame that never reach their end byte, over and over.
    const QByteArray openFrame = hex("01001028") + QByteArray(16, '\x22');
    // Feeds 20000 open frames of 20 bytes each; every start waits for an end byte that never
    // comes.
    for (int i = 0; i < 20000; ++i) {
        decoder.feed(openFrame, count);
        // Measured after each feed, this keeps the largest number of bytes held at any point
        // between feeds.
        mostBuffered = std::max(mostBuffered, decoder.bufferedBytes());
    }
    // A fixed seed makes the noise, and any frames it happens to form, the same on every run.
    QRandomGenerator random(7);
    QByteArray noise(4096, '\0');
    for (int i = 0; i < 256; ++i) {
        // fillRange writes noise.size() / 4 = 1024 32-bit words, which refills all 4096 bytes on
        // each round.
        random.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
        for (int at = 0; at < noise.size(); at += 1 + i % 37) {
            // Pieces are 1 + i % 37 bytes long, so 1 to 37. The last piece is clipped to what
            // remains: at i = 36 the 4096 bytes go as 110 pieces of 37 and one of 26.
            decoder.feed(QByteArrayView(noise).sliced(at, std::min(1 + i % 37, 4096 - at)), count);
            mostBuffered = std::max(mostBuffered, decoder.bufferedBytes());
        }
    }
    // Noise can form frames by chance, so only the count after this point is checked exactly.
    const qint64 framesInNoise = frames;
    // Zeros settle whatever candidate the noise left open: none of them can end on a zero.
    decoder.feed(QByteArray(MaxFrameSize, '\0') + pageSelect(4), count);
    decoder.finish(count);
    // Checked against the largest amount buffered after any single feed, not during one.
    QVERIFY(mostBuffered <= MaxFrameSize);
    // The zeros and finish() together must add exactly one frame, the PageSelect.
    QCOMPARE(frames, framesInNoise + 1);
    // position() must equal every byte fed: 20000 × 20 open-frame bytes, 256 × 4096 noise bytes,
    // MaxFrameSize zeros and the 6-byte PageSelect.
    QCOMPARE(decoder.position(), 20000 * openFrame.size() + 256 * 4096 + MaxFrameSize + 6);
}

// Creates no application object, since these tests use no widgets or event loop.
QTEST_APPLESS_MAIN(tst_FrameDecoder)
#include "tst_framedecoder.moc"
