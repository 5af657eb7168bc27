/*
 * Paints one channel's lamp. lampColor blends each RGB component in a straight line from the unlit
 * colour to the fully lit one, by the clamped brightness. paintEvent draws a translucent halo,
 * then the disc in that colour, then the caption and level lines. setState stores the state,
 * refreshes the accessible description and schedules a repaint.
 */
#include "lampwidget.h"

#include <QPainter>
#include <QRadialGradient>

#include <algorithm>

namespace sim {

namespace {

const QColor Unlit(0x30, 0x30, 0x34);
const QColor FullyLit(0xFF, 0xE6, 0x9A);

int mix(int from, int to, double share)
{
    // Adding 0.5 before truncation rounds half up. For red at share 0.5: 48 + (255 - 48) * 0.5 +
    // 0.5 = 152.
    return int(from + (to - from) * share + 0.5);
}

} // namespace

QColor lampColor(double brightness)
{
    // Brightness out of range is clamped, so 1.5 paints the fully lit colour and -0.2 the unlit
    // one.
    const double share = std::clamp(brightness, 0.0, 1.0);
    return QColor(mix(Unlit.red(), FullyLit.red(), share),
                  mix(Unlit.green(), FullyLit.green(), share),
                  mix(Unlit.blue(), FullyLit.blue(), share));
}

LampWidget::LampWidget(int channel, QWidget *parent) : QWidget(parent), m_channel(channel)
{
    setObjectName(QStringLiteral("Lamp%1").arg(channel));
    setAccessibleName(QStringLiteral("CH%1 lamp").arg(channel));
    setMinimumSize(sizeHint());
    // The lamp starts at level 0, switched on and unlit, and this call also sets its first
    // accessible description.
    setState(0, true, 0.0);
}

QString LampWidget::levelText() const
{
    return m_on ? QString::number(m_level) : QStringLiteral("%1 off").arg(m_level);
}

void LampWidget::setState(int level, bool on, double brightness)
{
    m_level = level;
    m_on = on;
    m_brightness = brightness;
    setAccessibleDescription(QStringLiteral("level %1").arg(levelText()));
    update();
}

void LampWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The disc is at most 56 pixels across and keeps 4 pixels clear on each side of a narrow
    // widget. At the 72-pixel hint, 72 - 8 = 64, so 56 wins.
    const int diameter = std::min(width() - 8, 56);
    const QRectF disc((width() - diameter) / 2.0, 6, diameter, diameter);

    // A halo around a lit lamp, as strong as the lamp is bright.
    if (m_brightness > 0.0) {
        QColor halo = lampColor(m_brightness);
        QRadialGradient glow(disc.center(), diameter * 0.75);
        // The halo's alpha is 0.6 times the brightness at 60% of the radius and fades to zero at
        // the edge.
        halo.setAlphaF(0.6 * m_brightness);
        glow.setColorAt(0.6, halo);
        halo.setAlphaF(0.0);
        glow.setColorAt(1.0, halo);
        painter.setPen(Qt::NoPen);
        painter.setBrush(glow);
        painter.drawEllipse(disc.center(), diameter * 0.75, diameter * 0.75);
    }
    painter.setPen(QPen(QColor(0x10, 0x10, 0x10), 1.5));
    painter.setBrush(lampColor(m_brightness));
    painter.drawEllipse(disc);

    painter.setPen(palette().color(QPalette::WindowText));
    const QRectF text(0, disc.bottom() + 4, width(), fontMetrics().height());
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    painter.drawText(text, Qt::AlignHCenter, QStringLiteral("CH%1").arg(m_channel));
    painter.setFont(font());
    painter.drawText(text.translated(0, fontMetrics().height()), Qt::AlignHCenter, levelText());
}

} // namespace sim

#include "moc_lampwidget.cpp"
