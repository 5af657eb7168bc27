/*
 * Builds one brightness tab from its config table and runs its handlers. A row slider writes its
 * position into its level box and, on a sending tab, sends that channel's level. A group button
 * enables rows 3 up to the group's size, and "ALL_CH" alternately checks and unchecks the group's
 * rows. The master slider copies its level into every checked row and sends one level masked with
 * their bits. While it moves the rows, a SuppressScope on the Session makes channelSliderChange
 * skip its sends; a tab whose config has sends false only edits its boxes.
 */
#include "brightnesstab.h"

#include "channelrow.h"
#include "commandsends.h"
#include "conversion.h"
#include "frames.h"
#include "masterslider.h"
#include "onoffpanel.h"
#include "panellayout.h"
#include "session.h"
#include "widgetnames.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>

BrightnessTab::BrightnessTab(const BrightnessTabConfig &config, Session &session,
                             int &onOffAllCount, QWidget *parent)
    : QWidget(parent), m_config(config), m_session(session)
{
    setObjectName(caption() + QStringLiteral("_brightness"));
    setAccessibleName(caption() + QStringLiteral(" brightness"));
    // The rows and the master above; below them the "CH ON/OFF" panel, or the room that
    // the page panel of "KB-PAGE" takes.
    const int height =
        config.onOff ? PanelLayout::BottomPanel.bottom() + 1 : PanelLayout::RowsAreaHeight;
    setGeometry(0, 0, PanelLayout::PageWidth, height);

    for (int i = 0; i < ChannelCount; ++i) {
        const ChannelRowConfig &rowConfig = config.rows[std::size_t(i)];
        auto *row = new ChannelRow(caption(), rowConfig, config.maximum, this);
        row->setGeometry(PanelLayout::row(rowConfig.channel));
        // The handler captures the array index i, not the channel; rowConfig.channel decides only
        // where the row sits.
        session.connectHandler(row->slider(), &QScrollBar::valueChanged, this,
                               [this, i] { channelSliderChange(i); });
        m_rows[std::size_t(i)] = row;
    }
    buildGroupControls();
    buildMaster();

    if (config.onOff) {
        m_onOffPanel = new OnOffPanel(caption(), *config.onOff, session, onOffAllCount, this);
        m_onOffPanel->setGeometry(PanelLayout::BottomPanel);
    }
}

void BrightnessTab::buildGroupControls()
{
    // A group of their own, so that no other radio button on the page joins it.
    auto *group = new QButtonGroup(this);
    for (int g = 0; g < ChannelGroupCount; ++g) {
        const auto id = ChannelGroup(g);
        const QString text = QString::fromLatin1(groupCaption(id));
        auto *button = named(new QRadioButton(text, this),
                             QString::fromLatin1(m_config.groupButtons[std::size_t(g)]), text);
        button->setGeometry(PanelLayout::groupButton(g));
        // Button id g is the ChannelGroup value, the same order that selectedGroup() scans.
        group->addButton(button, g);
        m_groupButtons[std::size_t(g)] = button;
    }
    // Checked before the toggled handlers are connected below, so groupSelected does not run at
    // start and every row stays enabled.
    m_groupButtons[std::size_t(ChannelGroup::Ch8)]->setChecked(true); // all eight rows at start
    for (int g = 0; g < ChannelGroupCount; ++g) {
        // Checking from code acts like a click, raised only on a change to checked.
        m_session.connectHandler(m_groupButtons[std::size_t(g)], &QRadioButton::toggled, this,
                                 [this, g](bool checked) {
                                     // toggled fires for both buttons of a switch; only the one
                                     // that became checked acts.
                                     if (checked)
                                         groupSelected(ChannelGroup(g));
                                 });
    }

    m_allChButton = named(new QPushButton(QStringLiteral("ALL_CH"), this),
                          QString::fromLatin1(m_config.allChButton), QStringLiteral("ALL_CH"));
    m_allChButton->setGeometry(PanelLayout::AllChButton);
    m_session.connectHandler(m_allChButton, &QPushButton::clicked, this, [this] { allChClick(); });
}

void BrightnessTab::buildMaster()
{
    m_masterLevelBox = makeLevelBox(this, QString::fromLatin1(m_config.masterLevelBox),
                                    caption() + QStringLiteral(" master level"));
    m_masterLevelBox->setGeometry(PanelLayout::MasterLevelBox);

    // Minimum at the top, so the level maximum - position is highest at the top.
    m_masterSlider = named(new MasterSlider(this), QString::fromLatin1(m_config.masterSlider),
                           caption() + QStringLiteral(" master slider"));
    // A range of 0..maximum with single and page steps of 1, so each click or key moves the slider
    // by exactly one.
    m_masterSlider->setRange(0, m_config.maximum);
    m_masterSlider->setSingleStep(1);
    m_masterSlider->setPageStep(1);
    m_masterSlider->setValue(m_config.maximum); // starts at the bottom: level 0
    m_masterSlider->setFocusPolicy(Qt::WheelFocus);
    m_masterSlider->setGeometry(PanelLayout::MasterSlider);
    m_session.connectHandler(m_masterSlider, &QScrollBar::valueChanged, this,
                             [this] { masterChange(); });

    // Only a tab whose table names a send button gets one; elsewhere m_sendButton stays nullptr.
    if (m_config.sendButton) {
        m_sendButton = named(new QPushButton(QStringLiteral("SEND"), this),
                             QString::fromLatin1(m_config.sendButton), QStringLiteral("SEND"));
        m_sendButton->setGeometry(PanelLayout::SendButton);
        m_session.connectHandler(m_sendButton, &QPushButton::clicked, this,
                                 [this] { sendClick(); });
    }
}

