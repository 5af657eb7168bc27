// Every check box and radio button whose handler acts on its state, ticked and unticked the
// way a screen reader does it: through its accessible actions, on the real windows. The
// toggle action changes the state and raises no click.

#include "mainwindowbench.h"
#include "netrig.h"
#include "pagestore.h"
#include "targetlist.h"
#include "tcplistener.h"
#include "tform3.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>

namespace {

enum class Effect
{
    Listener, // "TCP listen" of Ethenet_Setup
    Targets,  // "IP ALL"
    Group,    // the channel group of "KA"
    Page      // the page buttons of "KB-PAGE"
};

} // namespace

Q_DECLARE_METATYPE(Effect)

class tst_AccessibleToggles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void actionActsOnTheState_data();
    void actionActsOnTheState();
    void targetRowTicksAndUnticks();

private:
    QAbstractButton *button(const QString &window, const QString &name);
    void act(QAbstractButton *button, const QString &action);
    QString effect(Effect kind);
    QString listenerEffect();

    std::unique_ptr<MainWindowBench> bench;
    std::unique_ptr<QTcpSocket> peer;
    quint16 listenPort = 0;
};

void tst_AccessibleToggles::init()
{
    bench = std::make_unique<MainWindowBench>();
    // The listener's address and port as a user stores them: loopback, a free port.
    TForm3 &ethernetSetup = *bench->form().ethernetSetupWindow();
    typeInto(control<QLineEdit>(&ethernetSetup, QStringLiteral("Edit1")),
             QStringLiteral("127.0.0.1"));
    typeInto(control<QLineEdit>(&ethernetSetup, QStringLiteral("Edit2")), QStringLiteral("0"));
    clickControl(control<QPushButton>(&ethernetSetup, QStringLiteral("Button1")));
}

void tst_AccessibleToggles::cleanup()
{
    peer.reset();
    bench.reset();
    listenPort = 0;
}

QAbstractButton *tst_AccessibleToggles::button(const QString &window, const QString &name)
{
    QWidget *parent = window == QStringLiteral("Form3")
                          ? static_cast<QWidget *>(bench->form().ethernetSetupWindow())
                          : &bench->form();
    bench->form().buildDeferredParts(); // a tab not shown yet holds its buttons then
    return control<QAbstractButton>(parent, name);
}

// What an assistive tool does: the action by name, through the button's accessible
// interface. The press action clicks a moment later; both are waited for.
void tst_AccessibleToggles::act(QAbstractButton *button, const QString &action)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
    QVERIFY(accessible);
    QAccessibleActionInterface *actions = accessible->actionInterface();
    QVERIFY(actions);
    QSignalSpy toggled(button, &QAbstractButton::toggled);
    actions->doAction(action);
    QVERIFY(QTest::qWaitFor([&] { return !toggled.isEmpty(); }, 1000));
    QTest::qWait(150); // a click that followed would have come by now
}

QString tst_AccessibleToggles::effect(Effect kind)
{
    switch (kind) {
    case Effect::Listener:
        return listenerEffect();
    case Effect::Targets: {
        const bool toAll = bench->session().targets().sendToAll();
        const bool listOpen = bench->find<QListView>(QStringLiteral("CheckListBox1"))->isEnabled();
        return QStringLiteral("%1, list %2")
            .arg(toAll ? QStringLiteral("every target") : QStringLiteral("ticked targets"),
                 listOpen ? QStringLiteral("enabled") : QStringLiteral("disabled"));
    }
    case Effect::Group: {
        int enabled = 0;
        for (int channel = 1; channel <= 8; ++channel)
            enabled += bench->find<QLineEdit>(QStringLiteral("Memo%1").arg(channel))->isEnabled();
        return QStringLiteral("%1 rows enabled").arg(enabled);
    }
    case Effect::Page:
        return QStringLiteral("%1 current").arg(bench->session().pageStore().currentPage());
    }
    return QString();
}

// Listening: a loopback peer connects and is kept. Stopped: that peer is closed and a new
// one is refused at the port it had.
QString tst_AccessibleToggles::listenerEffect()
{
    TcpListener &listener = bench->session().tcpListener();
    if (listener.isListening()) {
        listenPort = listener.serverPort();
        peer = connectPeer(QStringLiteral("127.0.0.5"), listenPort);
        const bool kept = QTest::qWaitFor([&] { return listener.connectionCount() == 1; }, 2000);
        return kept ? QStringLiteral("listening, peer kept")
                    : QStringLiteral("listening, peer not taken");
    }
    QString state = QStringLiteral("stopped");
    if (peer) {
        const bool closed = QTest::qWaitFor(
            [&] { return peer->state() == QAbstractSocket::UnconnectedState; }, 2000);
        state += closed ? QStringLiteral(", peer closed") : QStringLiteral(", peer still open");
    }
    if (listenPort != 0) {
        const auto late = connectPeer(QStringLiteral("127.0.0.6"), listenPort);
        state += late->state() == QAbstractSocket::ConnectedState
                     ? QStringLiteral(", new peer accepted")
                     : QStringLiteral(", new peer refused");
    }
    return state;
}

