/*
 * Paints the logo into a transparent square pixmap: a dark gradient disc, eight glowing dots on a
 * ring, and a bold centred letter. Every measure is a fraction of the size, so one routine serves
 * any size.
 */
#include "logodrawing.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace Artwork {

// Eight LEDs in a ring around a "K": eight channels, one controller.
QPixmap drawLogo(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size;
    const QPointF centre(s / 2, s / 2);

    QRadialGradient disc(centre, s * 0.48);
    disc.setColorAt(0, QColor(0x2B, 0x3E, 0x5C));
    disc.setColorAt(1, QColor(0x10, 0x1A, 0x2C));
    p.setPen(Qt::NoPen);
    p.setBrush(disc);
    p.drawEllipse(centre, s * 0.47, s * 0.47);

    const QColor ledColours[8] = {QColor(0xFF, 0x4D, 0x4D), QColor(0xFF, 0x9E, 0x3D),
                                  QColor(0xFF, 0xE1, 0x4D), QColor(0x7D, 0xFF, 0x5A),
                                  QColor(0x3D, 0xF5, 0xE0), QColor(0x4D, 0x9E, 0xFF),
                                  QColor(0x9E, 0x6B, 0xFF), QColor(0xFF, 0x6B, 0xD9)};
    for (int i = 0; i < 8; ++i) {
        // The first dot is at -90°, the top. Each next one is 45° further, and because y grows
        // downward they run clockwise; i = 2 lands at 0°, the right.
        const qreal angle = qDegreesToRadians(-90.0 + i * 45.0);
        // The ring's radius is 0.36 of the size: at 128 px, about 46 px from the centre.
        const QPointF at = centre + QPointF(qCos(angle), qSin(angle)) * s * 0.36;
        QRadialGradient glow(at, s * 0.07);
        glow.setColorAt(0, Qt::white);
        glow.setColorAt(0.35, ledColours[i]);
        glow.setColorAt(1, ledColours[i].darker(250));
        p.setBrush(glow);
        // The dot's radius (0.06) is a little smaller than the gradient's (0.07), so the darkest
        // stop lies just outside the drawn edge.
        p.drawEllipse(at, s * 0.06, s * 0.06);
    }

    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    // The pixel size is truncated: 16 gives int(6.72) = 6.
    font.setPixelSize(int(s * 0.42));
    p.setFont(font);
    p.setPen(QColor(0xF2, 0xF5, 0xFA));
    p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QStringLiteral("K"));
    return pixmap;
}

} // namespace Artwork
