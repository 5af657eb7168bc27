#pragma once

#include "testcontrols.h"

#include <QObject>

class BlinkTest;
class BrightnessPanels;
class ChaseTest;
class Session;

// The engineering tests of the main window, on controls beyond its client area: the test
// sweep of the "KA" master slider, the blink and chase tests, and the text level slider.
// The tests are independent of each other and share only the links.
class TestSequences : public QObject
{
    Q_OBJECT
public:
    // `form` is the main window, which the controls are placed on; the "KA" tab of `panels`
    // holds the master slider that the sweep drives.
    TestSequences(Session &session, const BrightnessPanels &panels, QWidget *form);

    // The main window's creation step: the boxes the buttons read get their start values.
    void setStartTexts();

private:
    void Button23Click();     // test sweep
    void ScrollBar37Change(); // text level slider

    Session &m_session;
    const BrightnessPanels &m_panels;
    TestControls m_controls;
    BlinkTest *m_blink;
    ChaseTest *m_chase;
};
