// The page panel of "KB-PAGE" driven through the real main window: the page store file in a
// directory of the test's own, the download checked at a pty and at loopback receivers.

#include "brightnesstab.h"
#include "fileview.h"
#include "formrig.h"
#include "modalmessages.h"
#include "pagepanel.h"
#include "pagestore.h"
#include "targetlist.h"
#include "testfiles.h"
#include "tform2.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtEndian>
#include <sys/inotify.h>
#include <tuple>
#include <unistd.h>

namespace {

// A store as a user may leave it: CR LF line ends, comments, a section of someone else's,
// names in other cases, a value of four characters, an empty value, a page with only some
// of its keys and a page that is missing.
const QByteArray EditorStore = "; K-Series page store\r\n"
                               "# kept by hand\r\n"
                               "\r\n"
                               "[Network]\r\n"
                               "Server=127.0.0.1\r\n"
                               "\r\n"
                               "[PAGE1]\r\n"
                               "CH1=1234\r\n"
                               "CH2=\r\n"
                               "CH3=7\r\n"
                               "CH4=08\r\n"
                               "CH5=500\r\n"
                               "CH6=600\r\n"
                               "CH7=700\r\n"
                               "CH8=800\r\n"
                               "\r\n"
                               "[page2]\r\n"
                               "ch1=21\r\n"
                               "Ch2 = 22\r\n"
                               "ch3=23\r\n"
                               "ch4=24\r\n"
                               "ch5=25\r\n"
                               "ch6=26\r\n"
                               "ch7=27\r\n"
                               "ch8=28\r\n"
                               "; page 3 has two keys of eight\r\n"
                               "[PAGE3]\r\n"
                               "CH1=31\r\n"
                               "CH5=35\r\n";

// Four pages that all hold numbers: 1..8; 999, 0, 256, 5 ...; only CH1; none at all.
const QByteArray DownloadStore = "[PAGE1]\n"
                                 "CH1=1\nCH2=2\nCH3=3\nCH4=4\nCH5=5\nCH6=6\nCH7=7\nCH8=8\n"
                                 "[PAGE2]\n"
                                 "CH1=999\nCH2=0\nCH3=256\nCH4=5\nCH5=10\nCH6=20\nCH7=30\nCH8=40\n"
                                 "[PAGE3]\n"
                                 "CH1=300\n";

QString pageCountHex(int n)
{
    return QStringLiteral("01 00 01 39 %1 04").arg(n, 2, 16, QLatin1Char('0')).toUpper();
}
const QString PageOnHex = QStringLiteral("01 00 01 38 01 04");
QString pageSelectHex(int page)
{
    return QStringLiteral("01 00 01 3C 0%1 04").arg(page);
}
QString valuesHex(const QString &levels)
{
    const int length = int(bytes(levels).size());
    return QStringLiteral("01 00 %1 28 %2 04")
        .arg(length, 2, 16, QLatin1Char('0'))
        .arg(levels)
        .toUpper();
}

// The values frames of the download store, page 1 with CH1 edited to 77.
const QString Page1Edited = valuesHex("4D 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00");
const QString Page2Values = valuesHex("E7 03 00 00 00 01 05 00 0A 00 14 00 1E 00 28 00");
const QString Page3Values = valuesHex("2C 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00");
const QString Page4Values = valuesHex("00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00");

// The values frame of eight level texts, each two bytes, low byte first.
QString valuesOf(const QStringList &levels)
{
    QStringList pairs;
    for (const QString &level : levels) {
        const int value = level.toInt();
        pairs << QStringLiteral("%1 %2")
                     .arg(value & 0xFF, 2, 16, QLatin1Char('0'))
                     .arg((value >> 8) & 0xFF, 2, 16, QLatin1Char('0'));
    }
    return valuesHex(pairs.join(u' '));
}

// Counts how often one file is opened, from the start to the call of count(). Its closes are
// watched too: inotify merges an event into the same one just before it.
class OpenCounter
{
public:
    explicit OpenCounter(const QString &path)
        : m_name(QFile::encodeName(QFileInfo(path).fileName())),
          m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        const QByteArray directory = QFile::encodeName(QFileInfo(path).absolutePath());
        m_watching = m_fd >= 0 && inotify_add_watch(m_fd, directory.constData(),
                                                    IN_OPEN | IN_CLOSE_NOWRITE) >= 0;
    }
    ~OpenCounter()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Q_DISABLE_COPY_MOVE(OpenCounter)

