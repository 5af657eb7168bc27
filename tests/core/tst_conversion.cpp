/*
 * Data-driven Qt tests of the two integer parsers from conversion.h: toInt for decimal text and
 * hexToInt for hexadecimal text. Each _data slot fills a table, and QTest runs the matching slot
 * once per row, fetching the columns in the order they were added. Rows expected to parse compare
 * the number returned. Rows expected to fail must raise AppError, and for decimal text the message
 * must quote the input exactly.
 */
#include "conversion.h"

#include <QTest>

class tst_Conversion : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void decimal_data();
    void decimal();
    void hexadecimal_data();
    void hexadecimal();
};

void tst_Conversion::decimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("level") << "200" << true << 200;
    QTest::newRow("leading zeros") << "000" << true << 0;
    QTest::newRow("plus sign") << "+7" << true << 7;
    QTest::newRow("minus one") << "-1" << true << -1;
    QTest::newRow("int max") << "2147483647" << true << 2147483647;
    // Written as -2147483647 - 1 because 2147483648 on its own is not an int literal, so
    // -2147483648 would not be an int expression.
    QTest::newRow("int min") << "-2147483648" << true << int(-2147483647 - 1);
    QTest::newRow("above int max") << "2147483648" << false << 0;
    QTest::newRow("below int min") << "-2147483649" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("sign only") << "-" << false << 0;
    QTest::newRow("letters") << "abc" << false << 0;
    QTest::newRow("blank inside") << "1 2" << false << 0;
    QTest::newRow("leading blank") << " 12" << false << 0;
    QTest::newRow("line break") << "12\r\n" << false << 0;
    QTest::newRow("hex prefix") << "0x10" << false << 0;
    QTest::newRow("arabic-indic digit") << QString::fromUtf8("\u0661") << false << 0;
}

void tst_Conversion::decimal()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    // Only valid rows carry a meaningful value; the 0 in invalid rows is never compared.
    if (valid) {
        QCOMPARE(toInt(text), value);
        return;
    }
    try {
        toInt(text);
        // Reached only when toInt returned normally, so a row marked invalid that still parses
        // fails here instead of passing.
        QFAIL("no error raised");
    } catch (const AppError &error) {
        QCOMPARE(error.message(), QStringLiteral("''%1'' is not a valid integer value").arg(text));
    }
}

void tst_Conversion::hexadecimal_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value"); // -1: must fail
    QTest::newRow("upper") << "AA" << 0xAA;
    QTest::newRow("lower") << "0f" << 0x0F;
    QTest::newRow("single digit") << "7" << 7;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("not hex") << "G1" << -1;
    QTest::newRow("sign") << "-1" << -1;
    QTest::newRow("prefix") << "0x1" << -1;
}

void tst_Conversion::hexadecimal()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    if (value >= 0) {
        QCOMPARE(hexToInt(text), value);
        return;
    }
    QVERIFY_THROWS_EXCEPTION(AppError, hexToInt(text));
}

QTEST_APPLESS_MAIN(tst_Conversion)
#include "tst_conversion.moc"
