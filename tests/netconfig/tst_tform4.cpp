/*
 * Drives the IP_Setup window (TForm4) of a real main window and checks what each of its buttons
 * sends over whichever links are up. init builds a new MainWindowBench for every test function and
 * data row, and cleanup destroys it, so log lines, recorded pauses, open links and box texts never
 * carry from one test to the next. Tests find controls by object name, type into boxes, then press
 * buttons by mouse, keyboard or the accessibility press action. The expected results are hex
 * frames, datagrams per target, transmit log lines, recorded pauses and the texts of error
 * messages.
 */
#include "mainwindowbench.h"
#include "modalmessages.h"
#include "netrig.h"
#include "tcplistener.h"
#include "textlog.h"
#include "tform4.h"
#include "udplink.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Targets and receivers on loopback addresses of their own; nothing listens on 127.0.0.1.
const QStringList targets = {QStringLiteral("127.0.0.2"), QStringLiteral("127.0.0.10")};

// Turns the two-character escapes \t and \1 in table text into a real tab and the character with
// code 1, so data rows can hold control characters; for example "\t9\1" becomes tab, '9', code 1.
// The QString copy is needed because replace changes the string in place and text is const.
QString controlChars(const QString &text)
{
    return QString(text)
        .replace(QStringLiteral("\\t"), QStringLiteral("\t"))
        .replace(QStringLiteral("\\1"), QString(QChar(1)));
}

} // namespace

// The IP_Setup window of a real main window, its bytes read at a pty, loopback UDP
// receivers and loopback TCP peers.
class tst_TForm4 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test function and before each data row, so every row starts from a freshly
    // built main window with default box texts.
    void init();
    void cleanup();

    void rowsAsDesigned_data();
    void rowsAsDesigned();
    void tabReachesHiddenControls();
    void writeRow_data();
    void writeRow();
    void readRow_data();
    void readRow();
    void boxThatDoesNotConvert_data();
    void boxThatDoesNotConvert();
    void bothLinksUp();
    void neitherLinkUp();
    void macReadOverSerialAndTcpOnly();
    void macReadStopsAtFailedTcpWrite();
    void screenReaderPath();
    void button15ListsFields();
    void boxFromEachButton_data();
    void boxFromEachButton();

private:
    // Valid only while bench exists, that is between init and cleanup; tests that build their own
    // bench look the window up through that bench instead.
    TForm4 &window() { return *bench->form().ipSetupWindow(); }
    template <typename Widget> Widget *find(const QString &name)
    {
        return control<Widget>(&window(), name);
    }
    // Looks the button up in the IP_Setup window first, so a name that is missing there fails
    // inside find rather than clicking a button of the main form.
    void click(const QString &name) { clickControl(find<QPushButton>(name)); }
    // Types a box's text; texts with control characters are set, as a paste would.
    void enter(const QString &box, const QString &text);
    // Each entry is "Box=text": the part before the first '=' names the box, and the rest goes
    // through controlChars before it is entered.
    void enterAll(const QStringList &boxTexts); // "Edit5= 7 " ...
    // The session's transmit log; each send adds a select line, a setup or check line and a "\n"
    // entry, which the tests compare as whole lists.
    QStringList txLines() { return bench->session().txLog().lines(); }

    // Owns the main window, its links, the UDP receivers and the recorders for pauses and
    // messages; it is recreated for each test.
    std::unique_ptr<MainWindowBench> bench;
};

void tst_TForm4::init()
{
    bench = std::make_unique<MainWindowBench>(targets);
}

void tst_TForm4::cleanup()
{
    bench.reset();
}

void tst_TForm4::enter(const QString &box, const QString &text)
{
    auto *edit = find<QLineEdit>(box);
    // Text counts as typeable only if every character is a blank or above; a Tab key press would
    // move focus rather than insert, so any control character makes the text be set directly.
    const bool typeable = std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u' '; });
    if (typeable)
        typeInto(edit, text);
    else
        edit->setText(text);
    // Catches text that did not land as given, for instance characters dropped because they exceed
    // the box's maxLength.
    QCOMPARE(edit->text(), text);
}

void tst_TForm4::enterAll(const QStringList &boxTexts)
{
    for (const QString &boxText : boxTexts) {
        // For "Edit5= 7 " the '=' is at index 5, giving box "Edit5" and text " 7 " with both
        // blanks kept, so the conversion of padded input is what gets tested.
        const qsizetype at = boxText.indexOf(u'=');
        enter(boxText.left(at), controlChars(boxText.mid(at + 1)));
    }
}

