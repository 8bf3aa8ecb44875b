#include "picture/image_converter.h"

#include "app/runtime.h"
#include "picture/picture_loader.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

QImage layOnWhite(const QImage& image) {
    if (!image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return {};
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    return flat;
}

QByteArray encodeJpeg(const QImage& picture, int quality, const QString& targetPath,
                      QString* error) {
    const QImage image = layOnWhite(picture);
    if (image.isNull()) {
        *error = QStringLiteral("内存不足，无法写入“%1”。").arg(targetPath);
        return {};
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        *error = QStringLiteral("无法生成“%1”（%2）。").arg(targetPath, writer.errorString());
        return {};
    }
    return bytes;
}

ConversionResult ConvertToJpeg(const QImage& picture, const QString& targetPath, int quality) {
    ConversionResult result;
    // The whole file is made in memory and then written in one piece: a write cut short by a
    // full disk is then always seen, where a file device's own buffering can let the end of a
    // piecemeal write be lost unnoticed.
    const QByteArray bytes = encodeJpeg(picture, quality, targetPath, &result.error);
    if (!result.ok())
        return result;
    if (!WriteFile(targetPath, bytes))
        result.error = QStringLiteral("无法写入“%1”（%2）。")
                           .arg(targetPath, writeFailureReason(targetPath, bytes.size()));
    return result;
}

ConversionResult ConvertToJpeg(const QString& sourcePath, const QString& targetPath, int quality) {
    const PictureLoadResult loaded = loadPictureFile(sourcePath);
    if (!loaded.ok())
        return {loaded.error};
    return ConvertToJpeg(loaded.image, targetPath, quality);
}
