#pragma once

#include "paneltables.h"

#include <QWidget>
#include <array>

class ChannelRow;
class OnOffPanel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class MasterSlider;
class Session;

// One brightness tab ("KA", "KB", "KC" or the slider half of "KB-PAGE"), configured by its
// table: eight channel rows, the group radio buttons, "ALL_CH" and the master
// slider, the multi-channel "SEND" and the "CH ON/OFF" panel
// where the table has them. A tab whose table says it does not send ("KB-PAGE") only edits
// its level boxes.
class BrightnessTab : public QWidget
{
    Q_OBJECT
public:
    // `onOffAllCount` is the "ALL" toggle that the "CH ON/OFF" panels of all tabs share.
    BrightnessTab(const BrightnessTabConfig &config, Session &session, int &onOffAllCount,
                  QWidget *parent = nullptr);

    const BrightnessTabConfig &config() const { return m_config; }
    QString caption() const { return QString::fromLatin1(m_config.caption); }

    ChannelRow *row(int channel) const; // 1..8
    QRadioButton *groupButton(ChannelGroup group) const;
    QPushButton *allChButton() const { return m_allChButton; }
    MasterSlider *masterSlider() const { return m_masterSlider; }
    QLineEdit *masterLevelBox() const { return m_masterLevelBox; }
    QPushButton *sendButton() const { return m_sendButton; } // nullptr on "KB-PAGE"
    OnOffPanel *onOffPanel() const { return m_onOffPanel; }  // nullptr on "KB", "KB-PAGE"
    // The presses on "ALL_CH", modulo 2: 1 while the next press unchecks the rows.
    int allChCount() const { return m_allChCount; }

    // The selected group and how many rows it holds (2, 4 or 8); the page download
    // sends that many values.
    ChannelGroup selectedGroup() const;
    int groupRowCount() const { return ::groupRowCount(selectedGroup()); }

    // Every level box of the tab, the rows' and the master's (FormCreate writes "000").
    void setLevelTexts(const QString &text);

    // Moves the master slider from code (the test sweep). The change runs here, at once and
    // only on a real change, so that an error it raises ends the caller's whole run
    // instead of being shown once for every step.
    void setMasterPosition(int position);

private:
    void buildGroupControls();
    void buildMaster();

    // The handlers, each written once for every tab; the names they stand for:
    // ScrollBar1Change ... ScrollBar36Change (rows), RadioButton1Click ... RadioButton12Click,
    // Button16/20/11/22Click ("ALL_CH"), ScrollBar18/19/9/28Change (master),
    // Button8/14/9Click ("SEND").
    void channelSliderChange(int index);
    void groupSelected(ChannelGroup group);
    void allChClick();
    void masterChange();
    void sendClick();

    const BrightnessTabConfig &m_config;
    Session &m_session;
    int m_allChCount = 0;
    std::array<ChannelRow *, ChannelCount> m_rows{};
    std::array<QRadioButton *, ChannelGroupCount> m_groupButtons{};
    QPushButton *m_allChButton = nullptr;
    MasterSlider *m_masterSlider = nullptr;
    QLineEdit *m_masterLevelBox = nullptr;
    QPushButton *m_sendButton = nullptr;
    OnOffPanel *m_onOffPanel = nullptr;
};