// One row per line of the window: its label, the caption it shows, its boxes with default texts
// and length limit, and its Read and Write buttons.
void tst_TForm4::rowsAsDesigned_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("defaults");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("write");

    // names(21, 1) gives {"Edit21"}; names(22, 6) gives Edit22 through Edit27.
    const auto names = [](int first, int count) {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << QStringLiteral("Edit%1").arg(first + i);
        return list;
    };
    // Top to bottom; the MAC row lies below the client area.
    QTest::newRow("0") << "Label1"
                       << "Client_IP_Address" << names(1, 4)
                       << QStringList{"192", "168", "0", "230"} << 3 << "Button1"
                       << "Button8";
    QTest::newRow("1") << "Label2"
                       << "Gateway_Address" << names(5, 4) << QStringList{"192", "168", "0", "1"}
                       << 3 << "Button2"
                       << "Button9";
    QTest::newRow("2") << "Label3"
                       << "Subnet_Mask_Address" << names(9, 4)
                       << QStringList{"255", "255", "255", "0"} << 3 << "Button3"
                       << "Button10";
    QTest::newRow("3") << "Label4"
                       << "Domain_Name_System_Address" << names(13, 4)
                       << QStringList{"168", "126", "63", "1"} << 3 << "Button4"
                       << "Button11";
    QTest::newRow("4") << "Label5"
                       << "Server_IP_Address" << names(17, 4)
                       << QStringList{"192", "168", "0", "225"} << 3 << "Button5"
                       << "Button12";
    QTest::newRow("5") << "Label6"
                       << "Server_Port_Number" << names(21, 1) << QStringList{"50000"} << 5
                       << "Button6"
                       << "Button13";
    // The client port row (Label8, Edit28) sits above the MAC row on screen, so it comes before
    // row "6" even though its tag and control numbers are higher.
    QTest::newRow("7") << "Label8"
                       << "Client_Port_Number" << names(28, 1) << QStringList{"50000"} << 5
                       << "Button16"
                       << "Button17";
    QTest::newRow("6") << "Label7"
                       << "Mac_Address" << names(22, 6)
                       << QStringList{"AA", "AA", "AA", "AA", "AA", "AA"} << 2 << "Button7"
                       << "Button14";
}

// Also checks that the window has a fixed size, with equal minimum and maximum, so the controls
// placed outside its 516x210 area stay out of sight.
void tst_TForm4::rowsAsDesigned()
{
    QFETCH(QString, label);
    QFETCH(QString, caption);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, defaults);
    QFETCH(int, maxLength);
    QFETCH(QString, read);
    QFETCH(QString, write);

    QCOMPARE(window().windowTitle(), QStringLiteral("IP_Setup"));
    QCOMPARE(window().size(), QSize(516, 210));
    QCOMPARE(window().minimumSize(), window().maximumSize());

    const QRect clientArea = window().rect();
    // Gives a widget's rectangle in window coordinates by mapping its top-left corner into the
    // window.
    const auto placeOf = [this](QWidget *widget) {
        return QRect(widget->mapTo(&window(), QPoint(0, 0)), widget->size());
    };
    // Only the MAC row must lie entirely below the client area, with its top at or beyond the
    // height of 210; every other control must fit inside the window rectangle.
    const bool belowWindow = caption == QStringLiteral("Mac_Address");
    const auto checkPlace = [&](QWidget *widget) {
        const QRect place = placeOf(widget);
        if (belowWindow)
            QVERIFY2(place.top() >= clientArea.height(), qPrintable(widget->objectName()));
        else
            QVERIFY2(clientArea.contains(place), qPrintable(widget->objectName()));
    };

    QCOMPARE(find<QLabel>(label)->text(), caption);
    checkPlace(find<QLabel>(label));
    for (int i = 0; i < boxes.size(); ++i) {
        auto *box = find<QLineEdit>(boxes[i]);
        QCOMPARE(box->text(), defaults[i]);
        QCOMPARE(box->maxLength(), maxLength);
        // For example "Server_Port_Number box 1" or "Mac_Address box 6"; screenReaderPath needs
        // these names to be distinct.
        QCOMPARE(box->accessibleName(), QStringLiteral("%1 box %2").arg(caption).arg(i + 1));
        checkPlace(box);
    }
    // Checks the Read button, then the Write button; their accessible names, such as "Mac_Address
    // Read", are what screenReaderPath presses through.
    for (const auto &[name, text] :
         {std::pair{read, QStringLiteral("Read")}, std::pair{write, QStringLiteral("Write")}}) {
        auto *button = find<QPushButton>(name);
        QCOMPARE(button->text(), text);
        QCOMPARE(button->accessibleName(), caption + u' ' + text);
        checkPlace(button);
    }
}