ChannelRow *BrightnessTab::row(int channel) const
{
    // The channel is 1-based; std::array::at throws std::out_of_range for a channel outside 1..8.
    return m_rows.at(std::size_t(channel - 1));
}

QRadioButton *BrightnessTab::groupButton(ChannelGroup group) const
{
    return m_groupButtons.at(std::size_t(group));
}

ChannelGroup BrightnessTab::selectedGroup() const
{
    for (int g = 0; g < ChannelGroupCount; ++g) {
        if (m_groupButtons[std::size_t(g)]->isChecked())
            return ChannelGroup(g);
    }
    // Ch8 is the answer when no group button is checked.
    return ChannelGroup::Ch8;
}

void BrightnessTab::setLevelTexts(const QString &text)
{
    for (ChannelRow *row : m_rows)
        row->setLevelText(text);
    m_masterLevelBox->setText(text);
}

void BrightnessTab::setMasterPosition(int position)
{
    const int before = m_masterSlider->value();
    {
        const QSignalBlocker runsBelowInstead(m_masterSlider);
        m_masterSlider->setValue(position);
    }
    // This compares the value the slider actually took, because setValue clamps: a position past
    // the range that leaves the slider where it was raises nothing.
    if (m_masterSlider->value() != before)
        masterChange();
}

void BrightnessTab::channelSliderChange(int index)
{
    ChannelRow &row = *m_rows[std::size_t(index)];
    // This is tested before the suppression, so on a non-sending tab the box follows the slider
    // even while masterChange moves the rows.
    if (!m_config.sends) {
        // "KB-PAGE": the box holds a page value; nothing is sent.
        row.setLevelText(QString::number(row.position()));
        return;
    }
    // While suppressed, the box is left alone as well; masterChange writes the text itself.
    if (m_session.channelSendSuppressed())
        return;
    row.setLevelText(QString::number(row.position()));
    // The level is read back from the box text, so the value sent is the one shown: position 42
    // writes "42", then 42 is sent.
    const int level = toInt(row.levelText());
    CommandSends::send(m_session.sender(),
                       CommandSends::channelLevel(row.mask(), level, m_config.width));
}

void BrightnessTab::groupSelected(ChannelGroup group)
{
    // Rows 1 and 2 are never touched; texts and positions stay as they are.
    const int inGroup = ::groupRowCount(group);
    for (int channel = 3; channel <= ChannelCount; ++channel) {
        ChannelRow *r = row(channel);
        if (channel > inGroup)
            r->setChecked(false);
        r->setControlsEnabled(channel <= inGroup);
    }
}

void BrightnessTab::allChClick()
{
    // The first press checks and the second unchecks and resets the count to 0, so presses
    // alternate.
    ++m_allChCount;
    bool check;
    if (m_allChCount == 1) {
        check = true;
    } else if (m_allChCount == 2) {
        m_allChCount = 0;
        check = false;
    } else {
        return;
    }
    // Only rows 1..groupRowCount() change; rows outside the group stay as groupSelected left them.
    for (int channel = 1; channel <= groupRowCount(); ++channel)
        row(channel)->setChecked(check);
}

void BrightnessTab::masterChange()
{
    const int level = m_masterSlider->level();
    const QString text = QString::number(level);
    {
        // The rows' own handlers run and stay silent, however the master got its change
        // (click, key, wheel, menu, the test sweep) and whichever window is active.
        const SuppressScope suppress(m_session);
        for (ChannelRow *row : m_rows) {
            // Unchecked rows keep their texts and positions.
            if (!row->isChecked())
                continue;
            row->setLevelText(text);
            row->setPosition(level);
        }
    }
    m_masterLevelBox->setText(text);
    if (!m_config.sends)
        return;

    // The mask ORs the bits of the checked rows; with none checked it is 0, and the command is
    // still sent.
    quint8 mask = 0;
    for (const ChannelRow *row : m_rows) {
        if (row->isChecked())
            mask |= row->mask();
    }
    // The level is read back from the master box just written, so it is the level shown.
    CommandSends::send(m_session.sender(), CommandSends::masterLevel(
                                              mask, toInt(m_masterLevelBox->text()), m_config.width));
}

void BrightnessTab::sendClick()
{
    // Each checked row sends its own command with its own box's level, in the order of m_rows.
    for (const ChannelRow *row : m_rows) {
        if (!row->isChecked())
            continue;
        // A box that holds no integer ends the click here; the rows before it are out.
        const int level = toInt(row->levelText());
        CommandSends::send(m_session.sender(),
                           CommandSends::channelSend(row->mask(), level, m_config.width));
    }
}

#include "moc_brightnesstab.cpp"