    bool watching() const { return m_watching; }
    int count()
    {
        alignas(inotify_event) char buffer[4096];
        ssize_t size;
        while ((size = ::read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < size;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                if ((event->mask & IN_OPEN) && event->len > 0 && m_name == event->name)
                    ++m_opens;
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        return m_opens;
    }

private:
    QByteArray m_name;
    int m_fd;
    bool m_watching = false;
    int m_opens = 0;
};

QByteArray utf16BigEndian(const QString &text)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToBigEndian<char16_t>(text.utf16(), text.size(), bytes.data());
    return "\xFE\xFF" + bytes;
}

QStringList entriesOf(const QString &path)
{
    return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Finds controls of a main window by their names; shared by the rig and the start-up test,
// which builds its window after writing the store.
class PageControls
{
public:
    // "KB-PAGE" made, as when it has been shown.
    explicit PageControls(TForm1 *window) : m_window(window) { window->buildDeferredParts(); }

    QLineEdit *levelBox(int channel) const
    {
        return control<QLineEdit>(m_window, QStringLiteral("Memo%1").arg(28 + channel));
    }
    QScrollBar *slider(int channel) const
    {
        return control<QScrollBar>(m_window, QStringLiteral("ScrollBar%1").arg(28 + channel));
    }
    QStringList levels() const
    {
        QStringList texts;
        for (int channel = 1; channel <= 8; ++channel)
            texts << levelBox(channel)->text();
        return texts;
    }
    void typeLevels(const QStringList &texts) const
    {
        for (int channel = 1; channel <= texts.size(); ++channel)
            typeInto(levelBox(channel), texts.at(channel - 1));
    }
    QRadioButton *pageButton(int page) const
    {
        return control<QRadioButton>(m_window, QStringLiteral("RadioButton%1").arg(12 + page));
    }
    int checkedPage() const
    {
        int checked = 0;
        for (int page = 1; page <= 4; ++page) {
            if (pageButton(page)->isChecked())
                checked = checked ? -1 : page; // -1: more than one
        }
        return checked;
    }
    void clickPage(int page) const { clickControl(pageButton(page)); }
    QLineEdit *maxPageBox() const { return control<QLineEdit>(m_window, QStringLiteral("Memo28")); }

private:
    QWidget *m_window;
};

// The main window bench with a pty and two loopback controllers, and a page store of its own.
class PageRig : public FormRig, public PageControls
{
public:
    explicit PageRig(const QStringList &targets = {QStringLiteral("127.0.0.2"),
                                                   QStringLiteral("127.0.0.10")})
        : FormRig(targets), PageControls(&form())
    {
        for (int page = 1; page <= 4; ++page) {
            QObject::connect(pageButton(page), &QRadioButton::toggled, [this, page](bool on) {
                if (on)
                    pagesChecked << page;
            });
        }
    }

    QString storePath() { return session().pageStoreFile(); }
    QString currentPage() { return session().pageStore().currentPage(); }
    bool writeStore(const QByteArray &bytes) { return writeFile(storePath(), bytes); }
    QByteArray store() { return readFile(storePath()); }

    // The panel started afresh over the store as it now is: no page current.
    void startUp()
    {
        find<PagePanel>(QStringLiteral("Panel7"))->startUp(session().pageStore().start());
        pagesChecked.clear();
    }
    // Page 1 of the store current, as after a switch to it.
    void makePageOneCurrent()
    {
        clickPage(2);
        clickPage(1);
        pagesChecked.clear();
    }
    void setMaxPage(const QString &text) { typeInto(maxPageBox(), text); }
    void dataSend() { click(QStringLiteral("Button21")); }
    // The DATA memo as MONITOR shows it: hidden, it reads the store only once shown.
    QString dataMemo()
    {
        form().monitorWindow()->show();
        return control<FileView>(form().monitorWindow(), QStringLiteral("Memo3"))->text();
    }

    // The frames of every datagram that `address` received, one per datagram.
    QStringList datagramsAt(const QVector<UdpReceiver::Datagram> &datagrams, const QString &address)
    {
        QStringList frames;
        for (const UdpReceiver::Datagram &datagram : datagrams) {
            if (datagram.to == address)
                frames << hexOf(datagram.data);
        }
        return frames;
    }

    QList<int> pagesChecked; // each page button as it became checked
};

QByteArray joined(const QStringList &hexFrames)
{
    QByteArray all;
    for (const QString &frame : hexFrames)
        all += bytes(frame);
    return all;
}

} // namespace

class tst_PagePanel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsAndNames();
    void maxPageSteps_data();
    void maxPageSteps();
    void maxPageArrowsByKeyboard();

    void startUpLoadsPageOneAndWritesNothing();
    void shownLateItHasPageOneAsReadAtStart();
    void firstSwitchKeepsEditsOfPageOne_data();
    void firstSwitchKeepsEditsOfPageOne();
    void switchesSaveInPlaceAndLoadWhole();
    void switchToTheCheckedPageDoesNothing();
    void switchReadsTheStoreOnceForItselfAndOnceForTheDataMemo_data();
    void switchReadsTheStoreOnceForItselfAndOnceForTheDataMemo();
    void switchOverAUtf16Store();
    void storeInTheWorkingDirectory();
    void unwritableStoreFailsTheSwitchAtItsFirstStep();

    void download_data();
    void download();
    void downloadStepsThroughPagesAndBack();
    void downloadSendsTheEditorAndTheStore_data();
    void downloadSendsTheEditorAndTheStore();
    void downloadFollowsTheChannelGroup();
    void downloadToTickedTargetsOnly();
    void downloadEndsAtAPageThatIsNoNumber();
    void downloadRefused_data();
    void downloadRefused();
    void downloadEndsAtAFailedSwitch();

    void oneBoxThroughTheWindow_data();
    void oneBoxThroughTheWindow();
};

