#pragma once

#include "paneltables.h"

#include <array>

class BrightnessTab;
class QWidget;
class Session;

// The four brightness tabs of the main window, in tab order "KA", "KB", "KC", "KB-PAGE".
// The tabs belong to their sheets; this only keeps them at hand.
class BrightnessPanels
{
public:
    // Builds one tab into each of the four sheets.
    void build(Session &session, QWidget *const (&sheets)[BrightnessTabCount]);

    BrightnessTab *tab(TabId id) const { return m_tabs.at(std::size_t(id)); }
    // The presses on either "CH ON/OFF" "ALL", modulo 2: one toggle for both panels.
    int onOffAllCount() const { return m_onOffAllCount; }

    // Every level box of the four tabs, rows and masters.
    void setLevelTexts(const QString &text);

private:
    std::array<BrightnessTab *, BrightnessTabCount> m_tabs{};
    int m_onOffAllCount = 0;
};
