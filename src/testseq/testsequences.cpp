#include "testsequences.h"

#include "blinktest.h"
#include "brightnesspanels.h"
#include "brightnesstab.h"
#include "chasetest.h"
#include "commandsends.h"
#include "conversion.h"
#include "masterslider.h"
#include "scriptrecorder.h"
#include "session.h"
#include "sweeprunner.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <QPushButton>
#include <QScrollBar>

TestSequences::TestSequences(Session &session, const BrightnessPanels &panels, QWidget *form)
    : QObject(form), m_session(session), m_panels(panels), m_controls(buildTestControls(form)),
      m_blink(new BlinkTest(session, m_controls, this)),
      m_chase(new ChaseTest(session, m_controls, this))
{
    setObjectName(QStringLiteral("TestSequences"));
    session.connectHandler(m_controls.sweepButton, &QPushButton::clicked, this,
                           [this] { Button23Click(); });
    session.connectHandler(m_controls.textLevelSlider, &QScrollBar::valueChanged, this,
                           [this] { ScrollBar37Change(); });
}

void TestSequences::setStartTexts()
{
    m_controls.passesBox->setText(QStringLiteral("001"));
    m_controls.repeatBox->setText(QStringLiteral("100"));
    m_controls.group2HoldBox->setText(QStringLiteral("1000"));
    m_controls.group1HoldBox->setText(QStringLiteral("1000"));
}

void TestSequences::Button23Click()
{
    const int passes = toInt(m_controls.passesBox->text());
    // Its tab is made now if it was never shown: the rows as they start.
    BrightnessTab &kaTab = *m_panels.tab(TabId::KA);
    // The checked "KA" rows follow the master and send nothing of their own; the master
    // sends one pair per step. Runs inside the click: the window waits until it ends.
    const SuppressScope suppress(m_session);
    // A recording writes the whole sweep as one command.
    m_session.recorder().sweepStarted();
    const auto recorded = qScopeGuard([this] { m_session.recorder().sequenceStopped(); });
    // The master's level is its maximum less its position.
    const int top = kaTab.masterSlider()->maximum();
    Q_ASSERT(top == SweepRunner::Top);
    SweepRunner::run(passes, [&kaTab, top](int level) { kaTab.setMasterPosition(top - level); });
}

void TestSequences::ScrollBar37Change()
{
    if (m_session.channelSendSuppressed())
        return;
    QLineEdit *box = m_controls.textLevelBox;
    box->setText(QString::number(m_controls.textLevelSlider->value()));
    const int value = toInt(box->text());
    CommandSends::send(m_session.sender(), CommandSends::textLevel(value));
}

#include "moc_testsequences.cpp"
