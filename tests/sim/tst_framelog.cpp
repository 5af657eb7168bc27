/*
 * Tests FrameLog and logLine without a GUI. The log is a model that keeps only its newest lines
 * and signals each row it drops. Each log line names the link, then the decoded frame or decode
 * error, and marks frames the model ignored.
 */
#include "framelog.h"
#include "frames.h"

#include <QSignalSpy>
#include <QTest>

using namespace protocol;
using namespace sim;

// The window's bounded log of decoded frames.
class tst_FrameLog : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void keepsTheNewestLines();
    void lineNamesLinkAndMarksIgnoredFrames_data();
    void lineNamesLinkAndMarksIgnoredFrames();
};

void tst_FrameLog::keepsTheNewestLines()
{
    FrameLog log(3);
    QSignalSpy removed(&log, &QAbstractItemModel::rowsRemoved);
    for (int i = 1; i <= 5; ++i)
        log.append(QStringLiteral("line %1").arg(i));
    QCOMPARE(log.rowCount(), 3);
    QCOMPARE(log.line(0), QStringLiteral("line 3"));
    QCOMPARE(log.data(log.index(2)).toString(), QStringLiteral("line 5"));
    QCOMPARE(removed.count(), 2); // a view drops the oldest rows as they go
    QCOMPARE(log.data(log.index(3)), QVariant());
}

void tst_FrameLog::lineNamesLinkAndMarksIgnoredFrames_data()
{
    QTest::addColumn<QString>("link");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Effect>("effect");
    QTest::addColumn<QString>("line");

    // The link name is padded to six characters plus a space: "UDP" takes four spaces and "SERIAL"
    // one. Unchanged adds no mark; only Ignored appends "  (ignored)". In the error row, 0x7A is
    // the byte 'z'.
    QTest::newRow("taken") << "UDP" << channelSelect(0x04) << Effect::Changed
                           << "UDP    ChannelSelect mask=0x04 (CH3)";
    QTest::newRow("repeat") << "PTY" << channelSelect(0x04) << Effect::Unchanged
                            << "PTY    ChannelSelect mask=0x04 (CH3)";
    QTest::newRow("not for this model")
        << "SERIAL" << brightValue(200, LevelWidth::OneByte) << Effect::Ignored
        << "SERIAL BrightValue level=200 (1 byte)  (ignored)";
    QTest::newRow("decode error")
        << "TCP" << QByteArray("zz") << Effect::Ignored
        << "TCP    error BadStart at 0 (found 0x7A), 2 bytes dropped from 0";
}

void tst_FrameLog::lineNamesLinkAndMarksIgnoredFrames()
{
    QFETCH(QString, link);
    QFETCH(QByteArray, bytes);
    QFETCH(Effect, effect);
    const QVector<Decoded> decoded = decodeDatagram(bytes);
    // Each datagram here decodes to exactly one item, frame or error, so item 0 is the one logged.
    QCOMPARE(decoded.size(), 1);
    QTEST(logLine(Reception{link, decoded.at(0), effect}), "line");
}

QTEST_GUILESS_MAIN(tst_FrameLog)
#include "tst_framelog.moc"
