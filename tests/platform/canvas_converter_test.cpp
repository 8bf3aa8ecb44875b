#include "platform/drawing_canvas.h"
#include "picture/image_converter.h"
#include "test_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(DrawingSurface, KeepsDrawingPastItsSetSizeAndBlanksOnResize) {
    DrawingSurface surface;
    surface.setWidth(8);
    surface.setHeight(4); // set shorter than the drawing below
    surface.DrawPicture(bands(2, 4, {kRed, kGreen, kBlue, kYellow}), 0, 0, 8, 16);
    EXPECT_EQ(surface.size(), QSize(8, 4));

    // The canvas picture is a BMP file of the asked region, drawing below the set height kept
    // and white where nothing was drawn.
    const QByteArray bmp = surface.GetCanvasPicture(10, 16);
    ASSERT_TRUE(bmp.startsWith("BM"));
    const QImage picture = QImage::fromData(bmp, "BMP");
    ASSERT_EQ(picture.size(), QSize(10, 16));
    EXPECT_TRUE(near(picture.pixel(4, 1), kRed, 8));
    EXPECT_TRUE(near(picture.pixel(4, 14), kYellow, 8));
    EXPECT_EQ(picture.pixel(9, 14), kWhite);

    surface.setHeight(5);
    EXPECT_EQ(surface.region(8, 16).pixel(4, 1), kWhite);
    EXPECT_TRUE(surface.GetCanvasPicture(0, 16).isEmpty());
}

// An opaque picture covering a blank surface becomes the surface without a copy; drawing on
// the surface afterwards must not reach back into the caller's picture.
TEST(DrawingSurface, CoveringPictureIsTakenAsItIsAndStaysTheCallersOwn) {
    const QImage red = bands(6, 6, {kRed}).convertToFormat(QImage::Format_RGB32);
    DrawingSurface surface;
    surface.setWidth(6);
    surface.setHeight(4);
    surface.DrawPicture(red, 0, 0, 6, 6);
    surface.DrawPicture(bands(2, 2, {kBlue}).convertToFormat(QImage::Format_RGB32), 0, 0, 2, 2);

    const QImage region = surface.region(6, 6);
    EXPECT_EQ(region.pixel(0, 0), kBlue);
    EXPECT_EQ(region.pixel(5, 5), kRed);
    EXPECT_EQ(red.pixel(0, 0), kRed);
    // The view and the copy of a region show the same pixels, and the BMP file holds them.
    EXPECT_EQ(surface.regionView(6, 5), surface.region(6, 5));
    EXPECT_EQ(QImage::fromData(surface.GetCanvasPicture(6, 5), "BMP")
                  .convertToFormat(QImage::Format_RGB32),
              surface.region(6, 5));
}

TEST(ImageConverter, WritesJpegOnWhiteAndLeavesTheTargetAloneOnFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // PNG content under a .jpg name: the content decides; the transparent top comes out white,
    // not black.
    QImage picture = bands(16, 16, {qRgba(0, 0, 0, 0), kBlue});
    savePicture(picture, dir.filePath("source.png"));
    ASSERT_TRUE(QFile::rename(dir.filePath("source.png"), dir.filePath("source.jpg")));
    const ConversionResult done =
        ConvertToJpeg(dir.filePath("source.jpg"), dir.filePath("out.jpg"), 75);
    ASSERT_TRUE(done.ok()) << done.error.toStdString();
    QImageReader reader(dir.filePath("out.jpg"));
    EXPECT_EQ(reader.format(), "jpeg");
    const QImage out = reader.read();
    ASSERT_EQ(out.size(), QSize(16, 16));
    EXPECT_TRUE(near(out.pixel(8, 2), kWhite, kJpegScalingTolerance))
        << std::hex << out.pixel(8, 2);
    EXPECT_TRUE(near(out.pixel(8, 13), kBlue, kJpegScalingTolerance));

    // An unreadable source: named in the error, and the earlier output is left as it was.
    saveBytes("not a picture", dir.filePath("broken.bmp"));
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

// The file form of the converter reads through the program's picture loader: orientation
// applied, its size limit, and a read that fails counted as a failure even where the decoder
// leaves part of a picture behind.
TEST(ImageConverter, ReadsPicturesThroughTheProgramsLoader) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage sideways(40, 20, QImage::Format_RGB32); // red left, blue right; upright: red on top
    sideways.fill(kBlue);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            sideways.setPixel(x, y, kRed);
    QFile photo(dir.filePath("phone.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    QImageWriter writer(&photo, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(sideways));
    photo.close();
    const ConversionResult turned =
        ConvertToJpeg(dir.filePath("phone.jpg"), dir.filePath("upright.jpg"), 75);
    ASSERT_TRUE(turned.ok()) << turned.error.toStdString();
    const QImage upright = decode(dir.filePath("upright.jpg"));
    ASSERT_EQ(upright.size(), QSize(20, 40));
    EXPECT_TRUE(near(upright.pixel(10, 5), kRed, kJpegScalingTolerance));
    EXPECT_TRUE(near(upright.pixel(10, 35), kBlue, kJpegScalingTolerance));

    // A PNG cut off in its pixel data: the decoder gives up but leaves a partial picture.
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImage noise(64, 64, QImage::Format_RGB32);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                noise.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 0xff));
        ASSERT_TRUE(noise.save(&buffer, "PNG"));
    }
    saveBytes(png.left(png.indexOf("IDAT") + 400), dir.filePath("cut.png"));
    saveBytes(jpegDeclaring(12000, 10000), dir.filePath("huge.jpg"));
    const struct {
        const char* source;
        const char* mustContain;
    } refused[] = {{"cut.png", "损坏"}, {"huge.jpg", "12000 x 10000"}};
    for (const auto& c : refused) {
        const ConversionResult result =
            ConvertToJpeg(dir.filePath(c.source), dir.filePath("out.jpg"), 75);
        EXPECT_FALSE(result.ok()) << c.source;
        EXPECT_TRUE(result.error.contains(c.source)) << result.error.toStdString();
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.mustContain)))
            << result.error.toStdString();
        EXPECT_FALSE(QFile::exists(dir.filePath("out.jpg"))) << c.source;
    }
}
