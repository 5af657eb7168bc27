#include "blinktest.h"

#include "commandsends.h"
#include "conversion.h"
#include "intervaltimer.h"
#include "seriallink.h"
#include "session.h"
#include "testframes.h"

#include <QLineEdit>
#include <QPushButton>

BlinkTest::BlinkTest(Session &session, const TestControls &controls, QObject *parent)
    : QObject(parent), m_session(session), m_controls(controls),
      m_timer2(new IntervalTimer(StartIntervalMs, this)),
      m_timer3(new IntervalTimer(StartIntervalMs, this)), m_ticks(session)
{
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer3->setObjectName(QStringLiteral("Timer3"));
    m_ticks.connect(m_timer2, this, [this] { Timer2Timer(); });
    m_ticks.connect(m_timer3, this, [this] { Timer3Timer(); });

    session.connectHandler(controls.startButton, &QPushButton::clicked, this,
                           [this] { Button24Click(); });
    session.connectHandler(controls.stopButton, &QPushButton::clicked, this,
                           [this] { Button27Click(); });
    session.connectHandler(controls.group2SetButton, &QPushButton::clicked, this,
                           [this] { Button25Click(); });
    session.connectHandler(controls.group1SetButton, &QPushButton::clicked, this,
                           [this] { Button26Click(); });
}

void BlinkTest::Button24Click()
{
    m_remainCount = toInt(m_controls.repeatBox->text());
    m_timer2->setEnabled(true);
}

void BlinkTest::Button27Click()
{
    m_timer2->setEnabled(false);
    m_timer3->setEnabled(false);
    // Serial only, whatever the link mode, and without asking first whether the port is
    // open: a closed port ends this with the port's own error.
    CommandSends::send(m_session.sender(), CommandSends::blinkStop());
}

void BlinkTest::Button25Click()
{
    m_timer2->setInterval(toInt(m_controls.group2HoldBox->text()));
}

void BlinkTest::Button26Click()
{
    m_timer3->setInterval(toInt(m_controls.group1HoldBox->text()));
}

void BlinkTest::Timer2Timer()
{
    if (m_remainCount >= 1) {
        send(TestFrames::blinkStepA());
        m_timer3->setEnabled(true);
        m_timer2->setEnabled(false);
    } else {
        m_timer2->setEnabled(false);
        m_timer3->setEnabled(false);
        send(TestFrames::blinkEnd());
    }
    showRemainCount();
}

void BlinkTest::Timer3Timer()
{
    if (m_remainCount < 1)
        return;
    send(TestFrames::blinkStepB());
    m_timer2->setEnabled(true);
    m_timer3->setEnabled(false);
    --m_remainCount;
}

void BlinkTest::send(const FrameGroup &group)
{
    CommandSends::send(m_session.sender(), CommandSends::blinkSet(group));
}

void BlinkTest::showRemainCount()
{
    m_controls.remainingBox->setText(QString::number(m_remainCount));
}

#include "moc_blinktest.cpp"
