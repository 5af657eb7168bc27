#include "brightnesspanels.h"

#include "brightnesstab.h"

void BrightnessPanels::build(Session &session, QWidget *const (&sheets)[BrightnessTabCount])
{
    for (int i = 0; i < BrightnessTabCount; ++i)
        m_tabs[std::size_t(i)] =
            new BrightnessTab(brightnessTabConfig(TabId(i)), session, m_onOffAllCount, sheets[i]);
}

void BrightnessPanels::setLevelTexts(const QString &text)
{
    for (BrightnessTab *tab : m_tabs)
        tab->setLevelTexts(text);
}
