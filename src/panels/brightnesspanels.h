#pragma once

#include "paneltables.h"

#include <array>
#include <functional>

class BrightnessTab;
class QWidget;
class Session;

// The four brightness tabs of the main window, in tab order "KA", "KB", "KC", "KB-PAGE".
// The tabs belong to their sheets; this only keeps them at hand. A tab is made when its
// sheet is filled, at start or when first shown; one asked for before that has its sheet
// filled then.
class BrightnessPanels
{
public:
    // Fills the sheet of `id` when a tab not made yet is asked for.
    void setSheetFiller(std::function<void(TabId id)> fill) { m_fillSheet = std::move(fill); }

    // Makes the tab of `id` into its sheet.
    BrightnessTab *build(TabId id, Session &session, QWidget *sheet);

    // The tab, made first if it was not.
    BrightnessTab *tab(TabId id) const;
    bool isBuilt(TabId id) const { return m_tabs.at(std::size_t(id)) != nullptr; }
    // The presses on either "CH ON/OFF" "ALL", modulo 2: one toggle for both panels.
    int onOffAllCount() const { return m_onOffAllCount; }

private:
    std::array<BrightnessTab *, BrightnessTabCount> m_tabs{};
    std::function<void(TabId id)> m_fillSheet;
    int m_onOffAllCount = 0;
};
