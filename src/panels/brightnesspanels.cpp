#include "brightnesspanels.h"

#include "brightnesstab.h"

BrightnessPanels::BrightnessPanels(FrameSender &sender,
                                   QWidget *const (&sheets)[BrightnessTabCount])
{
    for (int i = 0; i < BrightnessTabCount; ++i)
        m_tabs[std::size_t(i)] =
            new BrightnessTab(brightnessTabConfig(TabId(i)), m_state, sender, sheets[i]);
}

BrightnessPanels::~BrightnessPanels()
{
    for (const QPointer<BrightnessTab> &tab : m_tabs)
        delete tab.data();
}

BrightnessTab *BrightnessPanels::tab(TabId id) const
{
    return m_tabs.at(std::size_t(id));
}

void BrightnessPanels::setLevelTexts(const QString &text)
{
    for (const QPointer<BrightnessTab> &tab : m_tabs)
        tab->setLevelTexts(text);
}
