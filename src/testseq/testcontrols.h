#pragma once

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QWidget;

// The engineering test controls. They sit directly on the main window beyond its client
// area (each at x >= 718 or y >= 434), so they are never seen; they stay enabled and in
// the focus chain, after the visible controls, and are reached with the Tab key.
struct TestControls
{
    // Test sweep.
    QPushButton *sweepButton = nullptr; // Button23 "TEST"
    QLineEdit *passesBox = nullptr;     // Memo38

    // Blink test.
    QLineEdit *group1HoldBox = nullptr;     // Memo41, Timer3's interval
    QPushButton *group1SetButton = nullptr; // Button26
    QLineEdit *group2HoldBox = nullptr;     // Memo40, Timer2's interval
    QPushButton *group2SetButton = nullptr; // Button25
    QLineEdit *repeatBox = nullptr;         // Memo39
    QPushButton *startButton = nullptr;     // Button24
    QPushButton *stopButton = nullptr;      // Button27
    QLineEdit *remainingBox = nullptr;      // Memo44

    // Text level slider.
    QScrollBar *textLevelSlider = nullptr; // ScrollBar37, 0..4095
    QLineEdit *textLevelBox = nullptr;     // Memo42

    // Chase test.
    QLineEdit *chaseIntervalBox = nullptr;     // Memo43
    QPushButton *chaseTimeSetButton = nullptr; // Button29
    QPushButton *chaseStartButton = nullptr;   // Button28
    QPushButton *chaseStopButton = nullptr;    // Button30
};

// Builds the controls on the window, in their focus order.
TestControls buildTestControls(QWidget *form);
