#pragma once

#include "formrig.h"

class BlinkTest;
class ChaseRunner;
class IntervalTimer;

// The panel tests' main-window rig with what the test sequence tests need: the sequences'
// timers by name, the frames they send written out by hand, and keyboard input through
// the window (the controls lie beyond the client area, where the mouse cannot reach them).
class SeqRig : public FormRig
{
public:
    using FormRig::FormRig;

    IntervalTimer *timer(const QString &name);
    BlinkTest &blinkTest();
    ChaseRunner &chaseRunner();
    QString text(const QString &boxName);
    bool anyTimerEnabled();

    // Tab through the window until `name` has the focus; false if it never comes.
    bool tabTo(const QString &name);
    // A key press and release delivered to the window, so modality applies.
    void keyThroughWindow(Qt::Key key);
};

// ChannelSelect mask then BrightValue level, one data byte each, as one byte string.
QByteArray pairBytes(quint8 mask, int level);

// The blink test's frame sets.
QByteArray blinkStepA();
QByteArray blinkStepB();
QByteArray blinkEnd();
