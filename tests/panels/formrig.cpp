/*
 * Holds the control names of the four brightness tabs, written out by hand, and the FormRig
 * helpers that bring the bench's links and window up. tabNames looks a caption up in the fixed
 * table, and selectTab uses the table's tab index to switch PageControl1. FormRig keeps the target
 * list it was given, so activateUdp can add each target and then compare the count. The destructor
 * closes the serial port before its own pty member is destroyed. bytes and pairLog build the
 * expected serial bytes and TX log lines that the tests compare against.
 */
#include "formrig.h"

#include "seriallink.h"
#include "targetlist.h"
#include "udplink.h"

#include <QPushButton>
#include <QTabWidget>

namespace {

// Joins the prefix with each number in the order given, e.g. names("Memo", {9, 10}) gives Memo9,
// Memo10; that order is the row order the tests index into.
QStringList names(const char *prefix, std::initializer_list<int> numbers)
{
    QStringList list;
    for (int n : numbers)
        list << QString::fromLatin1(prefix) + QString::number(n);
    return list;
}

// One entry per tab, with every list in row order rather than numeric order (KB's captions start
// at Label19, then Label12). KB-PAGE leaves send empty.
const TabNames tables[] = {
    {QStringLiteral("KA"), 0, names("CheckBox", {1, 2, 3, 4, 5, 6, 7, 8}),
     names("Memo", {1, 2, 3, 4, 5, 6, 7, 8}), names("ScrollBar", {1, 2, 3, 4, 5, 6, 7, 8}),
     names("Label", {21, 23, 24, 25, 27, 29, 30, 31}), names("RadioButton", {1, 2, 3}),
     QStringLiteral("Button16"), QStringLiteral("ScrollBar18"), QStringLiteral("Memo20"),
     QStringLiteral("Button8")},
    {QStringLiteral("KB"), 1, names("CheckBox", {34, 35, 36, 37, 38, 39, 40, 41}),
     names("Memo", {18, 19, 21, 22, 23, 24, 25, 26}),
     names("ScrollBar", {20, 21, 22, 23, 24, 25, 26, 27}),
     names("Label", {19, 12, 13, 14, 15, 16, 17, 18}), names("RadioButton", {7, 8, 9}),
     QStringLiteral("Button20"), QStringLiteral("ScrollBar19"), QStringLiteral("Memo27"),
     QStringLiteral("Button14")},
    {QStringLiteral("KC"), 2, names("CheckBox", {18, 19, 20, 21, 22, 23, 24, 25}),
     names("Memo", {9, 10, 11, 12, 13, 14, 15, 16}),
     names("ScrollBar", {10, 11, 12, 13, 14, 15, 16, 17}),
     names("Label", {10, 3, 4, 5, 6, 7, 8, 9}), names("RadioButton", {4, 5, 6}),
     QStringLiteral("Button11"), QStringLiteral("ScrollBar9"), QStringLiteral("Memo17"),
     QStringLiteral("Button9")},
    {QStringLiteral("KB-PAGE"), 3, names("CheckBox", {42, 43, 44, 45, 46, 47, 48, 49}),
     names("Memo", {29, 30, 31, 32, 33, 34, 35, 36}),
     names("ScrollBar", {29, 30, 31, 32, 33, 34, 35, 36}),
     names("Label", {37, 26, 28, 32, 33, 34, 35, 36}), names("RadioButton", {10, 11, 12}),
     QStringLiteral("Button22"), QStringLiteral("ScrollBar28"), QStringLiteral("Memo37"),
     QString()},
};

} // namespace

const TabNames &tabNames(const QString &caption)
{
    for (const TabNames &names : tables) {
        if (names.caption == caption)
            return names;
    }
    // qFatal ends the run, so a misspelt caption in a test stops there and the function never
    // returns without a table entry.
    qFatal("no tab %s", qPrintable(caption));
}

FormRig::FormRig(const QStringList &targets, MessageSink *sink)
    : MainWindowBench(targets, sink), m_targets(targets)
{
}

FormRig::~FormRig()
{
    session().serial().close(); // before the pty goes
}

bool FormRig::openSerial()
{
    connectSerial(pty);
    // Success is judged by the port's own state after connecting.
    return session().serial().isOpen();
}

bool FormRig::activateUdp()
{
    // Port 0 is passed to activate. The result holds only if the link is active and the target
    // count equals the list given to the constructor, so any target that was not added makes this
    // return false.
    session().udp().activate(0);
    for (const QString &target : m_targets)
        addTarget(target);
    return session().udp().isActive() && session().targets().count() == m_targets.size();
}

bool FormRig::showActive()
{
    form().show();
    form().activateWindow();
    // False if the window does not become active within QTest's default wait.
    return QTest::qWaitForWindowActive(&form());
}

void FormRig::selectTab(const QString &caption)
{
    // tabIndex is the zero-based index in PageControl1, e.g. 3 for KB-PAGE.
    find<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(tabNames(caption).tabIndex);
}

QByteArray bytes(const QString &hex)
{
    // QByteArray::fromHex skips characters that are not hex digits, so the blanks between bytes
    // are ignored.
    return QByteArray::fromHex(hex.toLatin1());
}

QStringList pairLog(const QString &channelSelectHex, const QString &brightValueHex)
{
    // The third element is a bare newline, standing for the separator line the TX log keeps after
    // each pair.
    return {QStringLiteral("CH Select    : ") + channelSelectHex,
            QStringLiteral("Bright Value : ") + brightValueHex, QStringLiteral("\n")};
}
