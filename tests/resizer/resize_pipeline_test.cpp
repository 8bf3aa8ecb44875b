#include "picture/picture_loader.h"
#include "app/runtime.h"
#include "app/scratch_folder.h"
#include "resizer/resize_pipeline.h"
#include "test_pictures.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ResizePipeline : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString path(const QString& name) const { return dir_.filePath(name); }
    QStringList files() const { return QDir(dir_.path()).entryList(QDir::Files); }

    QTemporaryDir dir_;
    ScratchFolder scratch_;
};

// A 80 x 80 picture of four bands: red, green, blue, yellow.
QImage fourBands() {
    return bands(80, 80, {kRed, kGreen, kBlue, kYellow});
}

} // namespace

TEST_F(ResizePipeline, KeepsTheTopOfThePictureStretchedToHeightPlusStrip) {
    const struct {
        const char* source;
        int width, height, strip;
        QList<QPair<int, QRgb>> rows; // row of the output and the band expected there
    } cases[] = {
        // Stretched to 120 high, bands of 30 rows: the yellow band lay in the cut strip.
        {"bands.jpg", 40, 90, 30, {{15, kRed}, {45, kGreen}, {75, kBlue}, {84, kBlue}}},
        {"bands.gif", 40, 90, 30, {{15, kRed}, {45, kGreen}, {75, kBlue}, {84, kBlue}}},
        {"bands.bmp", 40, 90, 30, {{15, kRed}, {45, kGreen}, {75, kBlue}, {84, kBlue}}},
        // No strip: a plain resize, every band there.
        {"plain.bmp", 40, 120, 0, {{15, kRed}, {45, kGreen}, {75, kBlue}, {105, kYellow}}},
        // A strip taller than the height: only the top of the red band is left.
        {"tall.bmp", 30, 20, 100, {{1, kRed}, {18, kRed}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        savePicture(fourBands(), path(c.source));
        const RenderResult result =
            RenderResizedPicture(c.width, c.height, c.strip, path(c.source), path("out"), scratch_);
        ASSERT_TRUE(result.ok()) << result.error.toStdString();
        EXPECT_EQ(result.outputPath, path("out_1.jpg"));
        EXPECT_EQ(result.canvas.size(), QSize(c.width, std::max(c.height - c.strip, 0)));

        const QImage out = decode(path("out_1.jpg"));
        ASSERT_EQ(out.size(), QSize(c.width, c.height));
        for (const auto& [row, band] : c.rows)
            EXPECT_TRUE(near(out.pixel(c.width / 2, row), band, kJpegScalingTolerance))
                << "row " << row << ": " << std::hex << out.pixel(c.width / 2, row);
        if (c.strip > 0) {
            for (int y = 0; y < out.height(); ++y)
                ASSERT_FALSE(near(out.pixel(c.width / 2, y), kYellow, kJpegScalingTolerance))
                    << "yellow at row " << y;
        }
    }

    // The scratch file temp1.jpg holds the canvas picture's own bytes (a BMP) of W x H.
    const QByteArray canvas = ReadFile(getScratchFolder(scratch_) + "/temp1.jpg");
    EXPECT_TRUE(canvas.startsWith("BM"));
    EXPECT_EQ(QImage::fromData(canvas).size(), QSize(30, 20));
}

TEST_F(ResizePipeline, TurnsPhonePhotosUprightAndLaysTransparencyOnWhite) {
    // Stored on its side (red left, blue right) and tagged to be turned a quarter clockwise:
    // upright, red is on top.
    const QImage sideways = [] {
        QImage image(80, 40, QImage::Format_RGB32);
        image.fill(kBlue);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                image.setPixel(x, y, kRed);
        return image;
    }();
    QFile photo(path("phone.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    QImageWriter writer(&photo, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(sideways));
    photo.close();

    ASSERT_TRUE(RenderResizedPicture(40, 80, 0, path("phone.jpg"), path("phone"), scratch_).ok());
    const QImage upright = decode(path("phone_1.jpg"));
    ASSERT_EQ(upright.size(), QSize(40, 80));
    EXPECT_TRUE(near(upright.pixel(20, 10), kRed, kJpegScalingTolerance));
    EXPECT_TRUE(near(upright.pixel(20, 70), kBlue, kJpegScalingTolerance));

    // A GIF whose top half is transparent comes out white there, not black.
    savePicture(bands(20, 20, {qRgba(0, 0, 0, 0), kGreen}), path("clear.gif"));
    ASSERT_TRUE(RenderResizedPicture(20, 20, 0, path("clear.gif"), path("clear"), scratch_).ok());
    const QImage flat = decode(path("clear_1.jpg"));
    EXPECT_TRUE(near(flat.pixel(10, 3), kWhite, kJpegScalingTolerance))
        << std::hex << flat.pixel(10, 3);
    EXPECT_TRUE(near(flat.pixel(10, 16), kGreen, kJpegScalingTolerance));
}

// The loader hands the resizer its picture already stretched to the asked upright size,
// whatever the format and however the picture is stored.
TEST_F(ResizePipeline, PicturesAreDecodedStraightAtTheStretchedSize) {
    QImage sideways(80, 40, QImage::Format_RGB32); // red left, blue right; upright: red on top
    sideways.fill(kBlue);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            sideways.setPixel(x, y, kRed);
    QFile photo(path("phone.jpg"));
    ASSERT_TRUE(photo.open(QIODevice::WriteOnly));
    QImageWriter writer(&photo, "jpeg");
    writer.setTransformation(QImageIOHandler::TransformationRotate90);
    ASSERT_TRUE(writer.write(sideways));
    photo.close();
    savePicture(bands(1600, 1200, {kRed, kGreen}), path("big.jpg"));
    savePicture(bands(60, 60, {kRed, kGreen}), path("bands.gif"));

    const struct {
        const char* picture;
        QSize stretchTo;
    } cases[] = {
        {"phone.jpg", {30, 90}}, {"phone.jpg", {90, 30}}, {"big.jpg", {670, 1030}},
        {"big.jpg", {3000, 10}}, {"bands.gif", {20, 90}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.picture) + " " + std::to_string(c.stretchTo.width()) + "x" +
                     std::to_string(c.stretchTo.height()));
        PictureLoadOptions options;
        options.stretchTo = c.stretchTo;
        const PictureLoadResult loaded = loadPictureFile(path(c.picture), options);
        ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
        ASSERT_EQ(loaded.image.size(), c.stretchTo);
        const int middle = c.stretchTo.width() / 2;
        EXPECT_TRUE(near(loaded.image.pixel(middle, 1), kRed, kJpegScalingTolerance));
        EXPECT_TRUE(near(loaded.image.pixel(middle, c.stretchTo.height() - 2),
                         QString(c.picture) == "phone.jpg" ? kBlue : kGreen,
                         kJpegScalingTolerance));
    }
}

TEST_F(ResizePipeline, WritesNothingForWhatCannotBeMade) {
    savePicture(fourBands(), path("good.bmp"));
    saveBytes("this is not a picture", path("broken.jpg"));
    // A JPEG whose header declares 12000 x 10000 pixels, past the 100-megapixel limit.
    saveBytes(jpegDeclaring(12000, 10000), path("huge.jpg"));

    const struct {
        const char* what;
        int width, height, strip;
        QString picture, outputBase;
        const char* mustContain;
    } cases[] = {
        {"unreadable", 40, 40, 0, path("broken.jpg"), path("a"), "broken.jpg"},
        {"past the limit", 40, 40, 0, path("huge.jpg"), path("b"), "100"},
        {"missing picture", 40, 40, 0, path("gone.bmp"), path("c"), "gone.bmp"},
        {"missing target folder", 40, 40, 0, path("good.bmp"), path("missing/d"), "missing"},
        {"zero width", 0, 40, 0, path("good.bmp"), path("e"), "0"},
        {"negative strip", 40, 40, -1, path("good.bmp"), path("f"), "-1"},
        {"side too long", 16385, 40, 0, path("good.bmp"), path("g"), "16384"},
        {"stretch too long", 40, 16000, 385, path("good.bmp"), path("h"), "16384"},
    };
    const QStringList before = files();
    for (const auto& c : cases) {
        const RenderResult result =
            RenderResizedPicture(c.width, c.height, c.strip, c.picture, c.outputBase, scratch_);
        EXPECT_FALSE(result.ok()) << c.what;
        EXPECT_FALSE(result.drawn) << c.what;
        EXPECT_TRUE(result.error.contains(QString::fromUtf8(c.mustContain)))
            << c.what << ": " << result.error.toStdString();
    }
    EXPECT_EQ(files(), before);
    EXPECT_FALSE(QFile::exists(path("missing")));
}

TEST(ResizeSizes, LimitsAreInclusive) {
    EXPECT_EQ(checkResizeSizes(670, 990, 40), QString());
    EXPECT_EQ(checkResizeSizes(16384, 6000, 103), QString());
    EXPECT_EQ(checkResizeSizes(1, 1, 16383), QString());
    EXPECT_NE(checkResizeSizes(1, 1, 16384), QString());
    EXPECT_NE(checkResizeSizes(670, -5, 40), QString());
    // The stretched picture is held to the 100 megapixels of any picture the program reads.
    EXPECT_EQ(checkResizeSizes(10000, 9000, 1000), QString());
    EXPECT_NE(checkResizeSizes(10000, 9000, 1001), QString());
    EXPECT_NE(checkResizeSizes(16384, 16384, 0), QString());
}

// A 48-megapixel camera picture of the shared corpus: more than Qt decodes by default.
TEST_F(ResizePipeline, CameraSizedPictureWorks) {
    const QString camera = QStringLiteral(ZORVELTA_CORPUS_DIR "/images/jpeg_48mp_8000x6000.jpg");
    if (!QFile::exists(camera))
        GTEST_SKIP() << "picture corpus not present (it lies beside the project, in shared/)";
    const RenderResult result =
        RenderResizedPicture(670, 990, 40, camera, path("camera"), scratch_);
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(decode(path("camera_1.jpg")).size(), QSize(670, 990));
}
