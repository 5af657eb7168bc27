#pragma once

#include "testcontrols.h"

#include <QObject>

class BlinkRunner;
class Session;

// The blink test's controls: "Start", "Stop" and the two "SET" buttons read their boxes and
// drive the session's BlinkRunner; Memo44 shows the count it reports.
class BlinkTest : public QObject
{
    Q_OBJECT
public:
    BlinkTest(Session &session, const TestControls &controls, QObject *parent = nullptr);

    // The cycles still to run; "Start" sets it from the repeat box.
    int remainCount() const;

private:
    void Button24Click(); // Start
    void Button27Click(); // Stop
    void Button25Click(); // SET of group 2: Timer2
    void Button26Click(); // SET of group 1: Timer3

    TestControls m_controls;
    BlinkRunner *m_runner;
};
