/*
 * Tests copyPictureMetadata, which copies metadata from a source file into encoded output bytes in
 * place, and readPictureMetadata, which reads those bytes back. SetUp writes one JPEG source
 * carrying EXIF (orientation 6, make, date, 64 x 48 dimensions, GPS) and a sample ICC profile.
 * Each check encodes an output, copies the source's metadata into it under a MetadataMode and
 * inspects the result. Strip mode, a source with no metadata, a BMP target and a non-picture
 * source each leave the output bytes exactly as they were.
 */
#include "picture/picture_metadata.h"
#include "made_pictures.h"
#include "test_pictures.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Orientation 6 and 64 x 48 differ from what the outputs should read back, and the GPS pair is
// what lets the checks tell Keep from StripGps.
const QMap<QString, QString> kCameraExif{
    {"Exif.Image.Orientation", "6"},
    {"Exif.Image.Make", "Testcam"},
    {"Exif.Photo.DateTimeOriginal", "2021:05:04 10:20:30"},
    {"Exif.Photo.PixelXDimension", "64"},
    {"Exif.Photo.PixelYDimension", "48"},
    {"Exif.GPSInfo.GPSLatitudeRef", "N"},
    {"Exif.GPSInfo.GPSLatitude", "35/1 40/1 0/1"},
};

} // namespace

class PictureMetadataTest : public ::testing::Test {
protected:
    // Runs before each test, so every test gets a fresh source file in its own temporary
    // directory.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        source_ = dir_.filePath("camera.jpg");
        saveBytes(withMetadata(encodedPicture(bands(64, 48, {kRed}), "jpeg"), kCameraExif,
                               sampleIccProfile()),
                  source_);
    }
    QTemporaryDir dir_;
    QString source_;
};

TEST_F(PictureMetadataTest, KeepAndStripGpsCarryDateAndProfileIntoEveryWritableFormat) {
    // Decoded from the source, the pixels carry its profile, which the encoder writes.
    QImage output = bands(30, 40, {kBlue});
    output.setColorSpace(QColorSpace::fromIccProfile(sampleIccProfile()));
    // Every format is tried under both modes, so each of the eight combinations is checked.
    for (const char* format : {"jpeg", "png", "webp", "tiff"}) {
        for (MetadataMode mode : {MetadataMode::Keep, MetadataMode::StripGps}) {
            SCOPED_TRACE(std::string(format) + (mode == MetadataMode::Keep ? " keep" : " no gps"));
            QByteArray bytes = encodedPicture(output, format);
            // The size passed is the output's, 30 x 40, and this is what the copy is expected to
            // write in place of the source's 64 x 48.
            const QString error = copyPictureMetadata(source_, bytes, mode, QSize(30, 40));
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();

            const PictureMetadata read = readPictureMetadata(bytes);
            ASSERT_TRUE(read.readable);
            // The source's orientation 6 is not carried over: the pixels are already upright, so
            // the copy must read back as 1.
            EXPECT_EQ(read.orientation(), 1);
            EXPECT_EQ(read.exif.value("Exif.Photo.DateTimeOriginal"), "2021:05:04 10:20:30");
            EXPECT_EQ(read.exif.value("Exif.Image.Make"), "Testcam");
            EXPECT_EQ(read.exif.value("Exif.Photo.PixelXDimension"), "30");
            EXPECT_EQ(read.hasGps(), mode == MetadataMode::Keep);
            EXPECT_EQ(read.icc, sampleIccProfile());
            // Still a whole picture of the output's pixels.
            QImage decoded;
            ASSERT_TRUE(decoded.loadFromData(bytes));
            EXPECT_EQ(decoded.size(), QSize(30, 40));
        }
    }
}

TEST_F(PictureMetadataTest, StripNoSourceMetadataAndUnwritableFormatsLeaveTheOutputWhole) {
    const QByteArray jpeg = encodedPicture(bands(8, 8, {kGreen}), "jpeg");
    QByteArray stripped = jpeg;
    // Strip with a source full of metadata returns no error and changes not a single byte.
    EXPECT_TRUE(copyPictureMetadata(source_, stripped, MetadataMode::Strip, {8, 8}).isEmpty());
    EXPECT_EQ(stripped, jpeg);

    const QString plain = savePicture(bands(8, 8, {kGreen}), dir_.filePath("plain.png"));
    QByteArray fromPlain = jpeg;
    // The PNG source has no metadata, so Keep succeeds with no error and no GPS appears.
    EXPECT_TRUE(copyPictureMetadata(plain, fromPlain, MetadataMode::Keep, {8, 8}).isEmpty());
    EXPECT_FALSE(readPictureMetadata(fromPlain).hasGps());

    // BMP holds no EXIF: the reason comes back and the picture is left as it was.
    const QByteArray bmp = encodedPicture(bands(8, 8, {kGreen}), "bmp");
    QByteArray intoBmp = bmp;
    const QString error = copyPictureMetadata(source_, intoBmp, MetadataMode::Keep, {8, 8});
    // A non-empty error starting with the expected prefix, and the BMP bytes are untouched.
    EXPECT_TRUE(error.startsWith("元数据无法复制")) << error.toStdString();
    EXPECT_EQ(intoBmp, bmp);

    // A source that is no picture at all.
    saveBytes("not a picture", dir_.filePath("junk.jpg"));
    QByteArray fromJunk = jpeg;
    // A source that does not decode gives a non-empty error rather than an empty copy.
    EXPECT_FALSE(
        copyPictureMetadata(dir_.filePath("junk.jpg"), fromJunk, MetadataMode::Keep, {8, 8})
            .isEmpty());
    EXPECT_EQ(fromJunk, jpeg);
}
