#include "artwork.h"

#include "logodrawing.h"

#include <QImage>
#include <QResource>
#include <cstring>

namespace Artwork {

// The sizes the windows show were drawn at build time and are built in as bare pixels (see
// CMakeLists.txt): drawing them here, or decoding image files, would cost more than the
// rest of the main window's build.
QPixmap logo(int size)
{
    const QResource resource(QStringLiteral(":/artwork/%1x%1/apps/logo.rgba").arg(size));
    const QByteArray pixels = resource.isValid() ? resource.uncompressedData() : QByteArray();
    if (size <= 0 || pixels.size() != qsizetype(size) * size * 4)
        return drawLogo(size);
    QImage image(size, size, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < size; ++y)
        std::memcpy(image.scanLine(y), pixels.constData() + qsizetype(y) * size * 4,
                    size_t(size) * 4);
    return QPixmap::fromImage(std::move(image));
}

QIcon programIcon()
{
    QIcon icon;
    for (int size : {16, 32, 48, 64})
        icon.addPixmap(logo(size));
    return icon;
}

} // namespace Artwork