void tst_PagePanel::controlsAndNames()
{
    PageRig rig;
    QVERIFY(rig.showActive()); // the tab sheets take their size when shown
    auto *panel = rig.find<QFrame>(QStringLiteral("Panel7"));
    auto *sheet = rig.find<QWidget>(QStringLiteral("TabSheet4"));
    QVERIFY(sheet->isAncestorOf(panel));
    // Below the rows and the master slider, inside the sheet.
    const QWidget *rows = rig.form().panels().tab(TabId::KBPage);
    QVERIFY(!panel->geometry().intersects(rows->geometry()));
    QVERIFY(sheet->contentsRect().contains(panel->geometry()));
    for (QWidget *child : panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        QVERIFY2(panel->rect().contains(child->geometry()), qPrintable(child->objectName()));

    const QList<QPair<QString, QString>> names{
        {"Label20", "MAX PAGE"},          {"Memo28", "MAX PAGE"},
        {"SpinButton2Up", "MAX PAGE up"}, {"SpinButton2Down", "MAX PAGE down"},
        {"RadioButton13", "Page1"},       {"RadioButton14", "Page2"},
        {"RadioButton15", "Page3"},       {"RadioButton16", "Page4"},
        {"Button21", "Data SEND"},
    };
    for (const auto &[name, accessibleName] : names)
        QCOMPARE(rig.find<QWidget>(name)->accessibleName(), accessibleName);
    for (int page = 1; page <= 4; ++page)
        QCOMPARE(rig.pageButton(page)->text(), QStringLiteral("Page%1").arg(page));
    QCOMPARE(rig.find<QPushButton>(QStringLiteral("Button21"))->text(),
             QStringLiteral("Data SEND"));

    // MAX PAGE: two characters typed, right-aligned; the spin button left of it.
    QCOMPARE(rig.maxPageBox()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    rig.setMaxPage(QStringLiteral("123"));
    QCOMPARE(rig.maxPageBox()->text(), QStringLiteral("12"));
    QVERIFY(rig.find<QWidget>(QStringLiteral("SpinButton2"))->geometry().right() <
            rig.maxPageBox()->geometry().left());

    // The page buttons are a group of their own: the channel groups stay as they were.
    rig.clickPage(3);
    QCOMPARE(rig.checkedPage(), 3);
    QVERIFY(rig.find<QRadioButton>(QStringLiteral("RadioButton12"))->isChecked());
    rig.click(QStringLiteral("RadioButton10"));
    QCOMPARE(rig.checkedPage(), 3);

    // Typing keeps to three characters in a level box.
    typeInto(rig.levelBox(1), QStringLiteral("12345"));
    QCOMPARE(rig.levelBox(1)->text(), QStringLiteral("123"));
}

void tst_PagePanel::maxPageSteps_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QString>("after");

    QTest::newRow("1 down wraps to 4") << "1" << false << "4";
    QTest::newRow("4 up wraps to 1") << "4" << true << "1";
    QTest::newRow("2 up") << "2" << true << "3";
    QTest::newRow("3 down") << "3" << false << "2";
    QTest::newRow("7 up steps on") << "7" << true << "8";
    QTest::newRow("0 down steps on") << "0" << false << "-1";
    QTest::newRow("99 up shown whole") << "99" << true << "100";
    QTest::newRow("-9 down shown whole") << "-9" << false << "-10";
    QTest::newRow("07 up, no leading zero") << "07" << true << "8";
    QTest::newRow("not a number stays") << "x" << true << "x";
    QTest::newRow("empty stays") << "" << false << "";
}

void tst_PagePanel::maxPageSteps()
{
    QFETCH(QString, before);
    QFETCH(bool, up);
    QFETCH(QString, after);

    PageRig rig;
    QCOMPARE(rig.maxPageBox()->text(), QStringLiteral("4"));
    rig.setMaxPage(before);
    rig.click(up ? QStringLiteral("SpinButton2Up") : QStringLiteral("SpinButton2Down"));
    QCOMPARE(rig.maxPageBox()->text(), after);

    bool isNumber = false;
    before.toInt(&isNumber);
    const QStringList errors =
        isNumber ? QStringList()
                 : QStringList{QStringLiteral("''%1'' is not a valid integer value").arg(before)};
    QCOMPARE(rig.messages.errors, errors);
}

void tst_PagePanel::maxPageArrowsByKeyboard()
{
    PageRig rig;
    QVERIFY(rig.showActive());
    rig.selectTab(QStringLiteral("KB-PAGE"));
    rig.maxPageBox()->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), rig.maxPageBox());

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), rig.find<QWidget>(QStringLiteral("SpinButton2Up")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(rig.maxPageBox()->text(), QStringLiteral("1"));

    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), rig.find<QWidget>(QStringLiteral("SpinButton2Down")));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QCOMPARE(rig.maxPageBox()->text(), QStringLiteral("3"));
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_PagePanel::startUpLoadsPageOneAndWritesNothing()
{
    SessionBench bench;
    const QString path = bench.session().pageStoreFile();
    QVERIFY(writeFile(path, EditorStore));
    const QStringList entries = entriesOf(QFileInfo(path).path());

    TForm1 form(bench.session());
    const PageControls controls(&form);
    QCOMPARE(controls.levels(), QStringList({"1234", "", "7", "08", "500", "600", "700", "800"}));
    QCOMPARE(controls.checkedPage(), 1);
    QCOMPARE(bench.session().pageStore().currentPage(), QStringLiteral("START"));
    QCOMPARE(controls.maxPageBox()->text(), QStringLiteral("4"));
    // The other tabs start at "000" as before.
    QCOMPARE(control<QLineEdit>(&form, QStringLiteral("Memo1"))->text(), QStringLiteral("000"));
    QCOMPARE(readFile(path), EditorStore);
    QCOMPARE(entriesOf(QFileInfo(path).path()), entries);
    QVERIFY(bench.messages.errors.isEmpty());
}

void tst_PagePanel::shownLateItHasPageOneAsReadAtStart()
{
    SessionBench bench;
    const QString path = bench.session().pageStoreFile();
    QVERIFY(writeFile(path, EditorStore));
    TForm1 form(bench.session());
    QVERIFY(!form.panels().isBuilt(TabId::KBPage));
    // Page 1 changed in the file after the start: the editor still starts with what was
    // read then, as it did when the tab was made at start.
    QByteArray changed = EditorStore;
    changed.replace("CH1=1234", "CH1=999");
    QVERIFY(writeFile(path, changed));

    control<QTabWidget>(&form, QStringLiteral("PageControl1"))->setCurrentIndex(3);
    const PageControls controls(&form);
    QCOMPARE(controls.levels(), QStringList({"1234", "", "7", "08", "500", "600", "700", "800"}));
    QCOMPARE(controls.checkedPage(), 1);
    QCOMPARE(controls.maxPageBox()->text(), QStringLiteral("4"));
    QCOMPARE(bench.session().pageStore().currentPage(), QStringLiteral("START"));
    QCOMPARE(readFile(path), changed);
    QVERIFY(bench.messages.errors.isEmpty());
}

void tst_PagePanel::firstSwitchKeepsEditsOfPageOne_data()
{
    QTest::addColumn<QByteArray>("store");       // empty: no file
    QTest::addColumn<QStringList>("typed");      // "channel:text", in the order typed
    QTest::addColumn<QByteArray>("afterSwitch"); // empty: still no file

    const QByteArray pageOneTyped = QByteArray(EditorStore)
                                        .replace("CH1=1234\r\n", "CH1=9\r\n")
                                        .replace("CH2=\r\n", "CH2=9\r\n");
    QTest::newRow("untouched") << EditorStore << QStringList() << EditorStore;
    QTest::newRow("typed and typed back")
        << EditorStore << QStringList{"3:9", "3:7"} << EditorStore;
    QTest::newRow("edited") << EditorStore << QStringList{"1:9", "2:9"} << pageOneTyped;
    QTest::newRow("no store, untouched") << QByteArray() << QStringList() << QByteArray();
    QTest::newRow("no store, edited")
        << QByteArray() << QStringList{"8:5"}
        << QByteArray("[PAGE1]\nCH1=000\nCH2=000\nCH3=000\nCH4=000\nCH5=000\nCH6=000\n"
                      "CH7=000\nCH8=5\n");
}

