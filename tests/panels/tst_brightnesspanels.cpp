// The four brightness tabs as built into TForm1: names, accessible names, the state after
// FormCreate, the one shared channel-send suppression, and a layout with nothing overlapping.

#include "brightnesspanels.h"
#include "colorpanel.h"
#include "formrig.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>

// Each test builds its own FormRig, so no form state carries over from one test or data row to the
// next.
class tst_BrightnessPanels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyControlHasItsNameOnce_data();
    void everyControlHasItsNameOnce();
    void accessibleNames_data();
    void accessibleNames();
    void everyControlHasAnAccessibleName();
    void startState_data();
    void startState();
    void oneSuppressFlagForAllTabs();
    void layoutIsTidy_data();
    void layoutIsTidy();
    void kbPageLeavesRoomForThePagePanel();
};

namespace {

// Captions in tabIndex order, as tabNames and the data-driven tests use them.
const QStringList tabs = {"KA", "KB", "KC", "KB-PAGE"};

int maximumOf(const QString &tab)
{
    // Level range of a tab: 0..255 on KA and 0..999 on every other caption. startState checks the
    // sliders' maximum against it.
    return tab == QLatin1String("KA") ? 255 : 999;
}

QWidget *sheet(FormRig &rig, const QString &tab)
{
    // Sheets are named TabSheet1..TabSheet4, one above the zero-based tab index; e.g. KC, index 2,
    // is TabSheet3.
    return rig.find<QWidget>(QStringLiteral("TabSheet%1").arg(tabNames(tab).tabIndex + 1));
}

// Everything a user sees on a sheet: the widgets under it, containers included.
QList<QWidget *> widgetsOn(QWidget *root)
{
    // The search is recursive by default, so it returns controls inside panels on the sheet as
    // well as the panels themselves; the root itself is not in the list.
    return root->findChildren<QWidget *>();
}

} // namespace

void tst_BrightnessPanels::initTestCase()
{
    // This is set before any form is built, so the layout and caption-fit checks measure text in
    // the same font the program uses.
    QApplication::setFont(QFont(QStringLiteral("Tahoma"), 8)); // as main() does
}

void tst_BrightnessPanels::everyControlHasItsNameOnce_data()
{
    // One row per control: its object name and the class it must inherit.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("className");

    for (const QString &tab : tabs) {
        const TabNames &names = tabNames(tab);
        // Eight rows per tab, each with a check box, a level box, a slider and a caption label.
        for (int i = 0; i < 8; ++i) {
            QTest::addRow("%s %s", qPrintable(tab), qPrintable(names.checkBoxes.at(i)))
                << names.checkBoxes.at(i) << "QCheckBox";
            QTest::addRow("%s %s", qPrintable(tab), qPrintable(names.levelBoxes.at(i)))
                << names.levelBoxes.at(i) << "QLineEdit";
            QTest::addRow("%s %s", qPrintable(tab), qPrintable(names.sliders.at(i)))
                << names.sliders.at(i) << "QScrollBar";
            QTest::addRow("%s %s", qPrintable(tab), qPrintable(names.captions.at(i)))
                << names.captions.at(i) << "QLabel";
        }
        for (const QString &radio : names.groupButtons)
            QTest::addRow("%s %s", qPrintable(tab), qPrintable(radio)) << radio << "QRadioButton";
        QTest::addRow("%s %s", qPrintable(tab), qPrintable(names.allCh))
            << names.allCh << "QPushButton";
        QTest::addRow("%s %s", qPrintable(tab), qPrintable(names.master))
            << names.master << "QScrollBar";
        QTest::addRow("%s %s", qPrintable(tab), qPrintable(names.masterBox))
            << names.masterBox << "QLineEdit";
        // KB-PAGE's send name is empty, so no row is added for it.
        if (!names.send.isEmpty())
            QTest::addRow("%s %s", qPrintable(tab), qPrintable(names.send))
                << names.send << "QPushButton";
    }
    // Controls outside the per-tab tables: the ON/OFF frames, labels and buttons, checked by name
    // and class only.
    const QStringList onOffPanels = {"Panel1", "Panel6"};
    const QStringList onOffLabels = {"Label22", "Label11"};
    const QStringList onOffButtons = {"Button4", "Button10", "Button12", "Button13"};
    for (const QString &name : onOffPanels)
        QTest::newRow(qPrintable(name)) << name << "QFrame";
    for (const QString &name : onOffLabels)
        QTest::newRow(qPrintable(name)) << name << "QLabel";
    for (const QString &name : onOffButtons)
        QTest::newRow(qPrintable(name)) << name << "QPushButton";
    // Sixteen ColorPanel lamps, Panel8..Panel23, and the sixteen check boxes listed below.
    for (int n = 8; n <= 23; ++n)
        QTest::addRow("Panel%d", n) << QStringLiteral("Panel%1").arg(n) << "ColorPanel";
    for (int n : {9, 10, 11, 12, 13, 14, 15, 16, 26, 27, 28, 29, 30, 31, 32, 33})
        QTest::addRow("CheckBox%d", n) << QStringLiteral("CheckBox%1").arg(n) << "QCheckBox";
}

