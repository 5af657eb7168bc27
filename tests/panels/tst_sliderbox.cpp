// A slider whose change opens a box, pressed through the window while the box runs its own
// modal loop: one press is one change and at most one box.

#include "formrig.h"
#include "modalmessages.h"
#include "udplink.h"

#include <QScrollBar>
#include <QTabWidget>
#include <QWindow>

class tst_SliderBox : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void onePressOneChangeOneBox_data();
    void onePressOneChangeOneBox();
};

void tst_SliderBox::onePressOneChangeOneBox_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("slider");
    QTest::addColumn<bool>("udp");
    QTest::addColumn<int>("datagrams");

    // No link: the row's standard rule opens "Not Connected!!".
    QTest::newRow("KA row arrow, no link") << "KA"
                                           << "ScrollBar1" << false << 0;
    QTest::newRow("KC row arrow, no link") << "KC"
                                           << "ScrollBar10" << false << 0;
    // The second target is no address: the first one receives, then the error box.
    QTest::newRow("KA row arrow, bad target") << "KA"
                                              << "ScrollBar1" << true << 1;
    QTest::newRow("KA master arrow, bad target") << "KA"
                                                 << "ScrollBar18" << true << 1;
}

void tst_SliderBox::onePressOneChangeOneBox()
{
    QFETCH(QString, tab);
    QFETCH(QString, slider);
    QFETCH(bool, udp);
    QFETCH(int, datagrams);

    ModalMessages boxes(1200); // longer than the slider's 500 ms before it repeats
    MainWindowBench bench({QStringLiteral("127.0.0.1")}, &boxes);
    bench.form().show();
    QVERIFY(QTest::qWaitForWindowActive(&bench.form()));
    bench.find<QTabWidget>(QStringLiteral("PageControl1"))->setCurrentIndex(tabNames(tab).tabIndex);
    if (udp) {
        bench.session().udp().activate(0);
        bench.addTarget(QStringLiteral("127.0.0.1"));
        bench.addTarget(QStringLiteral("not-an-address"));
    }
    auto *bar = bench.find<QScrollBar>(slider);
    int changes = 0;
    connect(bar, &QScrollBar::valueChanged, this, [&changes] { ++changes; });
    const int before = bar->value();

    // The arrow that moves the level up by one: right end of a row, top end of a master.
    const QPoint arrow = bar->orientation() == Qt::Horizontal
                             ? QPoint(bar->width() - 4, bar->height() / 2)
                             : QPoint(bar->width() / 2, 4);
    // Through the window, so that the box's modality applies to the press and the release.
    QWindow *window = bench.form().windowHandle();
    const QPoint at = bar->mapTo(&bench.form(), arrow);
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QTest::qWait(800); // a slider still repeating would have stepped and asked again by now
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);

    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(changes, 1);
    QCOMPARE(qAbs(bar->value() - before), 1);
    QCOMPARE(bench.receiver().drain(100).size(), datagrams);
}

QTEST_MAIN(tst_SliderBox)
#include "tst_sliderbox.moc"
