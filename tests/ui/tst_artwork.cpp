#include "artwork.h"
#include "logodrawing.h"

#include <QImage>
#include <QTest>

// The logo the windows show comes built in for the sizes they use; it must be the drawing.
class tst_Artwork : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void logoIsTheDrawing_data();
    void logoIsTheDrawing();
    void programIconSizes();
};

namespace {

QImage pixels(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

void tst_Artwork::logoIsTheDrawing_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("window icon 16") << 16;
    QTest::newRow("window icon 32") << 32;
    QTest::newRow("window icon 48") << 48;
    QTest::newRow("window icon 64") << 64;
    QTest::newRow("main window picture 128") << 128;
    QTest::newRow("a size not built in, drawn") << 20;
}

void tst_Artwork::logoIsTheDrawing()
{
    QFETCH(int, size);
    const QImage shown = pixels(Artwork::logo(size));
    QCOMPARE(shown.size(), QSize(size, size));
    const QImage drawn = pixels(Artwork::drawLogo(size));
    QCOMPARE(shown, drawn);
    // Not blank: the disc's centre is opaque, its corner transparent.
    QCOMPARE(qAlpha(shown.pixel(size / 2, size / 4)), 255);
    QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
}

void tst_Artwork::programIconSizes()
{
    const QIcon icon = Artwork::programIcon();
    QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
    QCOMPARE(pixels(icon.pixmap(QSize(32, 32))), pixels(Artwork::drawLogo(32)));
}

QTEST_MAIN(tst_Artwork)
#include "tst_artwork.moc"