void tst_BrightnessPanels::everyControlHasItsNameOnce()
{
    QFETCH(QString, name);
    QFETCH(QString, className);
    FormRig rig;
    // The deferred parts are built first, so the count covers every tab's controls and not only
    // those made at start.
    rig.form().buildDeferredParts(); // every tab made, as when each has been shown
    const QList<QWidget *> found = rig.form().findChildren<QWidget *>(name);
    // Exactly one match: zero means the name is missing, and two means it is given twice across
    // the form.
    QCOMPARE(found.size(), 1);
    // inherits also accepts subclasses. On failure, the message is the class actually found.
    QVERIFY2(found.first()->inherits(className.toLatin1().constData()),
             found.first()->metaObject()->className());
}

void tst_BrightnessPanels::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("accessible");

    // Each row pairs an object name with the accessible name it must carry. A caption label
    // carries only its text, e.g. Label24 reads CH_03 with no tab prefix.
    QTest::newRow("KA CH_03 level") << "Memo3"
                                    << "KA CH_03 level";
    QTest::newRow("KA CH_03 slider") << "ScrollBar3"
                                     << "KA CH_03 slider";
    QTest::newRow("KA CH_03 check") << "CheckBox3"
                                    << "KA CH_03 check";
    QTest::newRow("KA CH_03 caption") << "Label24"
                                      << "CH_03";
    QTest::newRow("KA master slider") << "ScrollBar18"
                                      << "KA master slider";
    QTest::newRow("KA master level") << "Memo20"
                                     << "KA master level";
    QTest::newRow("KB CH_01 slider") << "ScrollBar20"
                                     << "KB CH_01 slider";
    QTest::newRow("KB master level") << "Memo27"
                                     << "KB master level";
    QTest::newRow("KC CH_08 level") << "Memo16"
                                    << "KC CH_08 level";
    QTest::newRow("KB-PAGE CH_05 check") << "CheckBox46"
                                         << "KB-PAGE CH_05 check";
    QTest::newRow("KB-PAGE master slider") << "ScrollBar28"
                                           << "KB-PAGE master slider";
    QTest::newRow("KC ON/OFF lamp 8") << "Panel16"
                                      << "KC ON/OFF lamp 8";
    QTest::newRow("KC ON/OFF check 8") << "CheckBox26"
                                       << "KC ON/OFF check 8";
    QTest::newRow("KA ON/OFF lamp 1") << "Panel15"
                                      << "KA ON/OFF lamp 1";
    QTest::newRow("KA ON/OFF check 1") << "CheckBox16"
                                       << "KA ON/OFF check 1";
    QTest::newRow("CH2_Select") << "RadioButton7"
                                << "CH2_Select";
    QTest::newRow("ALL_CH") << "Button11"
                            << "ALL_CH";
    QTest::newRow("SEND") << "Button8"
                          << "SEND";
    QTest::newRow("ALL") << "Button12"
                         << "ALL";
    QTest::newRow("CH ON/OFF") << "Label22"
                               << "CH ON/OFF";
}

void tst_BrightnessPanels::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(QString, accessible);
    FormRig rig;
    QCOMPARE(rig.find<QWidget>(name)->accessibleName(), accessible);
}

