#pragma once

#include <QIcon>
#include <QPixmap>

// The program's own pictures, drawn in code: the logo (128 x 128) and the window icon.
namespace Artwork {
QPixmap logo(int size = 128);
QIcon programIcon();
} // namespace Artwork