// The controls out of sight are reached with Tab, after the rows on screen.
void tst_TForm4::tabReachesHiddenControls()
{
    // The window is opened through the main form's IP_SETUP button and must become active, or key
    // clicks would not reach its focus widget.
    bench->form().show();
    bench->click(QStringLiteral("Button15")); // IP_SETUP
    QVERIFY(QTest::qWaitForWindowActive(&window()));

    auto *memo = find<QPlainTextEdit>(QStringLiteral("Memo1"));
    QCOMPARE(memo->toPlainText(), QStringLiteral("Memo1"));
    // Memo1 and this Button15 lie outside the 516x210 area, the button beyond both its right and
    // bottom edges, so only Tab can reach them.
    QVERIFY(QRect(memo->mapTo(&window(), QPoint(0, 0)), memo->size()).top() >= 210);
    auto *button15 = find<QPushButton>(QStringLiteral("Button15"));
    QCOMPARE(button15->text(), QStringLiteral("Button15"));
    const QPoint at = button15->mapTo(&window(), QPoint(0, 0));
    QVERIFY(at.x() >= 516 && at.y() >= 210);

    QStringList expected;
    // Each row adds its boxes in order, then its Read button and its Write button, which is the
    // Tab order the window must follow.
    const auto row = [&expected](int firstBox, int boxes, int read, int write) {
        for (int i = 0; i < boxes; ++i)
            expected << QStringLiteral("Edit%1").arg(firstBox + i);
        expected << QStringLiteral("Button%1").arg(read) << QStringLiteral("Button%1").arg(write);
    };
    row(1, 4, 1, 8);
    row(5, 4, 2, 9);
    row(9, 4, 3, 10);
    row(13, 4, 4, 11);
    row(17, 4, 5, 12);
    row(21, 1, 6, 13);
    // The client port row is expected before the MAC row, matching the screen order used in
    // rowsAsDesigned_data.
    row(28, 1, 16, 17);
    row(22, 6, 7, 14);
    expected << QStringLiteral("Memo1") << QStringLiteral("Button15");

    find<QLineEdit>(QStringLiteral("Edit1"))->setFocus();
    // Starts on Edit1 and presses Tab one time fewer than there are names: 28 boxes, 16 row
    // buttons, Memo1 and Button15 make 46 names and 45 presses.
    QStringList reached{QApplication::focusWidget()->objectName()};
    for (int i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        reached << QApplication::focusWidget()->objectName();
    }
    QCOMPARE(reached, expected);
    QCOMPARE(memo->toPlainText(), QStringLiteral("Memo1")); // Tab moved on, typed nothing
}

void tst_TForm4::writeRow_data()
{
    QTest::addColumn<QString>("button");
    // Each entry is a box and its text in the form enterAll takes.
    QTest::addColumn<QStringList>("boxTexts"); // typed first; \t and \1 stand for controls
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("selectLabel");
    QTest::addColumn<QString>("setupLabel");

    // The value frame carries the boxes' numbers as hex bytes: 192 168 0 230 become C0 A8 00 E6.
    QTest::newRow("client IP, defaults") << "Button8" << QStringList{} << "01 00 01 40 00 04"
                                         << "01 00 04 44 C0 A8 00 E6 04"
                                         << "Client IP Select: "
                                         << "Client IP Setup : ";
    QTest::newRow("gateway, defaults") << "Button9" << QStringList{} << "01 00 01 40 01 04"
                                       << "01 00 04 44 C0 A8 00 01 04"
                                       << "Gateway Select: "
                                       << "Gateway Setup : ";
    QTest::newRow("subnet mask, defaults") << "Button10" << QStringList{} << "01 00 01 40 02 04"
                                           << "01 00 04 44 FF FF FF 00 04"
                                           << "Subnet Mask Select: "
                                           << "Subnet Mask Setup : ";
    QTest::newRow("DNS, defaults") << "Button11" << QStringList{} << "01 00 01 40 03 04"
                                   << "01 00 04 44 A8 7E 3F 01 04"
                                   << "Domain Name Select: "
                                   << "Domain Name Setup : ";
    QTest::newRow("server IP, defaults") << "Button12" << QStringList{} << "01 00 01 40 04 04"
                                         << "01 00 04 44 C0 A8 00 E1 04"
                                         << "Server IP Select: "
                                         << "Server IP Setup : ";
    // Port 50000 is 0xC350, sent high byte first as C3 50.
    QTest::newRow("server port, defaults") << "Button13" << QStringList{} << "01 00 01 40 05 04"
                                           << "01 00 02 44 C3 50 04"
                                           << "Server Port Select: "
                                           << "Server Port Setup : ";
    QTest::newRow("client port, defaults") << "Button17" << QStringList{} << "01 00 01 40 07 04"
                                           << "01 00 02 44 C3 50 04"
                                           << "Client Port Select: "
                                           << "Client Port Setup : ";
    QTest::newRow("MAC, defaults") << "Button14" << QStringList{} << "01 00 01 40 06 04"
                                   << "01 00 06 44 AA AA AA AA AA AA 04"
                                   << "MAC Select: "
                                   << "MAC Setup : ";
    // 300 is 0x12C, whose low byte is 2C; -1 keeps only FF. Edit2 and Edit3 keep their defaults,
    // A8 and 00.
    QTest::newRow("address 300 and -1: low 8 bits")
        << "Button8" << QStringList{"Edit1=300", "Edit4=-1"} << "01 00 01 40 00 04"
        << "01 00 04 44 2C A8 00 FF 04"
        << "Client IP Select: "
        << "Client IP Setup : ";
    // 70000 is 0x11170; its low 16 bits 0x1170 go out as 11 70.
    QTest::newRow("port 70000: low 16 bits, high byte first")
        << "Button13" << QStringList{"Edit21=70000"} << "01 00 01 40 05 04"
        << "01 00 02 44 11 70 04"
        << "Server Port Select: "
        << "Server Port Setup : ";
    // -1 keeps its low 16 bits, FF FF.
    QTest::newRow("port -1") << "Button17" << QStringList{"Edit28=-1"} << "01 00 01 40 07 04"
                             << "01 00 02 44 FF FF 04"
                             << "Client Port Select: "
                             << "Client Port Setup : ";
    // " 7 " converts to 07 once its blanks are stripped, "+5" to 05, and tab-9-code-1 to 09; Edit7
    // keeps its default "0", giving 00.
    QTest::newRow("blanks, controls and a sign")
        << "Button9" << QStringList{"Edit5= 7 ", "Edit6=+5", "Edit8=\\t9\\1"} << "01 00 01 40 01 04"
        << "01 00 04 44 07 05 00 09 04"
        << "Gateway Select: "
        << "Gateway Setup : ";
    // MAC boxes are read as hexadecimal: "0f" gives 0F, " b" gives 0B and "Ff" gives FF, while the
    // untouched boxes keep AA.
    QTest::newRow("MAC hexadecimal, either case, stripped")
        << "Button14" << QStringList{"Edit22=0f", "Edit23= b", "Edit27=Ff"} << "01 00 01 40 06 04"
        << "01 00 06 44 0F 0B AA AA AA FF 04"
        << "MAC Select: "
        << "MAC Setup : ";
}