void tst_AccessibleToggles::actionActsOnTheState_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("first");  // acted on first ...
    QTest::addColumn<QString>("second"); // ... then this one (a radio button of its group)
    QTest::addColumn<Effect>("kind");
    QTest::addColumn<QString>("afterFirst");
    QTest::addColumn<QString>("afterSecond");

    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString press = QAccessibleActionInterface::pressAction();
    for (const QString &action : {toggle, press}) {
        const auto row = [&action](const char *name) {
            return &(QTest::addRow("%s, %s", name, qPrintable(action)) << action);
        };
        *row("TCP listen") << "Form3"
                           << "CheckBox1"
                           << "CheckBox1" << Effect::Listener << "listening, peer kept"
                           << "stopped, peer closed, new peer refused";
        *row("IP ALL") << "Form1"
                       << "CheckBox17"
                       << "CheckBox17" << Effect::Targets << "ticked targets, list enabled"
                       << "every target, list disabled";
        *row("KA CH2_Select, CH8_Select") << "Form1"
                                          << "RadioButton1"
                                          << "RadioButton3" << Effect::Group << "2 rows enabled"
                                          << "8 rows enabled";
        *row("Page2, Page1") << "Form1"
                             << "RadioButton14"
                             << "RadioButton13" << Effect::Page << "PAGE2 current"
                             << "PAGE1 current";
    }
}

void tst_AccessibleToggles::actionActsOnTheState()
{
    QFETCH(QString, action);
    QFETCH(QString, window);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(Effect, kind);
    QFETCH(QString, afterFirst);
    QFETCH(QString, afterSecond);

    QAbstractButton *firstButton = button(window, first);
    const bool firstWasChecked = firstButton->isChecked();
    act(firstButton, action);
    QCOMPARE(firstButton->isChecked(), !firstWasChecked);
    QCOMPARE(effect(kind), afterFirst);

    QAbstractButton *secondButton = button(window, second);
    const bool secondWasChecked = secondButton->isChecked();
    act(secondButton, action);
    QCOMPARE(secondButton->isChecked(), !secondWasChecked);
    QCOMPARE(effect(kind), afterSecond);
    QCOMPARE(bench->messages.errors, QStringList());
}

// A target of the list is an item whose check mark a screen reader reads and whose toggle
// action ticks and unticks it, as a click on its box does: only while "IP ALL" is off.
void tst_AccessibleToggles::targetRowTicksAndUnticks()
{
    TargetList &targets = bench->session().targets();
    bench->addTarget(QStringLiteral("127.0.0.2"));
    bench->addTarget(QStringLiteral("127.0.0.3"));
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(
        bench->find<QListView>(QStringLiteral("CheckListBox1")));
    QVERIFY(list);
    QCOMPARE(list->childCount(), 2);
    const auto row = [list](int index) {
        QAccessibleInterface *item = list->child(index);
        return item && item->actionInterface() ? item : nullptr;
    };
    const QString toggle = QAccessibleActionInterface::toggleAction();
    QVERIFY(row(1));
    QCOMPARE(row(1)->text(QAccessible::Name), QStringLiteral("127.0.0.3"));
    QCOMPARE(list->indexOfChild(row(1)), 1);
    QVERIFY(row(1)->state().checkable && !row(1)->state().checked);

    // "IP ALL" on: the list is disabled, and so is the toggle.
    QVERIFY(row(1)->state().disabled);
    row(1)->actionInterface()->doAction(toggle);
    QVERIFY(!targets.isChecked(1));

    bench->click(QStringLiteral("CheckBox17"));
    QVERIFY(!row(1)->state().disabled);
    QVERIFY(row(1)->actionInterface()->actionNames().contains(toggle));
    row(1)->actionInterface()->doAction(toggle);
    QVERIFY(targets.isChecked(1) && !targets.isChecked(0));
    QVERIFY(row(1)->state().checked);
    row(1)->actionInterface()->doAction(toggle);
    QVERIFY(!targets.isChecked(1));
    QVERIFY(!row(1)->state().checked);

    // A ticked target removed by "IP_DEL": the list's items are the rows left.
    row(0)->actionInterface()->doAction(toggle);
    bench->click(QStringLiteral("Button18"));
    QCOMPARE(list->childCount(), 1);
    QCOMPARE(row(0)->text(QAccessible::Name), QStringLiteral("127.0.0.3"));
    QVERIFY(!row(0)->state().checked);
    QCOMPARE(bench->messages.errors, QStringList());
}

QTEST_MAIN(tst_AccessibleToggles)
#include "tst_accessibletoggles.moc"
