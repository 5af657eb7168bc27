#pragma once

#include "paneltables.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollBar;

// One channel row: check box, caption "CH_0n" and level box on one line, the
// horizontal slider under them. The row only shows; the tab that owns it runs the handlers.
class ChannelRow : public QWidget
{
    Q_OBJECT
public:
    ChannelRow(const QString &tabCaption, const ChannelRowConfig &config, int maximum,
               QWidget *parent = nullptr);

    int channel() const { return m_config.channel; }
    quint8 mask() const { return protocol::channelBit(m_config.channel); }

    QCheckBox *checkBox() const { return m_checkBox; }
    QLabel *caption() const { return m_caption; }
    QLineEdit *levelBox() const { return m_levelBox; }
    QScrollBar *slider() const { return m_slider; }

    bool isChecked() const;
    void setChecked(bool checked);
    QString levelText() const;
    void setLevelText(const QString &text);
    int position() const;
    void setPosition(int position); // raises the slider's change only on a real change

    // The group radio buttons enable and disable the check box, level box and slider.
    void setControlsEnabled(bool enabled);

private:
    ChannelRowConfig m_config;
    QCheckBox *m_checkBox;
    QLabel *m_caption;
    QLineEdit *m_levelBox;
    QScrollBar *m_slider;
};

// The level box of a row or of a master slider: one line, right-aligned, 3 characters.
QLineEdit *makeLevelBox(QWidget *parent, const QString &objectName, const QString &accessibleName);
