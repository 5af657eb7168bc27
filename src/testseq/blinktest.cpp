/*
 * Wires the blink test's four buttons, through the session's connectHandler, to a BlinkRunner that
 * this object owns. It also copies the runner's remaining count into the remaining-count box. Each
 * click reads its box with toInt and passes the number on, and the runner does all of the timing.
 */
#include "blinktest.h"

#include "blinkrunner.h"
#include "conversion.h"
#include "session.h"

#include <QLineEdit>
#include <QPushButton>

BlinkTest::BlinkTest(Session &session, const TestControls &controls, QObject *parent)
    : QObject(parent), m_controls(controls), m_runner(new BlinkRunner(session, this))
{
    // Each count the runner reports is written straight to the box, so the box follows the runner
    // without being asked.
    connect(m_runner, &BlinkRunner::remainCountShown, this,
            [this](int count) { m_controls.remainingBox->setText(QString::number(count)); });

    session.connectHandler(controls.startButton, &QPushButton::clicked, this,
                           [this] { Button24Click(); });
    session.connectHandler(controls.stopButton, &QPushButton::clicked, this,
                           [this] { Button27Click(); });
    session.connectHandler(controls.group2SetButton, &QPushButton::clicked, this,
                           [this] { Button25Click(); });
    session.connectHandler(controls.group1SetButton, &QPushButton::clicked, this,
                           [this] { Button26Click(); });
}

int BlinkTest::remainCount() const
{
    return m_runner->remainCount();
}

void BlinkTest::Button24Click()
{
    m_runner->start(toInt(m_controls.repeatBox->text()));
}

void BlinkTest::Button27Click()
{
    m_runner->stop();
}

void BlinkTest::Button25Click()
{
    m_runner->setGroup2Hold(toInt(m_controls.group2HoldBox->text()));
}

void BlinkTest::Button26Click()
{
    m_runner->setGroup1Hold(toInt(m_controls.group1HoldBox->text()));
}

#include "moc_blinktest.cpp"