void tst_BrightnessPanels::everyControlHasAnAccessibleName()
{
    // Captionless controls (boxes, sliders, lamps, check boxes) each have a name of their own.
    FormRig rig;
    rig.form().buildDeferredParts(); // every tab made, as when each has been shown
    // Accessible names of the controls that show no caption; a repeat would give a screen reader
    // two controls it cannot tell apart.
    QSet<QString> captionless;
    for (const QString &tab : tabs) {
        for (QWidget *widget : widgetsOn(sheet(rig, tab))) {
            // Every widget on every sheet needs a name, captioned or not; the object name in the
            // message identifies the offender.
            QVERIFY2(!widget->accessibleName().isEmpty(), qPrintable(widget->objectName()));
            // A button with text, or a plain QLabel, is named by what it shows. ColorPanel lamps
            // are excluded from that test, so they count as captionless even where the cast to
            // QLabel succeeds.
            const bool hasCaption =
                (qobject_cast<QAbstractButton *>(widget) &&
                 !qobject_cast<QAbstractButton *>(widget)->text().isEmpty()) ||
                (qobject_cast<QLabel *>(widget) && !qobject_cast<ColorPanel *>(widget));
            if (hasCaption)
                continue;
            QVERIFY2(!captionless.contains(widget->accessibleName()),
                     qPrintable(widget->accessibleName()));
            captionless.insert(widget->accessibleName());
        }
    }
    // Lower bound, worked out: per tab, 8 rows of three captionless controls plus the master
    // slider and master box, 4 × 26 = 104; plus 2 × 16 = 32 ON/OFF lamps and check boxes; 136 in
    // all.
    QVERIFY(captionless.size() >= 4 * (8 * 3 + 2) + 2 * 16);
}

void tst_BrightnessPanels::startState_data()
{
    QTest::addColumn<QString>("tab");
    // One row per tab caption.
    for (const QString &tab : tabs)
        QTest::newRow(qPrintable(tab)) << tab;
}