// Page 1 is loaded and its button checked at start, so what the user types there belongs to
// it: the first switch saves it, in one write, when it differs from what was loaded.
void tst_PagePanel::firstSwitchKeepsEditsOfPageOne()
{
    QFETCH(QByteArray, store);
    QFETCH(QStringList, typed);
    QFETCH(QByteArray, afterSwitch);

    SessionBench bench;
    const QString path = bench.session().pageStoreFile();
    if (!store.isEmpty())
        QVERIFY(writeFile(path, store));
    TForm1 form(bench.session());
    const PageControls controls(&form);
    for (const QString &entry : typed)
        typeInto(controls.levelBox(entry.section(u':', 0, 0).toInt()), entry.section(u':', 1));
    const QStringList edited = controls.levels();

    QSignalSpy reloads(&bench.session().pageStore(), &PageStore::changed);
    controls.clickPage(3);
    QCOMPARE(bench.session().pageStore().currentPage(), QStringLiteral("PAGE3"));
    QCOMPARE(reloads.size(), 1);
    QCOMPARE(QFile::exists(path), !afterSwitch.isEmpty());
    QCOMPARE(readFile(path), afterSwitch);
    // Nothing beside the store: a write leaves no temporary file.
    QCOMPARE(entriesOf(QFileInfo(path).path()),
             afterSwitch.isEmpty() ? QStringList() : QStringList{QFileInfo(path).fileName()});

    controls.clickPage(1);
    QCOMPARE(controls.levels(), edited);
    QVERIFY(bench.messages.errors.isEmpty());
}