// Each write on the serial port, then over UDP: the same frames, the same log lines.
void tst_TForm4::writeRow()
{
    QFETCH(QString, button);
    QFETCH(QStringList, boxTexts);
    QFETCH(QString, select);
    QFETCH(QString, value);
    QFETCH(QString, selectLabel);
    QFETCH(QString, setupLabel);
    // The boxes are filled before any link is up, so both the serial send and the UDP send use the
    // same converted values.
    enterAll(boxTexts);
    // One send logs exactly these three entries; the second send over UDP must add the same three
    // again.
    const QStringList logLines = {selectLabel + select, setupLabel + value, QStringLiteral("\n")};

    PtyPair pty;
    bench->connectSerial(pty);
    click(button);
    QCOMPARE(hexOf(pty.readMaster(int(select.size() + value.size() + 1) / 3)),
             select + u' ' + value);
    QCOMPARE(txLines(), logLines);
    // A write over the serial port records no pause.
    QVERIFY(bench->pauses.pauses.isEmpty());
    // While only the serial port is open, nothing reaches the loopback UDP receivers.
    QVERIFY(bench->receiver().drain(50).isEmpty());

    bench->connectUdp(targets); // Ethenet mode closes the serial port
    click(button);
    // Waits for two datagrams, one per target, and checks that they arrive in the order of the
    // targets list.
    const auto datagrams = bench->receiver().receive(2);
    QCOMPARE(datagrams.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(datagrams[i].to, targets[i]);
        QCOMPARE(hexOf(datagrams[i].data), select + u' ' + value);
    }
    QCOMPARE(txLines(), logLines + logLines);
    QCOMPARE(bench->pauses.pauses, (QVector<int>{1, 1})); // "IP ALL": 1 ms after each
    // The second click must not reach the pty, since the serial port was closed when UDP mode was
    // switched on.
    QVERIFY(pty.drainMaster(50).isEmpty());
    QVERIFY(bench->messages.errors.isEmpty());
}

void tst_TForm4::readRow_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("logName");

    // A read request is 5 bytes, 01 01, a length, 44 and 04; the box values play no part in it.
    QTest::newRow("client IP") << "Button1"
                               << "01 00 01 40 00 04"
                               << "01 01 04 44 04"
                               << "Client IP";
    QTest::newRow("gateway") << "Button2"
                             << "01 00 01 40 01 04"
                             << "01 01 04 44 04"
                             << "Gateway";
    QTest::newRow("subnet mask") << "Button3"
                                 << "01 00 01 40 02 04"
                                 << "01 01 04 44 04"
                                 << "Subnet Mask";
    QTest::newRow("DNS") << "Button4"
                         << "01 00 01 40 03 04"
                         << "01 01 04 44 04"
                         << "Domain Name";
    // This row's request carries 02 where the other address reads carry 04, as the row name marks.
    QTest::newRow("server IP: length 2") << "Button5"
                                         << "01 00 01 40 04 04"
                                         << "01 01 02 44 04"
                                         << "Server IP";
    QTest::newRow("server port") << "Button6"
                                 << "01 00 01 40 05 04"
                                 << "01 01 02 44 04"
                                 << "Server Port";
    QTest::newRow("client port") << "Button16"
                                 << "01 00 01 40 07 04"
                                 << "01 01 02 44 04"
                                 << "Client Port";
}

