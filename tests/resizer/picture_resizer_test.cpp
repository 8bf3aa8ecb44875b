/*
 * Tests the resizer from its pure geometry up to whole jobs that read, resize, encode and cap the
 * size of real picture bytes. A table of cases checks resizeGeometry alone. The other tests build
 * pictures in memory, store them with PictureResizerTest::file, and run each through runOne, which
 * wraps one ResizeJob with a single target. Each test then decodes the output with
 * loadPictureBytes and checks its size and orientation, the colours at chosen points, the metadata
 * kept, or the error text.
 */
#include "picture/picture_loader.h"
#include "picture/picture_metadata.h"
#include "made_pictures.h"
#include "resizer/picture_resizer.h"
#include "test_pictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Encodes with Qt's own writer into memory. A failed write is reported with the format's name, but
// the bytes written so far are still returned.
QByteArray qtEncoded(const QImage& image, const char* format, int quality = 95) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format;
    return bytes;
}

// A picture with detail everywhere, so its JPEG size follows the quality as a photo's does.
QImage photoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    // A fixed seed gives the same noise on every run, so the JPEG sizes reached under a cap repeat
    // between runs.
    QRandomGenerator random(7);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y,
                           qRgb((x * 255 / width + random.bounded(60)) % 256,
                                (y * 255 / height + random.bounded(60)) % 256,
                                ((x + y) % 97) * 2 + random.bounded(40)));
    return image;
}

// How many pixels are not near colour.
int pixelsNotOfColourIn(const QImage& image, QRgb colour) {
    // Uses kRoundingTolerance, so values shifted a little by scaling still count as the colour.
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += near(image.pixel(x, y), colour, kRoundingTolerance) ? 0 : 1;
    return count;
}

// Every job here has one target, named "out", with the given box and writer format; strip is
// passed as given.
ResizeJobResult runOne(const QString& picture, QSize box, int strip, const ResizeOptions& options,
                       const QByteArray& writerFormat) {
    ResizeJob job;
    job.picturePath = picture;
    job.strip = strip;
    job.options = options;
    job.targets = {{box, QStringLiteral("out"), writerFormat}};
    return runResizeJob(job);
}

} // namespace

// The strip counts source rows in fit and fill: 100 x 100 with strip 10 leaves 100 x 90, fitted
// into 50 x 40 by min(0.5, 0.444) to 44 x 40. In stretch it is added to the output, 990 + 40 =
// 1030.
TEST(ResizeGeometry, ModesKeepAspectCropCentredAndCutTheStrip) {
    const auto S = ResizeMode::Stretch;
    const auto F = ResizeMode::Fit;
    const auto C = ResizeMode::Fill;
    const struct {
        QSize source;
        QSize box;
        int strip;
        ResizeMode mode;
        bool enlarge;
        QSize scaled;
        // Fill example: 400 x 200 into 120 x 90 scales by max(0.3, 0.45) to 180 x 90, and the kept
        // box is centred at x = (180 - 120) / 2 = 30. With a strip, 100 x 90 filled to 50 x 45
        // keeps y = 2, from 2.5 rounded down.
        QRect kept;
    } cases[] = {
        // The designed stretch: W x (H + S), top W x H kept.
        {{400, 200}, {670, 990}, 40, S, true, {670, 1030}, {0, 0, 670, 990}},
        {{400, 200}, {120, 90}, 0, F, true, {120, 60}, {0, 0, 120, 60}},
        {{150, 300}, {120, 90}, 0, F, true, {45, 90}, {0, 0, 45, 90}},
        {{400, 200}, {120, 90}, 0, C, true, {180, 90}, {30, 0, 120, 90}},
        {{150, 300}, {120, 90}, 0, C, true, {120, 240}, {0, 75, 120, 90}},
        // A 4:3 photo fitted to 200 x 200 is 200 x 150.
        {{4000, 3000}, {200, 200}, 0, F, true, {200, 150}, {0, 0, 200, 150}},
        {{6000, 4000}, {670, 990}, 0, F, true, {670, 447}, {0, 0, 670, 447}},
        // Fit and fill with a strip: the photo's bottom rows dropped first, the rest brought
        // within W x H.
        {{100, 100}, {50, 40}, 10, F, true, {44, 40}, {0, 0, 44, 40}},
        {{100, 100}, {50, 40}, 10, C, true, {50, 45}, {0, 2, 50, 40}},
        {{300, 100}, {60, 40}, 20, C, true, {150, 40}, {45, 0, 60, 40}},
        {{4000, 3000}, {200, 200}, 40, F, true, {200, 148}, {0, 0, 200, 148}},
        // Aspect to the nearest pixel: 333 x 1000 into 100 high is 33.3 wide.
        {{333, 1000}, {100, 100}, 0, F, true, {33, 100}, {0, 0, 33, 100}},
        // A smaller picture: enlarged, or left at its size (fill then cuts only what overflows).
        {{40, 20}, {120, 90}, 0, F, true, {120, 60}, {0, 0, 120, 60}},
        {{40, 20}, {120, 90}, 0, F, false, {40, 20}, {0, 0, 40, 20}},
        {{40, 20}, {120, 90}, 0, C, false, {40, 20}, {0, 0, 40, 20}},
        {{200, 20}, {120, 90}, 0, C, false, {200, 20}, {40, 0, 120, 20}},
        {{40, 20}, {120, 90}, 0, S, false, {120, 90}, {0, 0, 120, 90}}, // stretch is stretch
        // A strip as tall as the picture: nothing to keep.
        {{400, 100}, {100, 100}, 100, F, true, {}, {}},
        {{400, 100}, {100, 100}, 120, C, true, {}, {}},
    };
    // The trace names the source, mode and strip, so a failing row of the table can be told apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.source.width() << "x" << c.source.height() << " mode "
                                        << int(c.mode) << " strip " << c.strip);
        // Only scaled and kept are compared; a strip as tall as the picture or taller must give
        // empty values for both.
        const ResizeGeometry g = resizeGeometry(c.source, c.box, c.strip, c.mode, c.enlarge);
        EXPECT_EQ(g.scaled, c.scaled);
        EXPECT_EQ(g.kept, c.kept);
    }
}

class PictureResizerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = dir_.filePath(name);
        saveBytes(bytes, path);
        return path;
    }
    QTemporaryDir dir_;
};

// Runs each of the nine pictures in each of the three modes and three output formats, so 81 jobs
// in all.
TEST_F(PictureResizerTest, PicturesTimesModesTimesFormatsComeOutSizedUprightAndWhole) {
    // Red over blue everywhere, so what comes out sideways or upside down shows.
    const QImage landscape = bands(400, 200, {kRed, kBlue});
    const QImage portrait = bands(150, 300, {kRed, kBlue});
    QImage withAlpha = bands(150, 300, {kRed, kBlue});
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 30; ++x)
            withAlpha.setPixel(x, y, qRgba(0, 0, 0, 0)); // a clear left edge
    // Stored lying on its side, its EXIF saying to turn it a quarter clockwise.
    const QImage lying = portrait.transformed(QTransform().rotate(-90));
    const struct {
        const char* name;
        QByteArray bytes;
        QSize upright;
    } pictures[] = {
        {"landscape.jpg", qtEncoded(landscape, "jpeg"), {400, 200}},
        {"portrait.jpg", qtEncoded(portrait, "jpeg"), {150, 300}},
        {"turned.jpg",
         withMetadata(qtEncoded(lying, "jpeg"), {{"Exif.Image.Orientation", "6"}}),
         {150, 300}},
        {"alpha.png", qtEncoded(withAlpha, "png"), {150, 300}},
        {"anim.gif", gifBytes(landscape), {400, 200}},
        {"photo.webp", qtEncoded(portrait, "webp", 100), {150, 300}},
        {"scan.tif", qtEncoded(landscape, "tiff"), {400, 200}},
        {"phone.heic", heicBytes(portrait), {150, 300}},
        {"new.avif", avifBytes(landscape), {400, 200}},
    };
    // The box is wider than it is tall, while half the pictures are portrait, so fit touches the
    // box on different sides.
    const QSize box(120, 90);
    for (const auto& p : pictures) {
        const QString path = file(p.name, p.bytes);
        for (ResizeMode mode : {ResizeMode::Stretch, ResizeMode::Fit, ResizeMode::Fill}) {
            for (const char* format : {"jpeg", "png", "webp"}) {
                SCOPED_TRACE(testing::Message()
                             << p.name << " " << modeWord(mode).toStdString() << " " << format);
                ResizeOptions options;
                options.mode = mode;
                const ResizeJobResult r = runOne(path, box, 0, options, format);
                ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
                ASSERT_EQ(r.outputs.size(), 1);
                // Decoded again from the output bytes, so the checks see what a reader of the file
                // gets, not the resizer's image in memory.
                const PictureLoadResult out = loadPictureBytes(r.outputs[0].bytes, "out");
                ASSERT_TRUE(out.ok()) << out.error.toStdString();
                // The format found in the bytes must match the one asked for, whatever the
                // source's format was.
                EXPECT_EQ(out.format, QByteArray(format));
                const QImage& image = out.image;
                if (mode == ResizeMode::Fit) {
                    // Inside the box, touching it on one side, aspect within a pixel.
                    EXPECT_TRUE(image.width() == box.width() || image.height() == box.height());
                    EXPECT_LE(image.width(), box.width());
                    EXPECT_LE(image.height(), box.height());
                    // Compared with the upright size, so turned.jpg passes only if the output was
                    // rotated before it was fitted.
                    EXPECT_NEAR(image.height(),
                                double(image.width()) * p.upright.height() / p.upright.width(),
                                1.0);
                } else {
                    EXPECT_EQ(image.size(), box);
                }
                // Upright: red on top, blue below (away from the alpha picture's clear edge).
                const int x = image.width() - 10;
                EXPECT_TRUE(near(image.pixel(x, 3), kRed, kJpegScalingTolerance));
                EXPECT_TRUE(near(image.pixel(x, image.height() - 4), kBlue, kJpegScalingTolerance));
                // Only the PNG source has transparent pixels; fill is left out of this check.
                if (QByteArray(p.name).endsWith(".png") && mode != ResizeMode::Fill) {
                    // Kept in PNG and WebP, laid on white in JPEG.
                    const QColor edge = image.pixelColor(1, image.height() / 2);
                    // JPEG has no alpha channel, so the clear edge must come out white; PNG and
                    // WebP must keep alpha at 0.
                    if (QByteArray(format) == "jpeg")
                        EXPECT_TRUE(near(edge, Qt::white, kJpegScalingTolerance))
                            << edge.name().toStdString();
                    else
                        EXPECT_EQ(edge.alpha(), 0);
                }
            }
        }
    }
}

