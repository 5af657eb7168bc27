/*
 * Fixed RGB colours, each built afresh on every call. ColorPanel compares a Lamp's colour with
 * lime() to read it out as on or off.
 */
#pragma once

#include <QColor>

// The bench panel's colour set.
namespace Colors {
inline QColor lime()
{
    return QColor(0x00, 0xFF, 0x00);
}
inline QColor grey()
{
    return QColor(0x80, 0x80, 0x80);
}
inline QColor skyBlue()
{
    return QColor(0xA6, 0xCA, 0xF0);
}
inline QColor moneyGreen()
{
    return QColor(0xC0, 0xDC, 0xC0);
}
inline QColor cream()
{
    return QColor(0xFF, 0xFB, 0xF0);
}
inline QColor silver()
{
    return QColor(0xC0, 0xC0, 0xC0);
}
inline QColor activeBorder()
{
    return QColor(0xB4, 0xB4, 0xB4);
}
inline QColor grayText()
{
    return QColor(0x6D, 0x6D, 0x6D);
}
} // namespace Colors