void tst_PagePanel::switchesSaveInPlaceAndLoadWhole()
{
    PageRig rig;
    // The sliders write their boxes; the pages loaded below leave them where they are.
    QList<int> positions;
    for (int channel = 1; channel <= 8; ++channel) {
        rig.slider(channel)->setValue(channel * 100);
        positions << rig.slider(channel)->value();
    }
    QCOMPARE(rig.levelBox(8)->text(), QStringLiteral("800"));

    // No store yet: the first switch saves page 1 as the sliders set it, loads "000"
    // everywhere, and the DATA memo shows the new file.
    rig.clickPage(2);
    QCOMPARE(rig.levels(), QStringList(8, QStringLiteral("000")));
    const QByteArray slidersPage = "[PAGE1]\nCH1=100\nCH2=200\nCH3=300\nCH4=400\nCH5=500\n"
                                   "CH6=600\nCH7=700\nCH8=800\n";
    QCOMPARE(rig.store(), slidersPage);
    QCOMPARE(rig.dataMemo(), QString::fromLatin1(slidersPage));

    QVERIFY(rig.writeStore(EditorStore));
    rig.clickPage(1); // saves the eight "000" of page 2 over its values, in place
    QByteArray expected = EditorStore;
    for (int channel = 1; channel <= 8; ++channel) {
        const QByteArray key = channel == 2 ? "Ch2 = " : "ch" + QByteArray::number(channel) + '=';
        expected.replace(key + QByteArray::number(20 + channel), key + "000");
    }
    QCOMPARE(rig.store(), expected);

    // Loaded whole: four characters past the three that typing allows, and an empty value.
    QCOMPARE(rig.levels(), QStringList({"1234", "", "7", "08", "500", "600", "700", "800"}));
    QCOMPARE(rig.currentPage(), QStringLiteral("PAGE1"));
    // The DATA memo holds the file's text after the switch.
    QCOMPARE(rig.dataMemo(), QString::fromUtf8(expected).replace("\r\n", "\n"));

    typeInto(rig.levelBox(1), QString()); // emptied by the user
    typeInto(rig.levelBox(3), QStringLiteral("5"));
    const QStringList edited{"", "", "5", "08", "500", "600", "700", "800"};
    QCOMPARE(rig.levels(), edited);
    rig.clickPage(3); // saves page 1 with its edits and the whole values
    QCOMPARE(rig.levels(), QStringList({"31", "000", "000", "000", "35", "000", "000", "000"}));
    expected.replace("CH1=1234", "CH1=").replace("CH3=7", "CH3=5");
    QCOMPARE(rig.store(), expected);
    rig.clickPage(1);
    QCOMPARE(rig.levels(), edited);
    for (int channel = 1; channel <= 8; ++channel)
        QCOMPARE(rig.slider(channel)->value(), positions.at(channel - 1));

    // Page 3 saved with all eight keys now; its comment and the other lines stay put.
    QVERIFY(rig.store().contains("[PAGE3]\r\nCH1=31\r\nCH5=35\r\nCH2=000\r\nCH3=000\r\n"));
    QVERIFY(rig.store().startsWith("; K-Series page store\r\n# kept by hand\r\n\r\n[Network]"));
    QVERIFY(!rig.store().contains("\n\n") && rig.store().count('\n') == rig.store().count("\r\n"));

    // A value typed after loading a long one keeps to three characters again.
    rig.clickPage(2);
    QVERIFY(rig.writeStore("[PAGE4]\nCH1=12345\n"));
    rig.clickPage(4);
    QCOMPARE(rig.levelBox(1)->text(), QStringLiteral("12345"));
    typeInto(rig.levelBox(1), QStringLiteral("98765"));
    QCOMPARE(rig.levelBox(1)->text(), QStringLiteral("987"));
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_PagePanel::switchToTheCheckedPageDoesNothing()
{
    PageRig rig;
    QVERIFY(rig.writeStore(DownloadStore));
    rig.clickPage(2);
    rig.typeLevels({"5", "6"});
    QSignalSpy reloads(&rig.session().pageStore(), &PageStore::changed);
    rig.clickPage(2);
    rig.pageButton(2)->setChecked(true);
    QCOMPARE(reloads.size(), 0);
    QCOMPARE(rig.levels(), QStringList({"5", "6", "256", "5", "10", "20", "30", "40"}));
    QCOMPARE(rig.store(), DownloadStore);
    QCOMPARE(rig.pagesChecked, QList<int>({2}));
}

void tst_PagePanel::switchReadsTheStoreOnceForItselfAndOnceForTheDataMemo_data()
{
    QTest::addColumn<bool>("monitorBuilt");
    QTest::addColumn<bool>("monitorShown");
    QTest::addColumn<int>("readings");
    QTest::newRow("MONITOR shown") << true << true << 2;
    QTest::newRow("MONITOR hidden: its memo reads the store when shown") << true << false << 1;
    QTest::newRow("MONITOR not built yet: its memo reads the store when built")
        << false << false << 1;
}

// Saving the page left and loading the page selected share one reading of the file; the DATA
// memo takes in the file as written, while MONITOR is shown. On a store of hundreds of
// megabytes each reading counts.
void tst_PagePanel::switchReadsTheStoreOnceForItselfAndOnceForTheDataMemo()
{
    QFETCH(bool, monitorBuilt);
    QFETCH(bool, monitorShown);
    QFETCH(int, readings);
    PageRig rig;
    QVERIFY(rig.writeStore(DownloadStore));
    rig.makePageOneCurrent();
    rig.typeLevels({"77"});
    if (monitorBuilt)
        QVERIFY(rig.form().monitorWindow());
    if (monitorShown)
        rig.form().monitorWindow()->show();

    OpenCounter opens(rig.storePath());
    QVERIFY(opens.watching());
    rig.clickPage(2);
    QCOMPARE(opens.count(), readings);
    QCOMPARE(rig.levels(), QStringList({"999", "0", "256", "5", "10", "20", "30", "40"}));
    const QByteArray store = rig.store();
    QVERIFY(store.startsWith("[PAGE1]\nCH1=77\n"));
    QCOMPARE(rig.dataMemo(), QString::fromLatin1(store));
    QVERIFY(rig.messages.errors.isEmpty());
}

// A UTF-16 store with CR line ends: the page left is saved in it, the page selected read from
// the same reading, and the DATA memo shows the text.
void tst_PagePanel::switchOverAUtf16Store()
{
    PageRig rig;
    const QString store = QStringLiteral("; Gr\u00FC\u00DFe\r[PAGE1]\rCH1=1\rCH2=2\r"
                                         "[page2]\rch1=21\rch2=\u20AC\r");
    QVERIFY(rig.writeStore(utf16BigEndian(store)));
    rig.makePageOneCurrent();
    rig.typeLevels({"9"});
    rig.clickPage(2);

    QCOMPARE(rig.levels(), QStringList({"21", "\u20AC", "000", "000", "000", "000", "000", "000"}));
    const QString saved = QStringLiteral("; Gr\u00FC\u00DFe\r[PAGE1]\rCH1=9\rCH2=2\rCH3=000\r"
                                         "CH4=000\rCH5=000\rCH6=000\rCH7=000\rCH8=000\r"
                                         "[page2]\rch1=21\rch2=\u20AC\rCH3=000\rCH4=000\r"
                                         "CH5=000\rCH6=000\rCH7=000\rCH8=000\r");
    QCOMPARE(rig.store(), utf16BigEndian(saved));
    QCOMPARE(rig.dataMemo(), QString(saved).replace(u'\r', u'\n'));
    rig.clickPage(1);
    QCOMPARE(rig.levels(), QStringList({"9", "2", "000", "000", "000", "000", "000", "000"}));
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_PagePanel::storeInTheWorkingDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    {
        RecordingMessages messages;
        Session session(messages); // the program's own options
        QCOMPARE(session.pageStoreFile(), QStringLiteral("./default.ini"));
        TForm1 form(session);
        const PageControls controls(&form);
        controls.clickPage(2);
        controls.typeLevels({"42"});
        controls.clickPage(3);
        QVERIFY(messages.errors.isEmpty());
    }
    QVERIFY(QDir::setCurrent(before));
    QCOMPARE(entriesOf(dir.path()), QStringList{QStringLiteral("default.ini")});
    QCOMPARE(readFile(dir.filePath(QStringLiteral("default.ini"))),
             QByteArray("[PAGE2]\nCH1=42\nCH2=000\nCH3=000\nCH4=000\nCH5=000\nCH6=000\n"
                        "CH7=000\nCH8=000\n"));
}

void tst_PagePanel::unwritableStoreFailsTheSwitchAtItsFirstStep()
{
    PageRig rig;
    rig.clickPage(2);
    rig.typeLevels({"1", "2", "3"});
    // Running as root, only a directory in the file's place keeps the write out.
    QVERIFY(QDir().mkdir(rig.storePath()));
    QSignalSpy reloads(&rig.session().pageStore(), &PageStore::changed);
    const QStringList before = rig.levels();

    rig.clickPage(3);
    QCOMPARE(rig.messages.errors.size(), 1);
    QVERIFY2(rig.messages.errors.first().contains(QDir::toNativeSeparators(rig.storePath())),
             qPrintable(rig.messages.errors.first()));
    QCOMPARE(rig.levels(), before);
    QCOMPARE(rig.currentPage(), QStringLiteral("PAGE2"));
    QCOMPARE(rig.checkedPage(), 2); // the check goes back to the page the editor holds
    QCOMPARE(reloads.size(), 0);

    // With the file writable again the next switch saves what the editor still holds.
    QVERIFY(QDir().rmdir(rig.storePath()));
    rig.clickPage(3);
    QCOMPARE(rig.currentPage(), QStringLiteral("PAGE3"));
    rig.clickPage(2);
    QCOMPARE(rig.levels(), before);
}

void tst_PagePanel::download_data()
{
    QTest::addColumn<bool>("serial");
    QTest::addColumn<bool>("udp");
    QTest::addColumn<int>("maxPage");
    QTest::addColumn<QStringList>("frames");

    const QList<std::tuple<int, QStringList>> downloads{
        {0, {pageCountHex(0), PageOnHex}},
        {1, {pageCountHex(1), PageOnHex, pageSelectHex(1), Page1Edited}},
        {4,
         {pageCountHex(4), PageOnHex, pageSelectHex(1), Page1Edited, pageSelectHex(2), Page2Values,
          pageSelectHex(3), Page3Values, pageSelectHex(4), Page4Values}},
    };
    const QList<std::tuple<const char *, bool, bool>> links{
        {"serial", true, false}, {"udp", false, true}, {"both links", true, true}};
    for (const auto &[maxPage, frames] : downloads) {
        for (const auto &[linkName, serial, udp] : links) {
            QTest::addRow("MAX PAGE %d, %s", maxPage, linkName)
                << serial << udp << maxPage << frames;
        }
    }
}

void tst_PagePanel::download()
{
    QFETCH(bool, serial);
    QFETCH(bool, udp);
    QFETCH(int, maxPage);
    QFETCH(QStringList, frames);

    PageRig rig;
    QVERIFY(rig.writeStore(DownloadStore));
    rig.makePageOneCurrent();
    if (serial)
        QVERIFY(rig.openSerial());
    if (udp)
        QVERIFY(rig.activateUdp());
    typeInto(rig.levelBox(1), QStringLiteral("77")); // an edit of the page on display
    rig.setMaxPage(QString::number(maxPage));

    rig.dataSend();
    QVERIFY(rig.messages.errors.isEmpty());
    QVERIFY(rig.messages.messages.isEmpty());
    if (serial) {
        const QByteArray expected = joined(frames);
        QCOMPARE(hexOf(rig.serialBytes(int(expected.size()))), hexOf(expected));
        QCOMPARE(rig.serialRest(), QByteArray());
    }
    const QVector<UdpReceiver::Datagram> datagrams =
        rig.datagrams(udp ? int(frames.size()) * 2 : 0);
    const QStringList none;
    for (const QString &address : {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.10")})
        QCOMPARE(rig.datagramsAt(datagrams, address), udp ? frames : none);
    QCOMPARE(rig.datagramRest().size(), 0);

    // No pauses and no log lines; back on page 1, which went out with its edit.
    QVERIFY(rig.pauses.pauses.isEmpty());
    QVERIFY(rig.txLines().isEmpty());
    QCOMPARE(rig.pagesChecked, QList<int>()); // the buttons do not step
    QCOMPARE(rig.checkedPage(), 1);
    QCOMPARE(rig.currentPage(), QStringLiteral("PAGE1"));
    QCOMPARE(rig.levelBox(1)->text(), QStringLiteral("77"));
    // Only a switch away from page 1 writes its edit to the file.
    if (maxPage < 2) {
        QCOMPARE(rig.store(), DownloadStore);
    } else {
        // Page 1 with its edit; page 3 filled up and page 4 added as they were saved back.
        const QByteArray saved = QByteArray(DownloadStore).replace("CH1=1\n", "CH1=77\n");
        QVERIFY(rig.store().startsWith(saved));
        QVERIFY(rig.store().endsWith("[PAGE4]\nCH1=000\nCH2=000\nCH3=000\nCH4=000\nCH5=000\n"
                                     "CH6=000\nCH7=000\nCH8=000\n"));
    }
}

void tst_PagePanel::downloadStepsThroughPagesAndBack()
{
    PageRig rig({QStringLiteral("127.0.0.2")});
    QVERIFY(rig.writeStore(DownloadStore));
    QVERIFY(rig.activateUdp());
    rig.clickPage(3);
    rig.pagesChecked.clear();
    rig.typeLevels({"301", "302"});

    rig.dataSend();
    QCOMPARE(rig.pagesChecked, QList<int>()); // the buttons do not step
    QCOMPARE(rig.checkedPage(), 3);
    QCOMPARE(rig.currentPage(), QStringLiteral("PAGE3"));
    // Page 3 went out with the editor's values, which the first switch saved.
    const QString page3 = valuesHex("2D 01 2E 01 00 00 00 00 00 00 00 00 00 00 00 00");
    const QStringList expected{
        pageCountHex(4),  PageOnHex,
        pageSelectHex(1), valuesHex("01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00"),
        pageSelectHex(2), Page2Values,
        pageSelectHex(3), page3,
        pageSelectHex(4), Page4Values};
    QCOMPARE(rig.datagramsAt(rig.datagrams(10), QStringLiteral("127.0.0.2")), expected);
    QVERIFY(rig.store().contains("[PAGE3]\nCH1=301\nCH2=302\nCH3=000\n"));
    QCOMPARE(rig.levels(), QStringList({"301", "302", "000", "000", "000", "000", "000", "000"}));
}

// Each page goes out with the editor's values when it is the page on display (page 1 while
// none is current) and with its section's values otherwise; the window ends on the page it
// showed, and the store as the switches to each page and back leave it.
void tst_PagePanel::downloadSendsTheEditorAndTheStore_data()
{
    QTest::addColumn<int>("current"); // 0: no page current
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<int>("maxPage");
    QTest::addColumn<QList<QStringList>>("sent"); // the levels of each page, page 1 first
    QTest::addColumn<int>("endPage");             // 0: still none
    QTest::addColumn<QByteArray>("store");

    const QStringList page1{"1", "2", "3", "4", "5", "6", "7", "8"};
    const QStringList page2{"999", "0", "256", "5", "10", "20", "30", "40"};
    const QStringList page3{"300", "000", "000", "000", "000", "000", "000", "000"};
    const QStringList page4(8, QStringLiteral("000"));
    const QByteArray page3Filled = "CH1=300\nCH2=000\nCH3=000\nCH4=000\nCH5=000\nCH6=000\n"
                                   "CH7=000\nCH8=000\n";
    const QByteArray page4Added = "\n[PAGE4]\nCH1=000\nCH2=000\nCH3=000\nCH4=000\nCH5=000\n"
                                  "CH6=000\nCH7=000\nCH8=000\n";
    const QByteArray page1Edited = QByteArray(DownloadStore).replace("CH1=1\n", "CH1=77\n");

    QTest::newRow("none current, edited, MAX PAGE 1")
        << 0 << QStringList{"77"} << 1
        << QList<QStringList>{QStringList(page1).replaceInStrings(QRegularExpression("^1$"), "77")}
        << 0 << DownloadStore;
    QTest::newRow("none current, untouched, MAX PAGE 2")
        << 0 << QStringList() << 2 << QList<QStringList>{page1, page2} << 1 << DownloadStore;
    QTest::newRow("none current, edited, MAX PAGE 4")
        << 0 << QStringList{"77"} << 4
        << QList<QStringList>{QStringList(page1).replaceInStrings(QRegularExpression("^1$"), "77"),
                              page2, page3, page4}
        << 1 << QByteArray(page1Edited).replace("CH1=300\n", page3Filled) + page4Added;
    QTest::newRow("page 3 current, edited, MAX PAGE 2")
        << 3 << QStringList{"301", "302"} << 2 << QList<QStringList>{page1, page2} << 3
        << QByteArray(DownloadStore)
               .replace("CH1=300\n", QByteArray(page3Filled)
                                         .replace("CH1=300", "CH1=301")
                                         .replace("CH2=000", "CH2=302"));
    QTest::newRow("page 2 current, edited, MAX PAGE 4")
        << 2 << QStringList{"5", "6"} << 4
        << QList<QStringList>{page1, QStringList{"5", "6"} + page2.mid(2), page3, page4} << 2
        << QByteArray(DownloadStore)
                   .replace("CH1=999\nCH2=0\n", "CH1=5\nCH2=6\n")
                   .replace("CH1=300\n", page3Filled) +
               page4Added;
}

void tst_PagePanel::downloadSendsTheEditorAndTheStore()
{
    QFETCH(int, current);
    QFETCH(QStringList, typed);
    QFETCH(int, maxPage);
    QFETCH(QList<QStringList>, sent);
    QFETCH(int, endPage);
    QFETCH(QByteArray, store);

    PageRig rig({QStringLiteral("127.0.0.2")});
    QVERIFY(rig.writeStore(DownloadStore));
    rig.startUp();
    if (current)
        rig.clickPage(current);
    QVERIFY(rig.activateUdp());
    rig.typeLevels(typed);
    const QStringList shown = rig.levels();
    rig.setMaxPage(QString::number(maxPage));

    rig.dataSend();
    QVERIFY(rig.messages.errors.isEmpty());
    QStringList expected{pageCountHex(maxPage), PageOnHex};
    for (int page = 1; page <= maxPage; ++page)
        expected << pageSelectHex(page) << valuesOf(sent.at(page - 1));
    QCOMPARE(rig.datagramsAt(rig.datagrams(int(expected.size())), QStringLiteral("127.0.0.2")),
             expected);
    QCOMPARE(rig.datagramRest().size(), 0);
    QVERIFY(rig.txLines().isEmpty());
    QCOMPARE(rig.checkedPage(), endPage ? endPage : 1);
    QCOMPARE(rig.currentPage(), endPage ? PagePanel::sectionOf(endPage) : QStringLiteral("START"));
    QCOMPARE(rig.levels(), shown);
    QCOMPARE(rig.store(), store);
    if (endPage) // the DATA memo follows each switch in the store
        QCOMPARE(rig.dataMemo(), QString::fromLatin1(store));
}

void tst_PagePanel::downloadFollowsTheChannelGroup()
{
    PageRig rig;
    QVERIFY(rig.writeStore(DownloadStore));
    rig.makePageOneCurrent();
    QVERIFY(rig.openSerial());
    rig.click(QStringLiteral("RadioButton10")); // CH2_Select
    rig.setMaxPage(QStringLiteral("2"));
    rig.dataSend();
    const QStringList frames{pageCountHex(2),  PageOnHex,
                             pageSelectHex(1), QStringLiteral("01 00 04 28 01 00 02 00 04"),
                             pageSelectHex(2), QStringLiteral("01 00 04 28 E7 03 00 00 04")};
    const QByteArray expected = joined(frames);
    QCOMPARE(hexOf(rig.serialBytes(int(expected.size()))), hexOf(expected));
    QCOMPARE(rig.serialRest(), QByteArray());

    // CH4_Select: 999, 0, 256 and 5 as the example has them.
    rig.click(QStringLiteral("RadioButton11"));
    rig.typeLevels({"999", "0", "256", "5"});
    rig.setMaxPage(QStringLiteral("1"));
    rig.dataSend();
    const QByteArray four = joined({pageCountHex(1), PageOnHex, pageSelectHex(1),
                                    QStringLiteral("01 00 08 28 E7 03 00 00 00 01 05 00 04")});
    QCOMPARE(hexOf(rig.serialBytes(int(four.size()))), hexOf(four));
    QVERIFY(rig.messages.errors.isEmpty());
}

void tst_PagePanel::downloadToTickedTargetsOnly()
{
    PageRig rig;
    QVERIFY(rig.writeStore(DownloadStore));
    rig.makePageOneCurrent();
    QVERIFY(rig.activateUdp());
    rig.click(QStringLiteral("CheckBox17")); // "IP ALL" off
    rig.setMaxPage(QStringLiteral("2"));

    // Nothing ticked: nothing goes out, no box, and the pages still go through the store.
    rig.dataSend();
    QCOMPARE(rig.datagramRest().size(), 0);
    QVERIFY(rig.messages.errors.isEmpty() && rig.messages.messages.isEmpty());
    QCOMPARE(rig.currentPage(), QStringLiteral("PAGE1"));
    QCOMPARE(rig.checkedPage(), 1);

    rig.session().targets().setChecked(1, true); // 127.0.0.10
    rig.dataSend();
    const QVector<UdpReceiver::Datagram> datagrams = rig.datagrams(6);
    QCOMPARE(rig.datagramsAt(datagrams, QStringLiteral("127.0.0.10")),
             QStringList({pageCountHex(2), PageOnHex, pageSelectHex(1),
                          valuesHex("01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00"),
                          pageSelectHex(2), Page2Values}));
    QCOMPARE(rig.datagramsAt(datagrams, QStringLiteral("127.0.0.2")), QStringList());
    QCOMPARE(rig.datagramRest().size(), 0);
}

void tst_PagePanel::downloadEndsAtAPageThatIsNoNumber()
{
    PageRig rig;
    QVERIFY(rig.writeStore(DownloadStore + "CH4=4x\n")); // in page 3
    rig.makePageOneCurrent();
    QVERIFY(rig.openSerial());
    rig.dataSend();

    QCOMPARE(rig.messages.errors, QStringList{"''4x'' is not a valid integer value"});
    const QByteArray sent = joined({pageCountHex(4), PageOnHex, pageSelectHex(1),
                                    valuesHex("01 00 02 00 03 00 04 00 05 00 06 00 07 00 08 00"),
                                    pageSelectHex(2), Page2Values});
    QCOMPARE(hexOf(rig.serialBytes(int(sent.size()))), hexOf(sent));
    QCOMPARE(rig.serialRest(), QByteArray());
    // The editor and the buttons stay on the page loaded last, which is current.
    QCOMPARE(rig.checkedPage(), 3);
    QCOMPARE(rig.currentPage(), QStringLiteral("PAGE3"));
    QCOMPARE(rig.levelBox(4)->text(), QStringLiteral("4x"));
}

void tst_PagePanel::downloadRefused_data()
{
    QTest::addColumn<QString>("maxPage");
    QTest::addColumn<QString>("error");

    QTest::newRow("MAX PAGE 5")
        << "5"
        << "MAX PAGE 5: the page store holds 4 pages at most. Nothing was sent.";
    QTest::newRow("MAX PAGE 99")
        << "99"
        << "MAX PAGE 99: the page store holds 4 pages at most. Nothing was sent.";
    QTest::newRow("MAX PAGE not a number") << "a"
                                           << "''a'' is not a valid integer value";
}

void tst_PagePanel::downloadRefused()
{
    QFETCH(QString, maxPage);
    QFETCH(QString, error);

    PageRig rig;
    QVERIFY(rig.writeStore(DownloadStore));
    rig.clickPage(2);
    rig.pagesChecked.clear();
    QVERIFY(rig.openSerial());
    QVERIFY(rig.activateUdp());
    rig.typeLevels({"55"});
    rig.setMaxPage(maxPage);

    rig.dataSend();
    QCOMPARE(rig.messages.errors, QStringList{error});
    QCOMPARE(rig.serialRest(), QByteArray());
    QCOMPARE(rig.datagramRest().size(), 0);
    QCOMPARE(rig.pagesChecked, QList<int>());
    QCOMPARE(rig.currentPage(), QStringLiteral("PAGE2"));
    QCOMPARE(rig.levelBox(1)->text(), QStringLiteral("55"));
    QCOMPARE(rig.store(), DownloadStore);
}

void tst_PagePanel::downloadEndsAtAFailedSwitch()
{
    PageRig rig;
    QVERIFY(rig.openSerial());
    rig.clickPage(2);
    rig.pagesChecked.clear();
    QVERIFY(QDir().mkdir(rig.storePath()));

    rig.dataSend(); // the switch to page 1 cannot save page 2
    QCOMPARE(rig.messages.errors.size(), 1);
    QVERIFY(rig.messages.errors.first().contains(QDir::toNativeSeparators(rig.storePath())));
    const QByteArray sent = joined({pageCountHex(4), PageOnHex});
    QCOMPARE(hexOf(rig.serialBytes(int(sent.size()))), hexOf(sent));
    QCOMPARE(rig.serialRest(), QByteArray());
    QCOMPARE(rig.pagesChecked, QList<int>());
    QCOMPARE(rig.checkedPage(), 2);
    QCOMPARE(rig.currentPage(), QStringLiteral("PAGE2"));
}

void tst_PagePanel::oneBoxThroughTheWindow_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("maxPage");
    QTest::addColumn<bool>("storeInTheWay");
    QTest::addColumn<QString>("box");

    QTest::newRow("Data SEND, no link") << "Button21"
                                        << "4" << false << " ComPort Not Connected !";
    QTest::newRow("MAX PAGE up, not a number")
        << "SpinButton2Up"
        << "u" << false << "''u'' is not a valid integer value";
    QTest::newRow("MAX PAGE down, not a number")
        << "SpinButton2Down"
        << "d" << false << "''d'' is not a valid integer value";
    QTest::newRow("Page3, store not writable") << "RadioButton15"
                                               << "4" << true << QString();
}

void tst_PagePanel::oneBoxThroughTheWindow()
{
    QFETCH(QString, control);
    QFETCH(QString, maxPage);
    QFETCH(bool, storeInTheWay);
    QFETCH(QString, box);

    ModalMessages boxes(300);
    MainWindowBench bench({QStringLiteral("127.0.0.2")}, &boxes);
    const PageControls controls(&bench.form());
    bench.form().show();
    QVERIFY(QTest::qWaitForWindowActive(&bench.form()));
    bench.find<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(3);
    controls.clickPage(2);
    controls.typeLevels({"12"});
    typeInto(controls.maxPageBox(), maxPage);
    const QString path = bench.session().pageStoreFile();
    if (storeInTheWay)
        QVERIFY(QDir().mkdir(path));
    const QStringList levels = controls.levels();

    clickControl(bench.find<QWidget>(control));
    QCOMPARE(boxes.shown.size(), 1);
    if (!box.isEmpty())
        QCOMPARE(boxes.shown.first(), box);
    else
        QVERIFY(boxes.shown.first().contains(QDir::toNativeSeparators(path)));
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(controls.checkedPage(), 2);
    QCOMPARE(bench.session().pageStore().currentPage(), QStringLiteral("PAGE2"));
    QCOMPARE(controls.levels(), levels);
    QCOMPARE(controls.maxPageBox()->text(), maxPage);
    QCOMPARE(bench.receiver().drain(100).size(), 0);
}

QTEST_MAIN(tst_PagePanel)
#include "tst_pagepanel.moc"
