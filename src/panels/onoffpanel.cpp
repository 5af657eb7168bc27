/*
 * Builds a "CH ON/OFF" frame from a config: a bold caption, eight lamp and check box pairs placed
 * by PanelLayout, and "ALL" and "SEND" buttons whose clicks are connected through the session.
 * "ALL" steps a press counter that is shared by reference with the other panel and sets this
 * panel's boxes from it. "SEND" repaints each lamp from its box and sends one onOff mask through
 * the session's sender. The config, the session and the counter are held by reference, so each
 * must outlive the panel.
 */
#include "onoffpanel.h"

#include "colorpanel.h"
#include "colors.h"
#include "commandsends.h"
#include "frames.h"
#include "panellayout.h"
#include "session.h"
#include "widgetnames.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

OnOffPanel::OnOffPanel(const QString &tabCaption, const OnOffPanelConfig &config, Session &session,
                       int &allCount, QWidget *parent)
    : QFrame(parent), m_config(config), m_session(session), m_allCount(allCount)
{
    // Accessible names build on this prefix, e.g. "KA ON/OFF lamp 8" and "KA ON/OFF check 8".
    const QString prefix = tabCaption + QStringLiteral(" ON/OFF ");
    named(this, QString::fromLatin1(config.panel), tabCaption + QStringLiteral(" CH ON/OFF"));
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Raised);
    // With autoFillBackground on, the frame paints its Window colour, so the silver set below
    // shows.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Colors::silver());
    setPalette(pal);

    m_caption = named(new QLabel(QStringLiteral("CH ON/OFF"), this),
                      QString::fromLatin1(config.captionLabel), QStringLiteral("CH ON/OFF"));
    QFont bold = m_caption->font();
    bold.setBold(true);
    m_caption->setFont(bold);
    m_caption->setGeometry(PanelLayout::OnOffCaption);

    // Slot i takes config.lamps[i] and the i-th position from the left. lamp() and checkBox() find
    // a number through indexOf, 8 - number, so the table must list lamps 8 down to 1, as both
    // tables do.
    for (int i = 0; i < ChannelCount; ++i) {
        const OnOffLampConfig &lampConfig = config.lamps[std::size_t(i)];
        const QString number = QString::number(lampConfig.number);
        auto *lamp =
            named(new ColorPanel(number, Colors::lime(), this),
                  QString::fromLatin1(lampConfig.lamp), prefix + QStringLiteral("lamp ") + number);
        lamp->setKind(ColorPanel::Kind::Lamp);
        lamp->setFrameShadow(QFrame::Sunken);
        lamp->setGeometry(PanelLayout::lamp(i));
        auto *box = named(new QCheckBox(this), QString::fromLatin1(lampConfig.checkBox),
                          prefix + QStringLiteral("check ") + number);
        // Every box starts checked, matching the lime colour each lamp is created with.
        box->setChecked(true);
        box->setGeometry(PanelLayout::lampCheckBox(i));
        m_lamps[std::size_t(i)] = lamp;
        m_checkBoxes[std::size_t(i)] = box;
    }

    m_allButton = named(new QPushButton(QStringLiteral("ALL"), this),
                        QString::fromLatin1(config.allButton), QStringLiteral("ALL"));
    m_allButton->setGeometry(PanelLayout::OnOffAllButton);
    session.connectHandler(m_allButton, &QPushButton::clicked, this, [this] { allClick(); });

    m_sendButton = named(new QPushButton(QStringLiteral("SEND"), this),
                         QString::fromLatin1(config.sendButton), QStringLiteral("SEND"));
    m_sendButton->setGeometry(PanelLayout::OnOffSendButton);
    session.connectHandler(m_sendButton, &QPushButton::clicked, this, [this] { sendClick(); });
}

ColorPanel *OnOffPanel::lamp(int number) const
{
    // std::array::at throws std::out_of_range for a number outside 1..8, because indexOf then
    // falls outside 0..7.
    return m_lamps.at(std::size_t(indexOf(number)));
}

QCheckBox *OnOffPanel::checkBox(int number) const
{
    return m_checkBoxes.at(std::size_t(indexOf(number)));
}

void OnOffPanel::allClick()
{
    // One count for both panels: the presses on either take turns in one alternation.
    ++m_allCount;
    bool check;
    // Presses alternate across both panels. Pressing "ALL" on "KA" makes the count 1 and unchecks
    // KA's boxes. Pressing "ALL" on "KC" next makes it 2, checks KC's boxes and resets the count
    // to 0. Each press changes only its own panel's boxes.
    if (m_allCount == 1) {
        check = false;
    } else if (m_allCount == 2) {
        m_allCount = 0;
        check = true;
    } else {
        // Any count other than 1 or 2 after the increment leaves every box as it is.
        return;
    }
    for (QCheckBox *box : m_checkBoxes)
        box->setChecked(check);
}

// Lamps change colour only here, so they show what was last sent rather than the current boxes.
// The mask has channelBit(n) set for each checked lamp n, and it goes out in one onOff command.
void OnOffPanel::sendClick()
{
    quint8 mask = 0;
    for (int number = 1; number <= ChannelCount; ++number) {
        const std::size_t i = std::size_t(indexOf(number));
        if (m_checkBoxes[i]->isChecked()) {
            m_lamps[i]->setColor(Colors::lime());
            mask |= protocol::channelBit(number);
        } else {
            m_lamps[i]->setColor(Colors::grey());
        }
    }
    CommandSends::send(m_session.sender(), CommandSends::onOff(mask));
}

#include "moc_onoffpanel.cpp"
