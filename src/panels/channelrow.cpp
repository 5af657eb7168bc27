#include "channelrow.h"

#include "levelslider.h"
#include "panellayout.h"
#include "widgetnames.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QValidator>

namespace {

// The 3-character limit counts UTF-16 units, so a pasted character beyond the Basic
// Multilingual Plane could be cut in half: the half left over is dropped.
class WholeCharacters : public QValidator
{
public:
    using QValidator::QValidator;

    State validate(QString &input, int &pos) const override
    {
        for (int i = 0; i < input.size();) {
            const bool pair = input[i].isHighSurrogate() && i + 1 < input.size()
                              && input[i + 1].isLowSurrogate();
            if (pair) {
                i += 2;
            } else if (input[i].isSurrogate()) {
                input.remove(i, 1);
                if (pos > i)
                    --pos;
            } else {
                ++i;
            }
        }
        return Acceptable;
    }
};

} // namespace

QLineEdit *makeLevelBox(QWidget *parent, const QString &objectName, const QString &accessibleName)
{
    auto *box = named(new QLineEdit(parent), objectName, accessibleName);
    box->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    box->setMaxLength(3);
    box->setValidator(new WholeCharacters(box));
    return box;
}

ChannelRow::ChannelRow(const QString &tabCaption, const ChannelRowConfig &config, int maximum,
                       QWidget *parent)
    : QWidget(parent), m_config(config)
{
    const QString channelCaption =
        QStringLiteral("CH_%1").arg(config.channel, 2, 10, QLatin1Char('0'));
    const QString prefix = tabCaption + QLatin1Char(' ') + channelCaption;
    setObjectName(QStringLiteral("%1_row%2").arg(tabCaption).arg(config.channel));
    setAccessibleName(prefix);

    m_checkBox = named(new QCheckBox(this), QString::fromLatin1(config.checkBox),
                       prefix + QStringLiteral(" check"));
    m_checkBox->setGeometry(PanelLayout::RowCheckBox);

    m_caption = named(new QLabel(channelCaption, this), QString::fromLatin1(config.caption),
                      channelCaption);
    m_caption->setGeometry(PanelLayout::RowCaption);
    m_caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_caption->setBuddy(m_checkBox);

    m_levelBox =
        makeLevelBox(this, QString::fromLatin1(config.levelBox), prefix + QStringLiteral(" level"));
    m_levelBox->setGeometry(PanelLayout::RowLevelBox);

    m_slider = named(new LevelSlider(Qt::Horizontal, this), QString::fromLatin1(config.slider),
                     prefix + QStringLiteral(" slider"));
    m_slider->setRange(0, maximum);
    m_slider->setSingleStep(1);
    m_slider->setPageStep(1);
    m_slider->setValue(0);
    // A QScrollBar inverts its keys and wheel (Right moves a horizontal bar to the left);
    // a level slider goes up with Right, as the windows expect.
    m_slider->setInvertedControls(false);
    // Takes the focus like the master sliders do, so clicking a row slider ends the
    // master's suppression of the channel sends.
    m_slider->setFocusPolicy(Qt::WheelFocus);
    m_slider->setGeometry(PanelLayout::RowSlider);
}

bool ChannelRow::isChecked() const
{
    return m_checkBox->isChecked();
}

void ChannelRow::setChecked(bool checked)
{
    m_checkBox->setChecked(checked);
}

QString ChannelRow::levelText() const
{
    return m_levelBox->text();
}

void ChannelRow::setLevelText(const QString &text)
{
    m_levelBox->setText(text);
}

int ChannelRow::position() const
{
    return m_slider->value();
}

void ChannelRow::setPosition(int position)
{
    m_slider->setValue(position);
}

void ChannelRow::setControlsEnabled(bool enabled)
{
    m_checkBox->setEnabled(enabled);
    m_levelBox->setEnabled(enabled);
    m_slider->setEnabled(enabled);
}

#include "moc_channelrow.cpp"
