#pragma once

#include "panelstate.h"
#include "paneltables.h"

#include <QPointer>
#include <array>

class BrightnessTab;
class FrameSender;
class QWidget;

// The four brightness tabs of the main window and the program-wide state they share.
// The state outlives the tabs: they are taken down first.
class BrightnessPanels
{
public:
    // Builds one tab into each of the four sheets, in tab order "KA", "KB", "KC", "KB-PAGE".
    BrightnessPanels(FrameSender &sender, QWidget *const (&sheets)[BrightnessTabCount]);
    ~BrightnessPanels();
    BrightnessPanels(const BrightnessPanels &) = delete;
    BrightnessPanels &operator=(const BrightnessPanels &) = delete;

    PanelState &state() { return m_state; }
    BrightnessTab *tab(TabId id) const;

    // Every level box of the four tabs, rows and masters.
    void setLevelTexts(const QString &text);

private:
    PanelState m_state;
    std::array<QPointer<BrightnessTab>, BrightnessTabCount> m_tabs;
};
