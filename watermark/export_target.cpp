#include "watermark/export_target.h"

#include <QBuffer>
#include <QImageWriter>

ExportTarget chooseExportTarget(const QString& chosenName, int filterIndex) {
    const auto endsWith = [&](const char* suffix) {
        return chosenName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
    };
    const bool jpegName = endsWith(".jpg") || endsWith(".jpeg");
    ExportTarget target;
    target.format =
        (filterIndex == kJpegFilterEntry || jpegName) ? PictureFormat::Jpeg : PictureFormat::Bmp;
    target.path = chosenName;
    if (target.format == PictureFormat::Jpeg && !jpegName)
        target.path += QStringLiteral(".jpg");
    else if (target.format == PictureFormat::Bmp && !endsWith(".bmp"))
        target.path += QStringLiteral(".bmp");
    return target;
}

QByteArray encodePicture(const QImage& picture, PictureFormat format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format == PictureFormat::Jpeg ? "jpeg" : "bmp");
    if (format == PictureFormat::Jpeg)
        writer.setQuality(kJpegQuality);
    if (picture.isNull() || !writer.write(picture))
        return {};
    return bytes;
}
