#include "artwork.h"

#include "logodrawing.h"

namespace Artwork {

// Drawn at build time in the sizes the windows show (see CMakeLists.txt): drawing them
// here again, with their font, would cost more than the rest of the main window's build.
QPixmap logo(int size)
{
    QPixmap pixmap;
    if (pixmap.load(QStringLiteral(":/artwork/%1x%1/apps/logo.png").arg(size), "PNG"))
        return pixmap;
    return drawLogo(size);
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(logo(size));
    return icon;
}

} // namespace Artwork