// Each read on the serial port, 10 ms between its frames, then over UDP as one datagram.
void tst_TForm4::readRow()
{
    QFETCH(QString, button);
    QFETCH(QString, select);
    QFETCH(QString, request);
    QFETCH(QString, logName);
    // "zz" would make a write fail to convert; a read must still go out with no error message, as
    // the check at the end confirms.
    enter(QStringLiteral("Edit1"), QStringLiteral("zz")); // reads never look at the boxes
    const QStringList logLines = {logName + QStringLiteral(" Select: ") + select,
                                  logName + QStringLiteral(" Check : ") + request,
                                  QStringLiteral("\n")};

    PtyPair pty;
    bench->connectSerial(pty);
    click(button);
    // 11 bytes: the 6-byte select frame followed by the 5-byte request.
    QCOMPARE(hexOf(pty.readMaster(11)), select + u' ' + request);
    QCOMPARE(bench->pauses.pauses, QVector<int>{10});
    QCOMPARE(txLines(), logLines);
    QVERIFY(bench->receiver().drain(50).isEmpty());

    // Cleared so that the UDP step's pauses are checked on their own, without the 10 ms from the
    // serial step.
    bench->pauses.pauses.clear();
    bench->connectUdp(targets);
    click(button);
    const auto datagrams = bench->receiver().receive(2);
    QCOMPARE(datagrams.size(), 2);
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(datagrams[i].to, targets[i]);
        QCOMPARE(datagrams[i].data.size(), 11);
        QCOMPARE(hexOf(datagrams[i].data), select + u' ' + request);
    }
    // One 1 ms pause per target, with no 10 ms pause between the frames when sending over UDP.
    QCOMPARE(bench->pauses.pauses, (QVector<int>{1, 1}));
    QCOMPARE(txLines(), logLines + logLines);
    QVERIFY(bench->messages.errors.isEmpty());
}

void tst_TForm4::boxThatDoesNotConvert_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    // The quoted text is the box text with its outer blanks stripped, so "   " shows as empty.
    QTest::addColumn<QString>("shown"); // what the error box quotes

    // MAC boxes take hex digits but not a sign, so "-1" fails there even though it converts in an
    // address box.
    QTest::newRow("MAC G1") << "Button14"
                            << "Edit24"
                            << "G1"
                            << "G1";
    QTest::newRow("MAC with a sign") << "Button14"
                                     << "Edit27"
                                     << "-1"
                                     << "-1";
    QTest::newRow("empty address box, others valid") << "Button8"
                                                     << "Edit3"
                                                     << ""
                                                     << "";
    QTest::newRow("blanks only") << "Button12"
                                 << "Edit20"
                                 << "   "
                                 << "";
    QTest::newRow("a sign alone") << "Button13"
                                  << "Edit21"
                                  << "-"
                                  << "-";
    QTest::newRow("blank inside") << "Button9"
                                  << "Edit5"
                                  << "1 2"
                                  << "1 2";
    // Address boxes are decimal only, so "A0" fails where it would pass in a MAC box.
    QTest::newRow("hex in an address") << "Button11"
                                       << "Edit16"
                                       << "A0"
                                       << "A0";
    QTest::newRow("letters in a port") << "Button17"
                                       << "Edit28"
                                       << "abc"
                                       << "abc";
}

// With both links up, a box that does not convert stops the click before anything goes out.
void tst_TForm4::boxThatDoesNotConvert()
{
    QFETCH(QString, button);
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(QString, shown);
    PtyPair pty;
    bench->connectSerial(pty);
    // UDP is opened with one target alongside the serial port, so the test shows that the failure
    // stops both links.
    bench->session().udp().activate(0);
    bench->addTarget(targets[0]);
    enter(box, text);

    click(button);
    // Exactly one error message is shown, in the quoted "not a valid integer value" form.
    QCOMPARE(bench->messages.errors,
             QStringList{QStringLiteral("''%1'' is not a valid integer value").arg(shown)});
    QVERIFY(pty.drainMaster(50).isEmpty());
    QVERIFY(bench->receiver().drain(50).isEmpty());
    // A click that fails conversion writes no log lines either.
    QVERIFY(txLines().isEmpty());
    // The box keeps the text it had, including any blanks.
    QCOMPARE(find<QLineEdit>(box)->text(), text);
}