void tst_BrightnessPanels::startState()
{
    QFETCH(QString, tab);
    FormRig rig;
    const TabNames &names = tabNames(tab);
    const int maximum = maximumOf(tab);

    for (int i = 0; i < 8; ++i) {
        auto *box = rig.find<QLineEdit>(names.levelBoxes.at(i));
        QCOMPARE(box->text(), QStringLiteral("000")); // FormCreate
        // Only the horizontal bits are compared, so vertical alignment flags do not matter.
        QCOMPARE(box->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
        // A limit of three characters is enough for 999, the widest level.
        QCOMPARE(box->maxLength(), 3);
        QVERIFY(box->isEnabled());

        auto *slider = rig.find<QScrollBar>(names.sliders.at(i));
        QCOMPARE(slider->orientation(), Qt::Horizontal);
        QCOMPARE(slider->minimum(), 0);
        QCOMPARE(slider->maximum(), maximum);
        QCOMPARE(slider->singleStep(), 1);
        QCOMPARE(slider->pageStep(), 1);
        // Row sliders start at 0 and rise with the level; the master runs the other way.
        QCOMPARE(slider->value(), 0);

        auto *check = rig.find<QCheckBox>(names.checkBoxes.at(i));
        QVERIFY(!check->isChecked());
        QVERIFY(check->text().isEmpty());
        QCOMPARE(rig.find<QLabel>(names.captions.at(i))->text(),
                 QStringLiteral("CH_0%1").arg(i + 1));
    }
    auto *master = rig.find<QScrollBar>(names.master);
    QCOMPARE(master->orientation(), Qt::Vertical);
    QCOMPARE(master->minimum(), 0);
    // The master is inverted: the level shown is maximum minus position. Starting at maximum
    // therefore means level 0, which the box shows as 000.
    QCOMPARE(master->maximum(), maximum);
    QCOMPARE(master->value(), maximum); // at the bottom: level 0
    QCOMPARE(master->singleStep(), 1);
    QCOMPARE(master->pageStep(), 1);
    auto *masterBox = rig.find<QLineEdit>(names.masterBox);
    QCOMPARE(masterBox->text(), QStringLiteral("000"));
    QCOMPARE(masterBox->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QCOMPARE(masterBox->maxLength(), 3);

    const QStringList groupCaptions = {"CH2_Select", "CH4_Select", "CH8_Select"};
    for (int g = 0; g < 3; ++g) {
        auto *radio = rig.find<QRadioButton>(names.groupButtons.at(g));
        QCOMPARE(radio->text(), groupCaptions.at(g));
        // Only the third group button, CH8, starts checked, which is why all eight rows start
        // enabled.
        QCOMPARE(radio->isChecked(), g == 2);
    }
    QCOMPARE(rig.find<QPushButton>(names.allCh)->text(), QStringLiteral("ALL_CH"));

    // "CH ON/OFF" on "KA" and "KC" only; "SEND" under the master everywhere but "KB-PAGE".
    QWidget *page = sheet(rig, tab);
    // The frame that holds the ON/OFF block on the tabs that have one; an empty name means the
    // sheet has none.
    const QString onOff = tab == QLatin1String("KA")   ? QStringLiteral("Panel1")
                          : tab == QLatin1String("KC") ? QStringLiteral("Panel6")
                                                       : QString();
    int lamps = 0;
    int sendButtons = 0;
    for (QWidget *widget : widgetsOn(page)) {
        // Every ColorPanel on the sheet counts, so a count of 8 means the ON/OFF block holds the
        // sheet's only lamps.
        lamps += qobject_cast<ColorPanel *>(widget) ? 1 : 0;
        auto *button = qobject_cast<QPushButton *>(widget);
        sendButtons += button && button->text() == QLatin1String("SEND") ? 1 : 0;
    }
    if (!onOff.isEmpty())
        QVERIFY(page->findChild<QFrame *>(onOff));
    QCOMPARE(lamps, onOff.isEmpty() ? 0 : 8);
    // Expected SEND buttons: one under the master except on KB-PAGE, plus one in the ON/OFF block
    // on KA and KC. That gives KA 2, KB 1, KC 2 and KB-PAGE 0.
    QCOMPARE(sendButtons, (tab == QLatin1String("KB-PAGE") ? 0 : 1) + (onOff.isEmpty() ? 0 : 1));
    QCOMPARE(rig.find<QTabWidget>(QStringLiteral("PageControl1"))->currentIndex(),
             2); // opens on "KC"
    // No suppression may be left set after FormCreate, or the first row move would go out silent.
    QVERIFY(!rig.session().channelSendSuppressed());
    QCOMPARE(rig.form().panels().onOffAllCount(), 0);
}

void tst_BrightnessPanels::oneSuppressFlagForAllTabs()
{
    // The flag is program-wide: set (as the test sweep sets it), it holds every tab's rows.
    FormRig rig;
    // UDP comes up first, so any send the slider moves cause would reach the receiver and be seen.
    QVERIFY(rig.activateUdp());
    rig.session().setChannelSendSuppressed(true);

    rig.find<QScrollBar>(QStringLiteral("ScrollBar12"))->setValue(300); // "KC" CH_03
    rig.find<QScrollBar>(QStringLiteral("ScrollBar1"))->setValue(30);   // "KA" CH_01

    // Nothing reached the receiver, and both rows' boxes still read 000: while suppressed, the
    // rows neither send nor update their boxes.
    QVERIFY(rig.datagramRest().isEmpty());
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("Memo11"))->text(), QStringLiteral("000"));
    QCOMPARE(rig.find<QLineEdit>(QStringLiteral("Memo1"))->text(), QStringLiteral("000"));

    rig.session().setChannelSendSuppressed(false);
    // The same slider gets a different value, so it changes again; with the flag clear it sends
    // one datagram.
    rig.find<QScrollBar>(QStringLiteral("ScrollBar12"))->setValue(301);
    QCOMPARE(rig.datagrams(1).size(), 1);
}

void tst_BrightnessPanels::layoutIsTidy_data()
{
    // The same tab rows as startState.
    startState_data();
}

