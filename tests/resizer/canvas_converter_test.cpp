#include "platform/drawing_canvas.h"
#include "platform/image_converter.h"
#include "test_pictures.h"

#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DrawingSurface, KeepsDrawingPastItsSetSizeAndBlanksOnResize) {
    DrawingSurface surface;
    surface.setWidth(8);
    surface.setHeight(4); // set shorter than the drawing below
    surface.DrawPicture(Bands(2, 4, {kRed, kGreen, kBlue, kYellow}), 0, 0, 8, 16);
    EXPECT_EQ(surface.size(), QSize(8, 4));

    // The canvas picture is a BMP file of the asked region, drawing below the set height kept
    // and white where nothing was drawn.
    const QByteArray bmp = surface.GetCanvasPicture(10, 16);
    ASSERT_TRUE(bmp.startsWith("BM"));
    const QImage picture = QImage::fromData(bmp, "BMP");
    ASSERT_EQ(picture.size(), QSize(10, 16));
    EXPECT_TRUE(Near(picture.pixel(4, 1), kRed, 8));
    EXPECT_TRUE(Near(picture.pixel(4, 14), kYellow, 8));
    EXPECT_EQ(picture.pixel(9, 14), kWhite);

    surface.setHeight(5);
    EXPECT_EQ(surface.Region(8, 16).pixel(4, 1), kWhite);
    EXPECT_TRUE(surface.GetCanvasPicture(0, 16).isEmpty());
}

TEST(ImageConverter, WritesJpegOnWhiteAndLeavesTheTargetAloneOnFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // PNG content under a .jpg name: the content decides; the transparent top comes out white,
    // not black.
    QImage picture = Bands(16, 16, {qRgba(0, 0, 0, 0), kBlue});
    SavePicture(picture, dir.filePath("source.png"));
    ASSERT_TRUE(QFile::rename(dir.filePath("source.png"), dir.filePath("source.jpg")));
    const ConversionResult done =
        ConvertToJpeg(dir.filePath("source.jpg"), dir.filePath("out.jpg"), 75);
    ASSERT_TRUE(done.ok()) << done.error.toStdString();
    QImageReader reader(dir.filePath("out.jpg"));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage out = reader.read();
    ASSERT_EQ(out.size(), QSize(16, 16));
    EXPECT_TRUE(Near(out.pixel(8, 2), kWhite)) << std::hex << out.pixel(8, 2);
    EXPECT_TRUE(Near(out.pixel(8, 13), kBlue));

    // An unreadable source: named in the error, and the earlier output is left as it was.
    SaveBytes("not a picture", dir.filePath("broken.bmp"));
    const QByteArray before = [&] {
        QFile f(dir.filePath("out.jpg"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    const ConversionResult broken =
        ConvertToJpeg(dir.filePath("broken.bmp"), dir.filePath("out.jpg"), 75);
    EXPECT_FALSE(broken.ok());
    EXPECT_TRUE(broken.error.contains("broken.bmp")) << broken.error.toStdString();
    QFile after(dir.filePath("out.jpg"));
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);

    // A target folder that does not exist: an error, and nothing made.
    const ConversionResult nowhere =
        ConvertToJpeg(dir.filePath("source.jpg"), dir.filePath("missing/out.jpg"), 75);
    EXPECT_FALSE(nowhere.ok());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
}