// The broadcast button opened UDP while the serial port was open: every read and write but
// the MAC read goes out on both, logged once per link.
void tst_TForm4::bothLinksUp()
{
    PtyPair pty;
    bench->connectSerial(pty);
    // The target must be added before the broadcast button is pressed so that UDP opens with it.
    bench->addTarget(targets[1]);
    bench->click(QStringLiteral("Button19"));
    QVERIFY(bench->session().udp().isActive());
    // Drops any pauses recorded while opening the links, so only those from the clicks below are
    // counted.
    bench->pauses.pauses.clear();

    click(QStringLiteral("Button11")); // DNS write
    const QString select = QStringLiteral("01 00 01 40 03 04");
    const QString value = QStringLiteral("01 00 04 44 A8 7E 3F 01 04");
    QCOMPARE(hexOf(pty.readMaster(15)), select + u' ' + value);
    auto datagrams = bench->receiver().receive(1);
    QCOMPARE(datagrams.size(), 1);
    QCOMPARE(datagrams[0].to, targets[1]);
    QCOMPARE(hexOf(datagrams[0].data), select + u' ' + value);
    const QStringList writeLines = {QStringLiteral("Domain Name Select: ") + select,
                                    QStringLiteral("Domain Name Setup : ") + value,
                                    QStringLiteral("\n")};
    QCOMPARE(txLines(), writeLines + writeLines);
    // The serial write adds no pause; the single 1 ms pause comes from the one UDP target.
    QCOMPARE(bench->pauses.pauses, QVector<int>{1});

    // Log and pauses are cleared so that the read's lines and pauses are checked without those of
    // the write.
    bench->session().txLog().clear();
    bench->pauses.pauses.clear();
    click(QStringLiteral("Button5")); // server IP read
    QCOMPARE(hexOf(pty.readMaster(11)), QStringLiteral("01 00 01 40 04 04 01 01 02 44 04"));
    datagrams = bench->receiver().receive(1);
    QCOMPARE(datagrams.size(), 1);
    QCOMPARE(hexOf(datagrams[0].data), QStringLiteral("01 00 01 40 04 04 01 01 02 44 04"));
    const QStringList readLines = {QStringLiteral("Server IP Select: 01 00 01 40 04 04"),
                                   QStringLiteral("Server IP Check : 01 01 02 44 04"),
                                   QStringLiteral("\n")};
    QCOMPARE(txLines(), readLines + readLines);
    // The serial read's 10 ms pause between frames comes first, then 1 ms for the single UDP
    // target.
    QCOMPARE(bench->pauses.pauses, (QVector<int>{10, 1}));
    QVERIFY(bench->messages.errors.isEmpty());
}

void tst_TForm4::neitherLinkUp()
{
    // Clicks every button from 1 to 17 except Button15, which writes to Memo1 and is checked in
    // button15ListsFields.
    for (int number = 1; number <= 17; ++number) {
        if (number != 15)
            click(QStringLiteral("Button%1").arg(number));
    }
    QVERIFY(txLines().isEmpty());
    // With no link up no button shows a message or error, not even for missing links.
    QVERIFY(bench->messages.messages.isEmpty());
    QVERIFY(bench->messages.errors.isEmpty());
    QVERIFY(bench->pauses.pauses.isEmpty());
    QVERIFY(bench->receiver().drain(50).isEmpty());
}

void tst_TForm4::macReadOverSerialAndTcpOnly()
{
    const QString frames = QStringLiteral("01 00 01 40 06 04 01 01 04 44 00 04");
    PtyPair pty;
    bench->connectSerial(pty);
    bench->session().udp().activate(0);
    bench->addTarget(targets[0]);
    TcpListener &listener = bench->session().tcpListener();
    // Port 0 makes the listener take any free port; serverPort then gives the peers its real
    // number.
    listener.start(QStringLiteral("127.0.0.1"), 0);
    // The peers connect from separate loopback addresses, so each accepted connection can be told
    // apart.
    auto first = connectPeer(QStringLiteral("127.0.0.5"), listener.serverPort());
    auto second = connectPeer(QStringLiteral("127.0.0.6"), listener.serverPort());
    // Waits until the listener has accepted both peers before clicking, or the frames could miss
    // one of them.
    QTRY_COMPARE(listener.connectionCount(), 2);

    click(QStringLiteral("Button7"));
    // 12 bytes: the select frame and a 6-byte read request, identical on the pty and on each TCP
    // peer.
    QCOMPARE(hexOf(pty.readMaster(12)), frames);
    QCOMPARE(hexOf(readPeer(*first, 12)), frames);
    QCOMPARE(hexOf(readPeer(*second, 12)), frames);
    // The MAC read sends nothing over UDP even though it is active with a target.
    QVERIFY(bench->receiver().drain(100).isEmpty());
    // Unlike the other reads, the MAC read writes no log lines and records no pause.
    QVERIFY(txLines().isEmpty());
    QVERIFY(bench->pauses.pauses.isEmpty());

    // Only the UDP link up: nothing at all.
    bench->click(QStringLiteral("Button2")); // serial DISCONT
    // Stopping the listener leaves UDP as the only link up for the second click.
    listener.stop();
    QVERIFY(bench->session().udp().isActive());
    click(QStringLiteral("Button7"));
    QVERIFY(bench->receiver().drain(100).isEmpty());
    QVERIFY(pty.drainMaster(50).isEmpty());
    QVERIFY(txLines().isEmpty());
    QVERIFY(bench->messages.errors.isEmpty());
}

