// Draws the program's logo into the PNG files of an icon theme, at build time:
//
//   render_logo [--raw] <folder> <icon name> <size>...
//
// writes <folder>/hicolor/<size>x<size>/apps/<icon name>.png for each size. With --raw it
// writes the pixels themselves instead, <icon name>.rgba (premultiplied RGBA, row by row),
// for a program to take in without an image decoder.

#include "logodrawing.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <cstdio>

namespace {

bool writeRaw(const QPixmap &pixmap, const QString &path)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (int y = 0; y < image.height(); ++y) {
        const auto *line = reinterpret_cast<const char *>(image.constScanLine(y));
        if (file.write(line, qint64(image.width()) * 4) != qint64(image.width()) * 4)
            return false;
    }
    return file.flush();
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    const bool raw = arguments.size() > 1 && arguments.at(1) == QStringLiteral("--raw");
    if (raw)
        arguments.removeAt(1);
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: render_logo [--raw] <folder> <icon name> <size>...\n");
        return 2;
    }
    const QDir folder(arguments.at(1));
    const QString iconName = arguments.at(2);
    const QString suffix = raw ? QStringLiteral("rgba") : QStringLiteral("png");
    for (const QString &sizeText : arguments.mid(3)) {
        const int size = sizeText.toInt();
        const QString path = folder.filePath(
            QStringLiteral("hicolor/%1x%1/apps/%2.%3").arg(size).arg(iconName, suffix));
        if (size <= 0 || !QDir().mkpath(QFileInfo(path).path())) {
            std::fprintf(stderr, "render_logo: cannot write %s\n", qPrintable(path));
            return 1;
        }
        const QPixmap logo = Artwork::drawLogo(size);
        if (raw ? !writeRaw(logo, path) : !logo.save(path, "PNG")) {
            std::fprintf(stderr, "render_logo: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
