#pragma once

#include <QPixmap>

namespace Artwork {
// The logo, drawn: at build time into the icon files, at run time in sizes none was made in.
QPixmap drawLogo(int size);
} // namespace Artwork
