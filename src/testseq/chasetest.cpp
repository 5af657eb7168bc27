#include "chasetest.h"

#include "commandsends.h"
#include "conversion.h"
#include "testframes.h"

#include <QLineEdit>
#include <QPushButton>

ChaseTest::ChaseTest(Session &session, const TestControls &controls, QObject *parent)
    : QObject(parent), m_session(session), m_controls(controls),
      m_timer4(new IntervalTimer(StartIntervalMs, this)),
      m_timer5(new IntervalTimer(StartIntervalMs, this)), m_ticks(session)
{
    m_timer4->setObjectName(QStringLiteral("Timer4"));
    m_timer5->setObjectName(QStringLiteral("Timer5"));
    m_ticks.connect(m_timer4, this, [this] { Timer4Timer(); });
    m_ticks.connect(m_timer5, this, [this] { Timer5Timer(); });

    session.connectHandler(controls.chaseTimeSetButton, &QPushButton::clicked, this,
                           [this] { Button29Click(); });
    session.connectHandler(controls.chaseStartButton, &QPushButton::clicked, this,
                           [this] { Button28Click(); });
    session.connectHandler(controls.chaseStopButton, &QPushButton::clicked, this,
                           [this] { Button30Click(); });
}

void ChaseTest::Button29Click()
{
    m_timer4->setInterval(toInt(m_controls.chaseIntervalBox->text()));
    m_timer5->setInterval(toInt(m_controls.chaseIntervalBox->text()));
}

void ChaseTest::Button28Click()
{
    m_timer4->setEnabled(true);
}

void ChaseTest::Button30Click()
{
    // Nothing is sent: the channels keep what the last step left.
    m_timer4->setEnabled(false);
    m_timer5->setEnabled(false);
}

void ChaseTest::Timer4Timer()
{
    runPass(true);
    m_timer5->setEnabled(true);
    m_timer4->setEnabled(false);
}

void ChaseTest::Timer5Timer()
{
    runPass(false);
    m_timer4->setEnabled(true);
    m_timer5->setEnabled(false);
}

void ChaseTest::runPass(bool on)
{
    CommandSends::runChasePass(m_session.sender(), m_session.pause(), on);
}

#include "moc_chasetest.cpp"
