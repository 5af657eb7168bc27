#pragma once

#include <QColor>
#include <QWidget>

namespace sim {

// The colour of a lamp: dark glass when unlit, warm white at full brightness (0..1).
QColor lampColor(double brightness);

// One channel's lamp: a disc that glows with the channel's brightness, its caption and
// its level below, "off" when the channel is switched off.
class LampWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LampWidget(int channel, QWidget *parent = nullptr);

    void setState(int level, bool on, double brightness);
    double brightness() const { return m_brightness; }
    QString levelText() const;

    QSize sizeHint() const override { return {72, 104}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_channel;
    int m_level = 0;
    bool m_on = true;
    double m_brightness = 0.0;
};

} // namespace sim
