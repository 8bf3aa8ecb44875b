/*
 * Builds test pictures in memory (one solid colour, or horizontal bands), writes them or raw bytes
 * to files, reads them back and compares colours within a tolerance. savePicture chooses the
 * writer from the path's suffix: .gif goes through gifBytes and saveBytes, every other suffix
 * through QImage::save. Failures go through gtest, so a failed ASSERT in a void helper returns
 * only from that helper.
 */
#include "test_pictures.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <gtest/gtest.h>

#include <cstdlib>

QImage solidPicture(QSize size, QColor colour) {
    QImage picture(size, QImage::Format_ARGB32);
    picture.fill(colour);
    return picture;
}

QImage bands(int width, int height, const QList<QRgb>& colours) {
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        // Row y takes band y * n / height: with height 300 and three colours, rows 0–99 take the
        // first, 100–199 the second and 200–299 the third.
        const QRgb colour = colours[y * colours.size() / height];
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, colour);
    }
    return image;
}

void saveBytes(const QByteArray& bytes, const QString& path) {
    QFile file(path);
    // On failure this returns from saveBytes alone; the calling test goes on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

void touch(const QString& path) {
    saveBytes({}, path);
}

QString savePicture(const QImage& image, const QString& path) {
    if (path.endsWith(QLatin1String(".gif"), Qt::CaseInsensitive)) {
        saveBytes(gifBytes(image), path);
        return path;
    }
    // The text after the last dot, lowered: "a.PNG" gives "png". A path without a dot gives the
    // whole path, which falls through to JPEG.
    const QString suffix = path.section(QLatin1Char('.'), -1).toLower();
    const char* format = suffix == QLatin1String("bmp")   ? "BMP"
                         : suffix == QLatin1String("png") ? "PNG"
                                                          : "JPEG";
    // JPEG and BMP have no transparency: give them an opaque copy.
    const QImage stored =
        suffix == QLatin1String("png") ? image : image.convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(stored.save(path, format, 95)) << path.toStdString();
    return path;
}

bool near(QColor actual, QColor expected, int tolerance) {
    return std::abs(actual.red() - expected.red()) <= tolerance &&
           std::abs(actual.green() - expected.green()) <= tolerance &&
           std::abs(actual.blue() - expected.blue()) <= tolerance;
}

QImage decode(const QString& path) {
    QImageReader reader(path);
    // The bytes choose the decoder, so a file whose extension misnames its format still decodes.
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

QByteArray encodedPicture(const QImage& image, const char* format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(image)) << format << " " << writer.errorString().toStdString();
    return bytes;
}
