#pragma once

#include "testcontrols.h"

#include <QObject>

class ChaseRunner;
class Session;

// The chase test's controls: "time set", "start" and "stop" drive the session's ChaseRunner.
// The window keeps responding while a pass runs.
class ChaseTest : public QObject
{
    Q_OBJECT
public:
    ChaseTest(Session &session, const TestControls &controls, QObject *parent = nullptr);

private:
    void Button29Click(); // time set
    void Button28Click(); // start
    void Button30Click(); // stop

    TestControls m_controls;
    ChaseRunner *m_runner;
};
