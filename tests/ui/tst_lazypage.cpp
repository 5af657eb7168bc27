#include "lazypage.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace {

// A window with a button, four tabs of lazy pages and a button after them, as the main
// window stands: the third page current and filled at once, the others left for later.
class Rig
{
public:
    Rig()
    {
        window.resize(400, 300);
        new QPushButton(QStringLiteral("before"), &window);
        tabs = new QTabWidget(&window);
        tabs->setGeometry(0, 30, 300, 200);
        for (int i = 0; i < 4; ++i) {
            pages[i] = new LazyPage;
            pages[i]->setObjectName(QStringLiteral("page%1").arg(i));
            tabs->addTab(pages[i], QString::number(i));
        }
        tabs->setCurrentIndex(2);
        for (int i = 0; i < 4; ++i) {
            pages[i]->setBuilder([this, i](QWidget *page) {
                ++builds[i];
                for (int n = 0; n < 2; ++n) {
                    auto *edit = new QLineEdit(page);
                    edit->setObjectName(QStringLiteral("edit%1_%2").arg(i).arg(n));
                    edit->setGeometry(10, 10 + 30 * n, 100, 22);
                }
            });
        }
        pages[2]->build();
        auto *after = new QPushButton(QStringLiteral("after"), &window);
        after->setObjectName(QStringLiteral("after"));
        after->move(0, 250);
    }

    // The names of the widgets Tab visits, in order, from the window's first.
    QStringList tabOrder() const
    {
        QStringList names;
        for (QWidget *w = window.nextInFocusChain(); w != &window; w = w->nextInFocusChain()) {
            const QString name = w->objectName();
            if ((w->focusPolicy() & Qt::TabFocus) &&
                (name.startsWith(QLatin1String("edit")) || name == QLatin1String("after") ||
                 name == QLatin1String("qt_tabwidget_tabbar")))
                names << name;
        }
        return names;
    }

    QWidget window;
    QTabWidget *tabs = nullptr;
    LazyPage *pages[4] = {};
    int builds[4] = {};
};

} // namespace

class tst_LazyPage : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onlyTheCurrentPageIsFilledAtStart();
    void filledWhenFirstShownOnce();
    void filledOnAWindowOnScreenShowsItsControls();
    void tabOrderAsIfFilledAtStart_data();
    void tabOrderAsIfFilledAtStart();
};

void tst_LazyPage::onlyTheCurrentPageIsFilledAtStart()
{
    Rig rig;
    QCOMPARE(QList<int>(std::begin(rig.builds), std::end(rig.builds)), QList<int>({0, 0, 1, 0}));
    for (int i : {0, 1, 3}) {
        QVERIFY(!rig.pages[i]->isBuilt());
        QVERIFY(rig.pages[i]->children().isEmpty());
    }
    QVERIFY(rig.pages[2]->isBuilt());
}

void tst_LazyPage::filledWhenFirstShownOnce()
{
    Rig rig; // never on screen: a tab made current still fills its page
    rig.tabs->setCurrentIndex(0);
    QCOMPARE(rig.builds[0], 1);
    QVERIFY(rig.window.findChild<QLineEdit *>(QStringLiteral("edit0_1")));
    rig.tabs->setCurrentIndex(2);
    rig.tabs->setCurrentIndex(0);
    rig.pages[0]->build();
    QCOMPARE(rig.builds[0], 1);
    // Asked for from code, a hidden page fills without being shown.
    rig.pages[3]->build();
    QCOMPARE(rig.builds[3], 1);
    QVERIFY(!rig.pages[3]->isVisible());
    QCOMPARE(rig.tabs->currentIndex(), 0);
}

void tst_LazyPage::filledOnAWindowOnScreenShowsItsControls()
{
    Rig rig;
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    rig.tabs->setCurrentIndex(1);
    auto *edit = rig.window.findChild<QLineEdit *>(QStringLiteral("edit1_0"));
    QVERIFY(edit);
    QVERIFY(edit->isVisible());
    // Filled from code while hidden, its controls show with the page.
    rig.pages[3]->build();
    auto *hidden = rig.window.findChild<QLineEdit *>(QStringLiteral("edit3_0"));
    QVERIFY(!hidden->isVisible());
    rig.tabs->setCurrentIndex(3);
    QVERIFY(hidden->isVisible());
}

void tst_LazyPage::tabOrderAsIfFilledAtStart_data()
{
    QTest::addColumn<QList<int>>("order"); // the pages filled after start, in this order
    QTest::newRow("in tab order") << QList<int>{0, 1, 3};
    QTest::newRow("backwards") << QList<int>{3, 1, 0};
    QTest::newRow("last, first, second") << QList<int>{3, 0, 1};
    QTest::newRow("second, last, first") << QList<int>{1, 3, 0};
}

void tst_LazyPage::tabOrderAsIfFilledAtStart()
{
    QFETCH(QList<int>, order);
    Rig rig;
    for (int page : order)
        rig.pages[page]->build();
    const QStringList names = rig.tabOrder();
    const QStringList expected = {
        QStringLiteral("qt_tabwidget_tabbar"),
        QStringLiteral("edit0_0"), QStringLiteral("edit0_1"), QStringLiteral("edit1_0"),
        QStringLiteral("edit1_1"), QStringLiteral("edit2_0"), QStringLiteral("edit2_1"),
        QStringLiteral("edit3_0"), QStringLiteral("edit3_1"), QStringLiteral("after")};
    QCOMPARE(names, expected);
}

QTEST_MAIN(tst_LazyPage)
#include "tst_lazypage.moc"
