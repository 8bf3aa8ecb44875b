// The JPEG writer against Qt's own: the same file, byte for byte, for every format it takes,
// with the density, texts and colour profile the picture carries.
#include "made_pictures.h"
#include "picture/jpeg_writer.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageWriter>
#include <gtest/gtest.h>

namespace {

// Detail in every direction, so that a row or a channel out of place shows in the file.
QImage pattern(QSize size, QImage::Format format) {
    // Built with alpha ramping as (x + y) % 256 and then converted, so opaque formats drop it
    // while the ARGB cases keep it.
    QImage image(size, QImage::Format_ARGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y,
                           qRgba(x * 255 / size.width(), y * 255 / size.height(),
                                 ((x / 7) ^ (y / 5)) * 37 % 256, (x + y) % 256));
    return image.convertToFormat(format);
}

// A quality of -1 is passed through, which QImageWriter takes as its default quality.
QByteArray qtWrite(const QImage& image, int quality, bool optimized) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    writer.setOptimizedWrite(optimized);
    // EXPECT rather than ASSERT, so a failed write still returns the (empty) bytes for comparison.
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

} // namespace

// Each case writes with both writers at the same quality and table choice and demands identical
// files.
TEST(JpegWriter, WritesTheFileQtsWriterWrites) {
    QImage withEverything = pattern({211, 137}, QImage::Format_RGB32);
    withEverything.setColorSpace(QColorSpace::fromIccProfile(sampleIccProfile()));
    withEverything.setText(QStringLiteral("Description"), QStringLiteral("Created by hand"));
    withEverything.setText(QStringLiteral("Title"), QStringLiteral("林中小路"));
    withEverything.setDotsPerMeterX(11811); // 300 dots an inch
    withEverything.setDotsPerMeterY(11811);
    // Whole dots a centimetre, 120 across and 50 down, unequal so that swapped axes show.
    QImage centimetres = pattern({64, 48}, QImage::Format_RGB32);
    centimetres.setDotsPerMeterX(12000); // 120 dots a centimetre
    centimetres.setDotsPerMeterY(5000);
    // A grey picture carrying a profile, kept beside the plain grey case.
    QImage greyProfiled = pattern({90, 70}, QImage::Format_Grayscale8);
    greyProfiled.setColorSpace(QColorSpace::fromIccProfile(sampleIccProfile()));
    const struct {
        const char* name;
        QImage image;
        int quality;
        bool optimized;
    } cases[] = {
        {"RGB32", pattern({320, 240}, QImage::Format_RGB32), 85, false},
        {"RGB32, fitted tables", pattern({320, 240}, QImage::Format_RGB32), 85, true},
        {"ARGB32", pattern({101, 77}, QImage::Format_ARGB32), 90, false},
        {"premultiplied ARGB32", pattern({101, 77}, QImage::Format_ARGB32_Premultiplied), 60,
         false},
        {"RGB888", pattern({99, 33}, QImage::Format_RGB888), 75, false},
        {"grey", pattern({90, 70}, QImage::Format_Grayscale8), 75, true},
        {"grey with a profile", greyProfiled, 75, false},
        {"profile, texts, dots an inch", withEverything, 95, false},
        {"dots a centimetre", centimetres, 50, false},
        {"default quality", pattern({40, 40}, QImage::Format_RGB32), -1, false},
        {"one pixel", pattern({1, 1}, QImage::Format_RGB32), 85, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // writeJpeg gives no value when it leaves the picture to Qt; every format here is one it
        // must write itself.
        const std::optional<QByteArray> ours = writeJpeg(c.image, c.quality, c.optimized);
        ASSERT_TRUE(ours.has_value()) << "left to Qt";
        const QByteArray qt = qtWrite(c.image, c.quality, c.optimized);
        // Lengths are compared first, so a mismatch reports both sizes before the content check.
        EXPECT_EQ(ours->size(), qt.size());
        EXPECT_TRUE(*ours == qt) << "the files differ";
    }
}

// Formats it does not take are left to Qt's writer.
TEST(JpegWriter, LeavesOtherFormatsToQt) {
    // Indexed, one-bit, 16-bit and 64-bit formats must all be declined.
    for (const QImage::Format format :
         {QImage::Format_Indexed8, QImage::Format_Mono, QImage::Format_RGB16,
          QImage::Format_RGBA64}) {
        EXPECT_FALSE(writeJpeg(pattern({20, 10}, format), 85, false).has_value()) << format;
    }
    // A null picture is declined as well.
    EXPECT_FALSE(writeJpeg(QImage(), 85, false).has_value());
}
