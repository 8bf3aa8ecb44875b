// Every format the loader reads comes out upright by its EXIF orientation, as Qt turns a JPEG.
#include "picture/picture_loader.h"
#include "picture/picture_metadata.h"
#include "made_pictures.h"
#include "test_pictures.h"

#include <QBuffer>
#include <QImageReader>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Four quadrants of their own colours, so every turn and mirror shows.
QImage quadrants() {
    QImage image(60, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x)
            image.setPixel(x, y, y < 20 ? (x < 30 ? kRed : kGreen) : (x < 30 ? kBlue : kYellow));
    return image;
}

QMap<QString, QString> orientationTag(int orientation) {
    return {{QStringLiteral("Exif.Image.Orientation"), QString::number(orientation)}};
}

// What Qt's own reader makes of stored pixels under that orientation: the reference.
QImage qtTurned(const QImage& stored, int orientation) {
    QByteArray bytes =
        withMetadata(encodedPicture(stored, "jpeg", 100), orientationTag(orientation));
    QBuffer buffer(&bytes);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    return reader.read();
}

// The colours at the middle of each quadrant alike.
void expectSameQuadrants(const QImage& actual, const QImage& expected, const std::string& label) {
    ASSERT_EQ(actual.size(), expected.size()) << label;
    const int w = expected.width();
    const int h = expected.height();
    for (QPoint at : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4), QPoint(w / 4, 3 * h / 4),
                      QPoint(3 * w / 4, 3 * h / 4)})
        EXPECT_TRUE(near(actual.pixelColor(at), expected.pixelColor(at), 40))
            << label << " at " << at.x() << "," << at.y() << ": "
            << actual.pixelColor(at).name().toStdString() << " instead of "
            << expected.pixelColor(at).name().toStdString();
}

} // namespace

TEST(PictureOrientation, EveryFormatTurnedByItsExifAsQtTurnsAJpeg) {
    const QImage stored = quadrants();
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const QImage expected = qtTurned(stored, orientation);
        ASSERT_FALSE(expected.isNull());
        const QByteArray exif = exifBlock(orientationTag(orientation));
        const struct {
            const char* name;
            QByteArray bytes;
        } files[] = {
            {"a.png", withMetadata(encodedPicture(stored, "png"), orientationTag(orientation))},
            {"a.webp",
             withMetadata(encodedPicture(stored, "webp", 100), orientationTag(orientation))},
            {"a.tif", withMetadata(encodedPicture(stored, "tiff"), orientationTag(orientation))},
            {"a.heic", heicBytes(stored, exif)},
            {"a.avif", avifBytes(stored, 0, exif)},
        };
        for (const auto& file : files) {
            const std::string label =
                std::string(file.name) + " orientation " + std::to_string(orientation);
            const PictureLoadResult loaded = loadPictureBytes(file.bytes, file.name);
            ASSERT_TRUE(loaded.ok()) << label << ": " << loaded.error.toStdString();
            expectSameQuadrants(loaded.image, expected, label);
            EXPECT_EQ(loaded.fullSize, expected.size()) << label;
        }
    }
}

TEST(PictureOrientation, ReducedAndStretchedDecodesAndTheShownSizeAreUprightToo) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage stored = quadrants(); // 60 x 40, shown 40 x 60 under orientation 6
    const QImage expected = qtTurned(stored, 6);
    for (const char* name : {"b.png", "b.webp"}) {
        const QByteArray bytes = withMetadata(
            encodedPicture(stored, QByteArray(name).endsWith("png") ? "png" : "webp", 100),
            orientationTag(6));
        const QString path = dir.filePath(QString::fromLatin1(name));
        saveBytes(bytes, path);
        EXPECT_EQ(readShownSize(path), QSize(40, 60)) << name;

        PictureLoadOptions stretch;
        stretch.stretchTo = QSize(20, 30);
        const PictureLoadResult stretched = loadPictureFile(path, stretch);
        ASSERT_TRUE(stretched.ok()) << stretched.error.toStdString();
        expectSameQuadrants(stretched.image, expected.scaled(20, 30), name);

        PictureLoadOptions atLeast;
        atLeast.atLeastFor = [](QSize upright) {
            EXPECT_EQ(upright, QSize(40, 60)); // the size handed out is the upright one
            return QSize(10, 10);
        };
        expectSameQuadrants(loadPictureFile(path, atLeast).image, expected, name);
    }
}

TEST(PictureOrientation, AContainerThatTurnsThePictureHasTheLastWordOverItsExif) {
    // Stored a quarter turned with the container's rotation bringing it back, and an EXIF that
    // says to turn it the other way: the container is obeyed, the EXIF not applied on top.
    const QImage upright = quadrants();
    const QByteArray exif = exifBlock(orientationTag(6));
    const QByteArray bytes = avifBytes(upright, 1, exif);
    ASSERT_EQ(readPictureMetadata(bytes).orientation(), 6);
    const PictureLoadResult loaded = loadPictureBytes(bytes, "phone.avif");
    ASSERT_TRUE(loaded.ok()) << loaded.error.toStdString();
    expectSameQuadrants(loaded.image, upright, "avif with irot and EXIF 6");
}
