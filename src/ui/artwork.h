#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures: the logo (128 x 128) and the window icon, as drawn by
// drawLogo() (logodrawing.h).
namespace Artwork {
QPixmap logo(int size = 128);
QIcon programIcon();
} // namespace Artwork
