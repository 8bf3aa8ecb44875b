/*
 * Writes a picture as JPEG through QSaveFile, so a failed write leaves the old target in place.
 * Transparent pictures are first flattened onto white. The path overload loads the file with
 * LoadPictureFile, then passes the loaded image to the image overload.
 */
#include "platform/image_converter.h"

#include "app/picture_loader.h"

#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace {

QImage OnWhite(const QImage& image) {
    // Pictures without an alpha channel are written as they are.
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    // A null image here means the allocation failed, which ConvertToJpeg reports as lack of
    // memory.
    if (flat.isNull())
        return {};
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

QString WriteError(const QString& targetPath, const QString& reason) {
    return QStringLiteral("无法写入“%1”（%2）。").arg(targetPath, reason);
}

} // namespace

ConversionResult ConvertToJpeg(const QImage& picture, const QString& targetPath, int quality) {
    ConversionResult result;
    const QImage image = OnWhite(picture);
    if (image.isNull()) {
        result.error = QStringLiteral("内存不足，无法写入“%1”。").arg(targetPath);
        return result;
    }

    QSaveFile file(targetPath);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = WriteError(targetPath, file.errorString());
        return result;
    }
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        // A full disk shows as the file's own error; the writer only says it could not write.
        const QString reason =
            file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
        // Discards the partial write, so the target keeps its previous content.
        file.cancelWriting();
        result.error = WriteError(targetPath, reason);
        return result;
    }
    // commit can still fail, for example when the finished file cannot take the target's place.
    if (!file.commit())
        result.error = WriteError(targetPath, file.errorString());
    return result;
}

ConversionResult ConvertToJpeg(const QString& sourcePath, const QString& targetPath, int quality) {
    const PictureLoadResult loaded = LoadPictureFile(sourcePath);
    // A load failure passes on the loader's own message.
    if (!loaded.ok())
        return {loaded.error};
    return ConvertToJpeg(loaded.image, targetPath, quality);
}