void tst_TForm4::macReadStopsAtFailedTcpWrite()
{
    TcpListener &listener = bench->session().tcpListener();
    listener.start(QStringLiteral("127.0.0.1"), 0);
    auto first = connectPeer(QStringLiteral("127.0.0.5"), listener.serverPort());
    auto second = connectPeer(QStringLiteral("127.0.0.6"), listener.serverPort());
    QTRY_COMPARE(listener.connectionCount(), 2);
    // Saved before the reset, since the expected error names the first peer's address and this
    // port.
    const quint16 firstPort = first->localPort();

    // Resets the first peer's connection so that the window's next write to it fails.
    resetPeer(*first);
    click(QStringLiteral("Button7"));
    QCOMPARE(bench->messages.errors.size(), 1);
    QVERIFY2(bench->messages.errors[0].startsWith(
                 QStringLiteral("Cannot write to 127.0.0.5 port %1: ").arg(firstPort)),
             qPrintable(bench->messages.errors[0]));
    // The second peer gets nothing from this click, so sending stops at the failed connection
    // rather than moving on to the next.
    QVERIFY(drainPeer(*second).isEmpty());

    click(QStringLiteral("Button7")); // the list was left usable
    QCOMPARE(hexOf(readPeer(*second, 12)), QStringLiteral("01 00 01 40 06 04 01 01 04 44 00 04"));
    // The second click adds no error message.
    QCOMPARE(bench->messages.errors.size(), 1);
}

// What a screen reader finds walking the window's accessible tree: every control, by a name
// of its own, the buttons with their press action; pressing "Mac_Address Read" through it
// reads the MAC as a click does.
void tst_TForm4::screenReaderPath()
{
    window().show();
    QVERIFY(QTest::qWaitForWindowExposed(&window()));
    QMap<QString, QAccessibleInterface *> byName; // of the focusable controls
    // Walks the whole accessible tree breadth first, starting at the window's own interface.
    QList<QAccessibleInterface *> pending{QAccessible::queryAccessibleInterface(&window())};
    while (!pending.isEmpty()) {
        QAccessibleInterface *node = pending.takeFirst();
        for (int i = 0; i < node->childCount(); ++i)
            pending.append(node->child(i));
        // Only focusable nodes must have a name, and that name must be non-empty and used by no
        // other focusable node.
        if (!node->state().focusable)
            continue;
        const QString name = node->text(QAccessible::Name);
        QVERIFY2(!name.isEmpty() && !byName.contains(name), qPrintable(name));
        byName.insert(name, node);
    }
    QStringList controls;
    // Gathers the accessible names of every box, button and memo in the window, including those
    // out of sight.
    for (const QWidget *widget : window().findChildren<QWidget *>()) {
        if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QPushButton *>(widget) ||
            qobject_cast<const QPlainTextEdit *>(widget))
            controls << widget->accessibleName();
    }
    // 28 boxes, 17 buttons and 1 memo; a control added or dropped changes this count.
    QCOMPARE(controls.size(), 28 + 17 + 1); // the boxes, the buttons, the memo
    for (const QString &control : controls) {
        QVERIFY2(byName.contains(control), qPrintable(control));
        // Each button must offer the press action, so a screen reader can activate it.
        if (byName[control]->role() == QAccessible::Button)
            QVERIFY(byName[control]->actionInterface()->actionNames().contains(
                QAccessibleActionInterface::pressAction()));
    }

    TcpListener &listener = bench->session().tcpListener();
    listener.start(QStringLiteral("127.0.0.1"), 0);
    auto peer = connectPeer(QStringLiteral("127.0.0.5"), listener.serverPort());
    QTRY_COMPARE(listener.connectionCount(), 1);
    // Presses "Mac_Address Read" through the accessibility action instead of a click; the same 12
    // bytes must reach the TCP peer.
    byName[QStringLiteral("Mac_Address Read")]->actionInterface()->doAction(
        QAccessibleActionInterface::pressAction());
    QCOMPARE(hexOf(readPeer(*peer, 12)), QStringLiteral("01 00 01 40 06 04 01 01 04 44 00 04"));
}

// Reached only with the keyboard; lists four fields nothing ever sets.
void tst_TForm4::button15ListsFields()
{
    bench->form().show();
    bench->click(QStringLiteral("Button15"));
    QVERIFY(QTest::qWaitForWindowActive(&window()));
    auto *button15 = find<QPushButton>(QStringLiteral("Button15"));
    // Button15 is out of sight, so it gets focus and a Space press as a keyboard user would give
    // it.
    button15->setFocus();
    QTest::keyClick(button15, Qt::Key_Space);
    // Each press appends four lines holding "0" to the memo's text.
    QCOMPARE(find<QPlainTextEdit>(QStringLiteral("Memo1"))->toPlainText(),
             QStringLiteral("Memo1\n0\n0\n0\n0"));
    // These six fields and int0 are all still zero after the press.
    for (quint16 field :
         {window().Rip1, window().Rip2, window().Eip1, window().Eip2, window().Rip3, window().Eip3})
        QCOMPARE(field, quint16(0));
    QCOMPARE(window().int0, 0);
}