TEST_F(PictureResizerTest, TargetSizeIsMetJustBelowTheCapOrSaidPlainly) {
    // Saved at quality 98 so the source is large, and 800 x 600 outputs at quality 95 start above
    // both caps.
    const QString photo = file("photo.jpg", qtEncoded(photoLike(1200, 900), "jpeg", 98));
    for (const char* format : {"jpeg", "webp"}) {
        for (int maxKb : {40, 80}) {
            SCOPED_TRACE(testing::Message() << format << " " << maxKb);
            ResizeOptions options;
            options.quality = 95;
            options.maxKb = maxKb;
            const ResizeJobResult r = runOne(photo, {800, 600}, 0, options, format);
            ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
            EXPECT_TRUE(r.notes.isEmpty());
            const qint64 size = r.outputs[0].bytes.size();
            // The output must land between 90% and 100% of the cap: for 40 KB, between 36 864 and
            // 40 960 bytes.
            EXPECT_LE(size, maxKb * 1024);
            EXPECT_GE(size, maxKb * 1024 * 9 / 10);
        }
    }
    // Unreachable: written at the lowest quality, and said.
    ResizeOptions options;
    // A cap of 1 KB cannot be met at 800 x 600. The job still writes an output at full size and
    // gives exactly one note naming the cap.
    options.maxKb = 1;
    const ResizeJobResult r = runOne(photo, {800, 600}, 0, options, "jpeg");
    ASSERT_EQ(r.outputs.size(), 1);
    EXPECT_EQ(loadPictureBytes(r.outputs[0].bytes, "o").image.size(), QSize(800, 600));
    ASSERT_EQ(r.notes.size(), 1);
    EXPECT_TRUE(r.notes[0].contains("超过了 1 KB")) << r.notes[0].toStdString();
}

