/*
 * Connects the chase test's three buttons, through the session, to a ChaseRunner that this object
 * owns. "time set" passes the interval box's number to the runner, while "start" and "stop" go
 * straight to it.
 */
#include "chasetest.h"

#include "chaserunner.h"
#include "conversion.h"
#include "session.h"

#include <QLineEdit>
#include <QPushButton>

ChaseTest::ChaseTest(Session &session, const TestControls &controls, QObject *parent)
    : QObject(parent), m_controls(controls), m_runner(new ChaseRunner(session, this))
{
    session.connectHandler(controls.chaseTimeSetButton, &QPushButton::clicked, this,
                           [this] { Button29Click(); });
    session.connectHandler(controls.chaseStartButton, &QPushButton::clicked, this,
                           [this] { Button28Click(); });
    session.connectHandler(controls.chaseStopButton, &QPushButton::clicked, this,
                           [this] { Button30Click(); });
}

void ChaseTest::Button29Click()
{
    // Only this button hands the box's value to the runner; editing the box alone changes nothing.
    m_runner->setInterval(toInt(m_controls.chaseIntervalBox->text()));
}

void ChaseTest::Button28Click()
{
    m_runner->start();
}

void ChaseTest::Button30Click()
{
    // Nothing is sent: the channels keep what the last step left.
    m_runner->stop();
}

#include "moc_chasetest.cpp"
