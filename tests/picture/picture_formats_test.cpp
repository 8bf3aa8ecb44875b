/*
 * Checks that each format the resizer accepts is recognised from its first 64 bytes, loaded under
 * that format name, and turned upright, and that HEIC pictures stretch to any size while broken
 * HEIC, AVIF and unknown data give messages naming their format.
 */
#include "picture/picture_formats.h"
#include "picture/picture_loader.h"
#include "made_pictures.h"
#include "test_pictures.h"

#include <QBuffer>
#include <QImageWriter>
#include <gtest/gtest.h>

TEST(PictureFormats, EveryFormatTheResizerTakesDecodesUprightWithItsName) {
    // Red over blue, so a picture read upside down or sideways shows.
    const QImage picture = bands(40, 30, {kRed, kBlue});
    // Lossless formats are held to rounding tolerance, lossy ones to the looser JPEG tolerance.
    const struct {
        const char* format;
        QByteArray bytes;
        int tolerance;
    } cases[] = {
        {"png", encodedPicture(picture, "png"), kRoundingTolerance},
        {"webp", encodedPicture(picture, "webp", 100), kJpegScalingTolerance},
        {"tiff", encodedPicture(picture, "tiff"), kRoundingTolerance},
        {"heic", heicBytes(picture), kJpegScalingTolerance},
        {"avif", avifBytes(picture), kJpegScalingTolerance},
        // Stored sideways with the container saying how to turn it upright.
        {"avif", avifBytes(picture, 1), kJpegScalingTolerance},
        {"avif", avifBytes(picture, 2), kJpegScalingTolerance},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_FALSE(c.bytes.isEmpty());
        // Only the first 64 bytes are given, so the format must be known from the header alone.
        EXPECT_EQ(sniffPictureFormat(c.bytes.left(64)), QByteArray(c.format));
        const PictureLoadResult loaded = loadPictureBytes(c.bytes, "p");
        ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
        EXPECT_EQ(loaded.format, QByteArray(c.format));
        // The size is asserted before sampling pixels, so a wrong size cannot read outside the
        // picture.
        ASSERT_EQ(loaded.image.size(), QSize(40, 30));
        // One sample near the top and one near the bottom, away from the band boundary, tell
        // upright from turned.
        EXPECT_TRUE(near(loaded.image.pixel(20, 5), kRed, c.tolerance));
        EXPECT_TRUE(near(loaded.image.pixel(20, 25), kBlue, c.tolerance));
    }
}

TEST(PictureFormats, HeicAndAvifAreStretchedAndBrokenOnesNamed) {
    const QByteArray heic = heicBytes(bands(64, 48, {kGreen}));
    PictureLoadOptions options;
    // 64 x 48 stretched to 10 x 70 changes the shape, so the target size is taken as given, not
    // fitted.
    options.stretchTo = QSize(10, 70);
    const PictureLoadResult stretched = loadPictureBytes(heic, "p.heic", options);
    ASSERT_TRUE(stretched.ok()) << stretched.error.toStdString();
    EXPECT_EQ(stretched.image.size(), QSize(10, 70));

    // Cut short: the format is still known from the header, and the message says which.
    const struct {
        QByteArray bytes;
        const char* says;
    } broken[] = {
        {heic.left(heic.size() / 2), "“cut.heic”：HEIC 文件已损坏"},
        {avifBytes(bands(64, 48, {kGreen})).left(300), "“cut.heic”：AVIF 文件已损坏"},
        {QByteArray("just some text, no picture"), "“cut.heic”：不支持的图片格式"},
    };
    for (const auto& b : broken) {
        // Every case carries the name cut.heic, so the format named in the message comes from the
        // bytes, not the extension: the AVIF bytes are named AVIF.
        const PictureLoadResult r = loadPictureBytes(b.bytes, "cut.heic");
        EXPECT_FALSE(r.ok());
        EXPECT_TRUE(r.error.contains(QString::fromUtf8(b.says))) << r.error.toStdString();
    }
}