TEST_F(PictureResizerTest, MetadataKeptWithoutLocationUprightAndWithinTheTargetSize) {
    // Stored 400 x 600, a 600 x 400 picture turned back by -90 degrees, with orientation 6, a date
    // and GPS fields to check which of them survive.
    const QString photo = file(
        "gps.jpg",
        withMetadata(qtEncoded(photoLike(600, 400).transformed(QTransform().rotate(-90)), "jpeg"),
                     {{"Exif.Image.Orientation", "6"},
                      {"Exif.Photo.DateTimeOriginal", "2020:01:02 03:04:05"},
                      {"Exif.GPSInfo.GPSLatitudeRef", "N"},
                      {"Exif.GPSInfo.GPSLatitude", "35/1 40/1 0/1"}}));
    const struct {
        MetadataMode mode;
        bool gps;
        bool date;
    } cases[] = {
        {MetadataMode::Strip, false, false},
        {MetadataMode::Keep, true, true},
        {MetadataMode::StripGps, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(metadataWord(c.mode).toStdString());
        ResizeOptions options;
        options.mode = ResizeMode::Fit;
        options.metadata = c.mode;
        // The 30 KB cap applies in every metadata mode, so whatever metadata is kept must fit
        // within it too.
        options.maxKb = 30;
        const ResizeJobResult r = runOne(photo, {300, 300}, 0, options, "jpeg");
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        const QByteArray& bytes = r.outputs[0].bytes;
        EXPECT_LE(bytes.size(), 30 * 1024);
        const PictureMetadata read = readPictureMetadata(bytes);
        EXPECT_EQ(read.hasGps(), c.gps);
        EXPECT_EQ(read.exif.contains("Exif.Photo.DateTimeOriginal"), c.date);
        if (c.date) {
            // Checked only where the metadata is kept: the pixels are already upright, so an
            // orientation other than 1 would turn the picture a second time in viewers.
            EXPECT_EQ(read.orientation(), 1);
        }
        // Stored 400 x 600, upright 600 x 400, fitted: 300 x 200, and shown so by any viewer.
        EXPECT_EQ(loadPictureBytes(bytes, "o").image.size(), QSize(300, 200));
    }
}

// The strip is part of the photo's own pixels here, so any blue left in the output means rows were
// not dropped.
TEST_F(PictureResizerTest, FitAndFillWithAStripDropThePhotosBottomAndStayWithinTheBox) {
    // Red above, a blue strip of 30 rows at the bottom of the photo itself.
    QImage photo(400, 300, QImage::Format_RGB32);
    photo.fill(kRed);
    for (int y = 270; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            photo.setPixel(x, y, kBlue);
    const QString path = file("strip.png", qtEncoded(photo, "png"));
    for (ResizeMode mode : {ResizeMode::Fit, ResizeMode::Fill}) {
        SCOPED_TRACE(modeWord(mode).toStdString());
        ResizeOptions options;
        options.mode = mode;
        // 30 rows of strip against the 300-row photo: fit gives 400 x 270 times 0.5 = 200 x 135;
        // fill scales by 200 / 270 to 296 x 200 and cuts the width to 200.
        const ResizeJobResult r = runOne(path, {200, 200}, 30, options, "png");
        ASSERT_TRUE(r.error.isEmpty()) << r.error.toStdString();
        const QImage out = loadPictureBytes(r.outputs[0].bytes, "out").image;
        // Fit: 400 x 270 brought to 200 x 135; fill: to 296 x 200, cut to 200 x 200.
        EXPECT_EQ(out.size(), mode == ResizeMode::Fit ? QSize(200, 135) : QSize(200, 200));
        // The photo's strip is gone to its last row.
        EXPECT_EQ(pixelsNotOfColourIn(out, kRed), 0);
    }
}

// Each case must give no output at all and an error that contains the expected text, which
// includes the file's name.
TEST_F(PictureResizerTest, UnreadablePicturesAndStripsTooTallAreNamed) {
    const struct {
        const char* name;
        QByteArray bytes;
        ResizeMode mode;
        const char* says;
    } cases[] = {
        {"broken.jpg", QByteArray("\xff\xd8\xff\xe0 cut short", 15), ResizeMode::Fit, "broken.jpg"},
        {"empty.png", QByteArray(), ResizeMode::Fill, "“empty.png”：文件为空"},
        {"flat.png", qtEncoded(bands(400, 20, {kGreen}), "png"), ResizeMode::Fit,
         "“flat.png”高 20 像素，不够删除底部的 20 像素"},
    };
    for (const auto& c : cases) {
        ResizeOptions options;
        options.mode = c.mode;
        const ResizeJobResult r = runOne(file(c.name, c.bytes), {100, 80}, 20, options, "png");
        EXPECT_TRUE(r.outputs.isEmpty()) << c.name;
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(c.says))) << r.error.toStdString();
    }
}