void tst_BrightnessPanels::layoutIsTidy()
{
    QFETCH(QString, tab);
    FormRig rig;
    // The window must be shown and active for geometry and visibility to be real.
    QVERIFY(rig.showActive());
    rig.selectTab(tab);
    QWidget *page = sheet(rig, tab);
    // QTRY_VERIFY keeps processing events until the sheet shows, since it becomes visible only
    // after the tab switch is handled.
    QTRY_VERIFY(page->isVisible());
    // Minimum sheet size is 493 × 400; the message reports the actual size.
    QVERIFY2(page->width() >= 493 && page->height() >= 400,
             qPrintable(QStringLiteral("%1 x %2").arg(page->width()).arg(page->height())));

    const QList<QWidget *> widgets = widgetsOn(page);
    // More than 40 widgets, so an empty or half-built sheet cannot pass the loop below.
    QVERIFY(widgets.size() > 40);
    for (QWidget *widget : widgets) {
        const QString name = widget->objectName();
        // Inside its parent, and clear of every sibling.
        QVERIFY2(widget->parentWidget()->rect().contains(widget->geometry()), qPrintable(name));
        for (QWidget *other : widgets) {
            // Only siblings are compared: a child lies inside its container by design, and is
            // checked against its own siblings instead.
            if (other != widget && other->parentWidget() == widget->parentWidget())
                QVERIFY2(!widget->geometry().intersects(other->geometry()),
                         qPrintable(name + QStringLiteral(" overlaps ") + other->objectName()));
        }
        // Captions readable: the text fits where it is shown.
        const QFontMetrics metrics = widget->fontMetrics();
        if (auto *button = qobject_cast<QPushButton *>(widget)) {
            // Push buttons must fit the text's advance plus 12 pixels of margin, and the font
            // height plus 6.
            QVERIFY2(metrics.horizontalAdvance(button->text()) + 12 <= button->width(),
                     qPrintable(name));
            QVERIFY2(metrics.height() + 6 <= button->height(), qPrintable(name));
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget)) {
            // Check and radio buttons must be at least as wide as their size hint; their height
            // may be up to 2 pixels short of it.
            QVERIFY2(button->sizeHint().width() <= button->width(), qPrintable(name));
            QVERIFY2(button->sizeHint().height() <= button->height() + 2, qPrintable(name));
        } else if (auto *label = qobject_cast<QLabel *>(widget)) {
            // Labels must fit their text plus the frame on both sides.
            QVERIFY2(metrics.horizontalAdvance(label->text()) + 2 * label->frameWidth() <=
                         label->width(),
                     qPrintable(name));
            QVERIFY2(metrics.height() <= label->height(), qPrintable(name));
        } else if (auto *box = qobject_cast<QLineEdit *>(widget)) {
            // Level boxes must fit three nines, the widest level, plus 10 pixels of margin.
            QVERIFY2(metrics.horizontalAdvance(QStringLiteral("999")) + 10 <= box->width(),
                     qPrintable(name));
            QVERIFY2(box->minimumSizeHint().height() <= box->height(), qPrintable(name));
        }
    }

    // Rows aligned: the two columns share their lines, the four rows of a column their left edge.
    const TabNames &names = tabNames(tab);
    // Rows 1-4 form the left column and rows 5-8 the right: row i+4 sits on the line of row i, and
    // each column's rows share the x of its first slider.
    for (int i = 0; i < 4; ++i) {
        QWidget *left = rig.find<QWidget>(names.sliders.at(i));
        QWidget *right = rig.find<QWidget>(names.sliders.at(i + 4));
        // mapTo gives each slider's origin in sheet coordinates, so sliders inside different
        // containers can be compared.
        QCOMPARE(left->mapTo(page, QPoint()).y(), right->mapTo(page, QPoint()).y());
        QCOMPARE(left->mapTo(page, QPoint()).x(),
                 rig.find<QWidget>(names.sliders.at(0))->mapTo(page, QPoint()).x());
        QCOMPARE(right->mapTo(page, QPoint()).x(),
                 rig.find<QWidget>(names.sliders.at(4))->mapTo(page, QPoint()).x());
    }
}

void tst_BrightnessPanels::kbPageLeavesRoomForThePagePanel()
{
    FormRig rig;
    QVERIFY(rig.showActive());
    rig.selectTab(QStringLiteral("KB-PAGE"));
    QWidget *page = sheet(rig, QStringLiteral("KB-PAGE"));
    QTRY_VERIFY(page->isVisible());
    // Panel7 and everything inside it are left out of the search for the lowest other control.
    QWidget *pagePanel = rig.find<QWidget>(QStringLiteral("Panel7"));
    int bottom = 0;
    for (QWidget *widget : widgetsOn(page)) {
        if (widget != pagePanel && !pagePanel->isAncestorOf(widget))
            bottom = qMax(bottom, widget->mapTo(page, QPoint(0, widget->height())).y());
    }
    // At least 110 pixels must stay free below the lowest other control, and Panel7 must start at
    // or below that edge.
    QVERIFY2(page->height() - bottom >= 110, qPrintable(QString::number(bottom)));
    QVERIFY(pagePanel->mapTo(page, QPoint()).y() >= bottom);
}

QTEST_MAIN(tst_BrightnessPanels)
#include "tst_brightnesspanels.moc"
