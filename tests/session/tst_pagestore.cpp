#include "conversion.h"
#include "descriptorsusedup.h"
#include "pagestore.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Page 1 whole, page 2 with two keys of eight in other cases, no page 3 or 4.
const QByteArray Store = "[PAGE1]\nCH1=1\nCH2=2\nCH3=3\nCH4=4\nCH5=5\nCH6=6\nCH7=7\nCH8=8\n"
                         "[page2]\nch1=21\nCh3 = 23\n";
const QStringList PageOne{"1", "2", "3", "4", "5", "6", "7", "8"};

} // namespace

// The page store without a window: the pages of one file and the page the editor holds.
class tst_PageStore : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();

    void switchesSaveThePageLeftAndReadThePageSelected();
    void firstSwitchSavesPageOneOnlyWhenEdited_data();
    void firstSwitchSavesPageOneOnlyWhenEdited();
    void missingFileReadsDefaultsAndIsNotMade();
    void failedWriteChangesNothing();
    void storeThatCannotBeReadIsNotSavedOver();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("default.ini")); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void tst_PageStore::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_PageStore::switchesSaveThePageLeftAndReadThePageSelected()
{
    QVERIFY(writeFile(path(), Store));
    PageStore store(path());
    QSignalSpy changed(&store, &PageStore::changed);
    QCOMPARE(store.start(), PageOne);
    QCOMPARE(store.currentPage(), QStringLiteral("START"));

    QCOMPARE(store.switchTo(2, PageOne),
             QStringList({"21", "000", "23", "000", "000", "000", "000", "000"}));
    QCOMPARE(store.currentPage(), QStringLiteral("PAGE2"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(readFile(path()), Store); // page 1 as read: nothing to save

    const QStringList edited{"9", "", " 8", "\"7\"", "6", "5", "4", "3"};
    QCOMPARE(store.switchTo(1, edited), PageOne);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(store.currentPage(), QStringLiteral("PAGE1"));
    QCOMPARE(store.read(2), edited);
    // In place, the keys' own spelling kept, the missing ones added after the last.
    QCOMPARE(readFile(path()),
             QByteArray("[PAGE1]\nCH1=1\nCH2=2\nCH3=3\nCH4=4\nCH5=5\nCH6=6\nCH7=7\nCH8=8\n"
                        "[page2]\nch1=9\nCh3 = \" 8\"\nCH2=\nCH4=\"\"7\"\"\nCH5=6\nCH6=5\nCH7=4\n"
                        "CH8=3\n"));
}

void tst_PageStore::firstSwitchSavesPageOneOnlyWhenEdited_data()
{
    QTest::addColumn<QStringList>("editor");
    QTest::addColumn<QStringList>("pageOneAfter");

    QTest::newRow("as read") << PageOne << PageOne;
    const QStringList edited = QStringList{"77"} + PageOne.mid(1);
    QTest::newRow("edited") << edited << edited;
}

void tst_PageStore::firstSwitchSavesPageOneOnlyWhenEdited()
{
    QFETCH(QStringList, editor);
    QFETCH(QStringList, pageOneAfter);

    QVERIFY(writeFile(path(), Store));
    PageStore store(path());
    store.start();
    store.switchTo(3, editor);
    QCOMPARE(store.read(1), pageOneAfter);
    QCOMPARE(readFile(path()).contains("[PAGE3]"), false); // page 3 only read
}

void tst_PageStore::missingFileReadsDefaultsAndIsNotMade()
{
    PageStore store(path());
    QSignalSpy changed(&store, &PageStore::changed);
    QCOMPARE(store.start(), QStringList(8, QStringLiteral("000")));
    QCOMPARE(store.switchTo(4, QStringList(8, QStringLiteral("000"))),
             QStringList(8, QStringLiteral("000")));
    QCOMPARE(changed.size(), 1);
    QVERIFY(!QFile::exists(path()));
}

void tst_PageStore::failedWriteChangesNothing()
{
    QVERIFY(writeFile(path(), Store));
    PageStore store(path());
    store.start();
    store.switchTo(2, PageOne);
    QVERIFY(QFile::remove(path()));
    QVERIFY(QDir().mkdir(path())); // even root cannot write over a directory
    QSignalSpy changed(&store, &PageStore::changed);

    try {
        store.switchTo(3, PageOne);
        QFAIL("the switch wrote over a directory");
    } catch (const AppError &error) {
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(path())),
                 qPrintable(error.message()));
    }
    QCOMPARE(store.currentPage(), QStringLiteral("PAGE2"));
    QCOMPARE(changed.size(), 0);
}

// No descriptor left, the store cannot be read: a page it holds must not come up as defaults,
// which the next switch would save over it.
void tst_PageStore::storeThatCannotBeReadIsNotSavedOver()
{
    QVERIFY(writeFile(path(), Store));
    const QStringList pageTwo{"21", "000", "23", "000", "000", "000", "000", "000"};
    const QStringList defaults(8, QStringLiteral("000"));
    PageStore store(path());
    QSignalSpy changed(&store, &PageStore::changed);
    {
        DescriptorsUsedUp descriptors;
        if (!descriptors.active())
            QSKIP("the descriptor limit cannot be lowered here");
        QVERIFY_THROWS_EXCEPTION(AppError, store.start());
    }
    // The editor holds the defaults; page 1 was not seen, so the first switch keeps it.
    QCOMPARE(store.switchTo(2, defaults), pageTwo);
    QCOMPARE(readFile(path()), Store);

    QCOMPARE(store.start(), PageOne);
    changed.clear();
    {
        DescriptorsUsedUp descriptors;
        QVERIFY(descriptors.active());
        QVERIFY_THROWS_EXCEPTION(AppError, store.switchTo(3, PageOne));
    }
    QCOMPARE(store.currentPage(), QStringLiteral("START"));
    QCOMPARE(changed.size(), 0);
    QCOMPARE(store.switchTo(2, PageOne), pageTwo);
    QCOMPARE(readFile(path()), Store);
}

QTEST_GUILESS_MAIN(tst_PageStore)
#include "tst_pagestore.moc"
