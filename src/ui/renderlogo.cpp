// Draws the program's logo into the PNG files of an icon theme, at build time:
//
//   render_logo <folder> <icon name> <size>...
//
// writes <folder>/hicolor/<size>x<size>/apps/<icon name>.png for each size.

#include "logodrawing.h"

#include <QDir>
#include <QGuiApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() < 4) {
        std::fprintf(stderr, "usage: render_logo <folder> <icon name> <size>...\n");
        return 2;
    }
    const QDir folder(arguments.at(1));
    const QString iconName = arguments.at(2);
    for (const QString &sizeText : arguments.mid(3)) {
        const int size = sizeText.toInt();
        const QString path =
            folder.filePath(QStringLiteral("hicolor/%1x%1/apps/%2.png").arg(size).arg(iconName));
        if (size <= 0 || !QDir().mkpath(QFileInfo(path).path()) ||
            !Artwork::drawLogo(size).save(path, "PNG")) {
            std::fprintf(stderr, "render_logo: cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
