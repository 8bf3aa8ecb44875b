#include "platform/image_converter.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>

namespace {

// The converter is handed canvas pictures of up to 16384 x 16384 pixels; 4 bytes a pixel is
// 1024 MB, well past Qt's default of 128 MB.
constexpr int kAllocationLimitMb = 1100;

QImage OnWhite(const QImage& image) {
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

} // namespace

ConversionResult ConvertToJpeg(const QString& sourcePath, const QString& targetPath, int quality) {
    ConversionResult result;
    const QString sourceName = QFileInfo(sourcePath).fileName();

    QImageReader reader(sourcePath);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        result.error =
            QStringLiteral("无法读取图片“%1”（%2）。").arg(sourceName, reader.errorString());
        return result;
    }
    image = OnWhite(image);
    if (image.isNull()) {
        result.error = QStringLiteral("内存不足，无法转换图片“%1”。").arg(sourceName);
        return result;
    }

    QSaveFile file(targetPath);
    if (!file.open(QIODevice::WriteOnly)) {
        result.error = QStringLiteral("无法写入“%1”（%2）。").arg(targetPath, file.errorString());
        return result;
    }
    QImageWriter writer(&file, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image)) {
        file.cancelWriting();
        result.error = QStringLiteral("无法写入“%1”（%2）。").arg(targetPath, writer.errorString());
        return result;
    }
    if (!file.commit()) {
        result.error = QStringLiteral("无法写入“%1”（%2）。").arg(targetPath, file.errorString());
        return result;
    }
    return result;
}
