#pragma once

#include "paneltables.h"

#include <QFrame>
#include <array>

class ColorPanel;
class QCheckBox;
class QLabel;
class QPushButton;
class Session;

// The "CH ON/OFF" panel of "KA" and "KC": eight lamps "8" .. "1" with a check box
// under each, "ALL" (one toggle shared by both panels) and "SEND" (one OnOffSelect frame).
class OnOffPanel : public QFrame
{
    Q_OBJECT
public:
    // `allCount` counts the presses on "ALL" of both panels.
    OnOffPanel(const QString &tabCaption, const OnOffPanelConfig &config, Session &session,
               int &allCount, QWidget *parent = nullptr);

    const OnOffPanelConfig &config() const { return m_config; }
    // By lamp number, 1..8.
    ColorPanel *lamp(int number) const;
    QCheckBox *checkBox(int number) const;
    QPushButton *allButton() const { return m_allButton; }
    QPushButton *sendButton() const { return m_sendButton; }

private:
    void allClick();                                                // Button4Click / Button12Click
    void sendClick();                                               // Button10Click / Button13Click
    int indexOf(int number) const { return ChannelCount - number; } // lamps stand "8" first

    const OnOffPanelConfig &m_config;
    Session &m_session;
    int &m_allCount;
    QLabel *m_caption;
    std::array<ColorPanel *, ChannelCount> m_lamps{};
    std::array<QCheckBox *, ChannelCount> m_checkBoxes{};
    QPushButton *m_allButton;
    QPushButton *m_sendButton;
};