void tst_TForm4::boxFromEachButton_data()
{
    QTest::addColumn<QString>("button");
    // An empty badBox means the row breaks a link instead of a box.
    QTest::addColumn<QString>("badBox");    // empty: the second target is bad instead
    // Datagrams counted on the receivers after the press.
    QTest::addColumn<int>("datagrams");     // that went out before the box
    QTest::addColumn<QString>("boxStarts"); // the error box's text

    const QString notInteger = QStringLiteral("''x'' is not a valid integer value");
    const QString badTarget = QStringLiteral("Cannot send to \"not-an-address\"");
    // Each write button paired with the first box of its row, the box that gets the bad text.
    const QList<std::pair<int, int>> writes = {{8, 1},   {9, 5},   {10, 9},  {11, 13},
                                               {12, 17}, {13, 21}, {17, 28}, {14, 22}};
    for (const auto &[button, box] : writes)
        QTest::addRow("Button%d write, bad box", button)
            << QStringLiteral("Button%1").arg(button) << QStringLiteral("Edit%1").arg(box) << 0
            << notInteger;
    // Reads do not convert boxes, so a bad second target fails them instead; the first, valid
    // target has already received one datagram by then.
    for (int button : {1, 2, 3, 4, 5, 6, 16})
        QTest::addRow("Button%d read, bad target", button)
            << QStringLiteral("Button%1").arg(button) << QString() << 1 << badTarget;
    // The MAC read goes out over TCP only, so a reset peer makes it fail with no datagram sent.
    QTest::newRow("Button7 MAC read, reset peer")
        << "Button7" << QString() << 0 << "Cannot write to 127.0.0.5";
}

// A real modal box with its own event loop, opened by input delivered to the window: one
// press, one box, nothing sent after it.
void tst_TForm4::boxFromEachButton()
{
    QFETCH(QString, button);
    QFETCH(QString, badBox);
    QFETCH(int, datagrams);
    QFETCH(QString, boxStarts);

    // Records the boxes it shows in shown, which is checked below.
    ModalMessages boxes(300);
    // A bench of its own, built with the modal message recorder, so the error opens a real modal
    // box; the bench made by init also exists during this test.
    MainWindowBench modalBench(targets, &boxes);
    TForm4 &ipSetup = *modalBench.form().ipSetupWindow();
    modalBench.form().show();
    modalBench.click(QStringLiteral("Button15"));
    QVERIFY(QTest::qWaitForWindowActive(&ipSetup));

    std::unique_ptr<QTcpSocket> peer;
    if (!badBox.isEmpty()) {
        // "x" is typed into the first box of the row, which the write cannot convert.
        typeInto(control<QLineEdit>(&ipSetup, badBox), QStringLiteral("x"));
    } else if (button == QStringLiteral("Button7")) {
        TcpListener &listener = modalBench.session().tcpListener();
        listener.start(QStringLiteral("127.0.0.1"), 0);
        peer = connectPeer(QStringLiteral("127.0.0.5"), listener.serverPort());
        QTRY_COMPARE(listener.connectionCount(), 1);
        // The peer is reset before the press so the window's write to it fails.
        resetPeer(*peer);
    } else {
        // UDP is opened with a valid target first and an unparseable one second, which gives the
        // read rows one datagram before the failure.
        modalBench.session().udp().activate(0);
        modalBench.addTarget(targets[0]);
        modalBench.addTarget(QStringLiteral("not-an-address"));
    }

    auto *pressed = control<QPushButton>(&ipSetup, button);
    // Buttons whose corner lies inside the window get a mouse click; the MAC row's Button7 and
    // Button14 lie below it and get a Space key press instead.
    if (ipSetup.rect().contains(pressed->mapTo(&ipSetup, QPoint(0, 0)))) {
        QTest::mouseClick(pressed, Qt::LeftButton);
    } else { // out of sight: reached by keyboard
        pressed->setFocus();
        QTest::keyClick(pressed, Qt::Key_Space);
    }
    // Exactly one box opened for the single press.
    QCOMPARE(boxes.shown.size(), 1);
    QVERIFY2(boxes.shown[0].startsWith(boxStarts), qPrintable(boxes.shown[0]));
    // Must match the datagrams column: 0 for bad boxes and for the MAC read, 1 for the reads that
    // failed on their second target.
    QCOMPARE(modalBench.receiver().drain(100).size(), datagrams);
    // The failing press leaves the transmit log empty, even for the reads whose first datagram
    // went out.
    QVERIFY(modalBench.session().txLog().lines().isEmpty());
    // The modal box has closed by the time the press returns, leaving no modal widget active.
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(tst_TForm4)
#include "tst_tform4.moc"
