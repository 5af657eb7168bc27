// The page download without a window: its frames, and when it asks for a page's levels and
// reports a page sent, on a dry-run serial port; where it stops when something fails.

#include "conversion.h"
#include "dryrunbench.h"
#include "formdriver.h"
#include "pagedownloadrunner.h"

#include <QTest>

namespace {

// Four pages of eight values as strings, indexed by page minus one. The download reads only the
// first `channels` values of a page, and no row with 8 channels reaches page 4. Each value goes
// out as two little-endian bytes, e.g. 999 as E7 03, 4095 as FF 0F and -1 as FF FF.
const QVector<QStringList> Pages = {
    {"999", "0", "256", "5", "7", "8", "9", "10"},
    {"1", "2", "3", "4", "5", "6", "7", "8"},
    {"000", "0", "0", "0", "0", "0", "0", "0"},
    {"4095", "000", "001", "-1", "x", "x", "x", "x"}, // past CH4 nothing is read
};

// The expected frame for the page count, written as "0%1", which makes one hex byte only for
// counts 0 to 9.
QString count(int pages)
{
    return QStringLiteral("frame 01 00 01 39 0%1 04").arg(pages);
}
const QString On = QStringLiteral("frame 01 00 01 38 01 04");
// The expected events for one page, in order: its levels are asked for, then its select frame and
// its values frame go out, then the page is reported sent.
QStringList page(int page, const QString &values)
{
    return {QStringLiteral("levels %1").arg(page),
            QStringLiteral("frame 01 00 01 3C 0%1 04").arg(page), QStringLiteral("frame ") + values,
            QStringLiteral("sent %1").arg(page)};
}

} // namespace

class tst_PageDownloadRunner : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void download_data();
    void download();
};

void tst_PageDownloadRunner::download_data()
{
    QTest::addColumn<int>("maxPage");
    QTest::addColumn<int>("channels");
    QTest::addColumn<QVector<QStringList>>("pages");
    QTest::addColumn<int>("failAt"); // the write that fails; -1 none
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("error");

    // The values frame's third byte is its payload length: 08 for four channels of two bytes each.
    QTest::newRow("4 pages, CH4") << 4 << 4 << Pages << -1
                                  << QStringList{count(4), On} +
                                         page(1, "01 00 08 28 E7 03 00 00 00 01 05 00 04") +
                                         page(2, "01 00 08 28 01 00 02 00 03 00 04 00 04") +
                                         page(3, "01 00 08 28 00 00 00 00 00 00 00 00 04") +
                                         page(4, "01 00 08 28 FF 0F 00 00 01 00 FF FF 04")
                                  << QString();
    QTest::newRow("MAX PAGE 0: the count and page mode only")
        << 0 << 8 << Pages << -1 << QStringList{count(0), On} << QString();
    // With eight channels, 4 leading bytes, 16 bytes of values and the closing 04 make 21.
    QTest::newRow("CH8: 21 bytes")
        << 1 << 8 << Pages << -1
        << QStringList{count(1), On} +
               page(1, "01 00 10 28 E7 03 00 00 00 01 05 00 07 00 08 00 09 00 0A 00 04")
        << QString();
    QTest::newRow("CH2: 9 bytes") << 1 << 2 << Pages << -1
                                  << QStringList{count(1), On} +
                                         page(1, "01 00 04 28 E7 03 00 00 04")
                                  << QString();

    QVector<QStringList> badSecondPage = Pages;
    badSecondPage[1][3] = QStringLiteral("4x");
    // Page 2's CH4 fails to parse after its levels are asked for, so neither its select frame nor
    // any later page is written.
    QTest::newRow("not an integer on page 2: ends before page 2 goes")
        << 3 << 4 << badSecondPage << -1
        << QStringList{count(3), On} + page(1, "01 00 08 28 E7 03 00 00 00 01 05 00 04") +
               QStringList{"levels 2"}
        << "''4x'' is not a valid integer value";
    // With failAt 3, the count, page-mode and select frames are recorded. The fourth write, page
    // 1's values, fails, so no "sent 1" follows.
    QTest::newRow("failed write of page 1's values: not reported sent")
        << 2 << 2 << Pages << 3 << QStringList{count(2), On, "levels 1", "frame 01 00 01 3C 01 04"}
        << "write 3 failed";
    // Both checks reject the run before its first write, so no event at all is seen.
    QTest::newRow("MAX PAGE 5: nothing sent")
        << 5 << 8 << Pages << -1 << QStringList{}
        << "MAX PAGE 5: the page store holds 4 pages at most. Nothing was sent.";
    QTest::newRow("3 channels: nothing sent")
        << 1 << 3 << Pages << -1 << QStringList{} << "A page carries 2, 4 or 8 channels, not 3.";
}

void tst_PageDownloadRunner::download()
{
    QFETCH(int, maxPage);
    QFETCH(int, channels);
    QFETCH(QVector<QStringList>, pages);
    QFETCH(int, failAt);
    QFETCH(QStringList, events);
    QFETCH(QString, error);

    DryRunBench bench(true, false);
    bench.failAt = failAt;
    QStringList seen;
    // Each completed write appends its bytes in hex, `made` being the number of writes so far.
    // This interleaves the frames with the source's callbacks in the order they happened.
    bench.afterWrite = [&](int made) {
        seen.append(QStringLiteral("frame ") + hexOf(bench.writes.at(made - 1).bytes));
    };
    PageSource source;
    source.levels = [&](int page) {
        seen.append(QStringLiteral("levels %1").arg(page));
        // Pages are numbered from 1.
        return pages.at(page - 1);
    };
    source.sent = [&](int page) { seen.append(QStringLiteral("sent %1").arg(page)); };

    QString thrown;
    try {
        // An AppError ends the run; an empty message means the run finished without error.
        PageDownloadRunner(bench.session().sender()).run(maxPage, channels, source);
    } catch (const AppError &e) {
        thrown = e.message();
    }
    QCOMPARE(seen, events);
    QCOMPARE(thrown, error);
}

QTEST_GUILESS_MAIN(tst_PageDownloadRunner)
#include "tst_pagedownloadrunner.moc"
