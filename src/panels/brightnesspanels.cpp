/*
 * Makes each brightness tab at most once and hands tabs out, filling a sheet on demand through the
 * stored filler.
 */
#include "brightnesspanels.h"

#include "brightnesstab.h"

BrightnessTab *BrightnessPanels::build(TabId id, Session &session, QWidget *sheet)
{
    BrightnessTab *&tab = m_tabs.at(std::size_t(id));
    Q_ASSERT(!tab);
    tab = new BrightnessTab(brightnessTabConfig(id), session, m_onOffAllCount, sheet);
    return tab;
}

BrightnessTab *BrightnessPanels::tab(TabId id) const
{
    // Without a filler, an unbuilt tab comes back as nullptr.
    if (!isBuilt(id) && m_fillSheet)
        m_fillSheet(id);
    return m_tabs.at(std::size_t(id));
}
