/*
 * Maps the save dialog's choice to a file path and format, and encodes pictures. One table ties
 * each PictureFormat to its QImageWriter name, dialog description and extensions. formatsWithFirst
 * and formatFilter build the dialog's filter from that table. exportTargetFor appends the first
 * extension when the name has none of them, and chooseExportTarget handles the two-entry BMP/JPG
 * dialog.
 */
#include "watermark/export_target.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

ExportTarget chooseExportTarget(const QString& chosenName, int filterIndex) {
    const auto endsWith = [&](const char* suffix) {
        return chosenName.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
    };
    const bool jpegName = endsWith(".jpg") || endsWith(".jpeg");
    ExportTarget target;
    // A .jpg or .jpeg name selects JPEG even under the BMP filter; with the BMP filter, "a.png"
    // becomes "a.png.bmp".
    target.format =
        (filterIndex == kJpegFilterEntry || jpegName) ? PictureFormat::Jpeg : PictureFormat::Bmp;
    target.path = chosenName;
    if (target.format == PictureFormat::Jpeg && !jpegName)
        target.path += QStringLiteral(".jpg");
    else if (target.format == PictureFormat::Bmp && !endsWith(".bmp"))
        target.path += QStringLiteral(".bmp");
    return target;
}

namespace {

struct FormatName {
    PictureFormat format;
    const char* writer;      // QImageWriter's name
    const char* description; // in the save dialog
    const char* extensions;  // the first is the one appended
};
constexpr FormatName kFormats[] = {
    {PictureFormat::Bmp, "bmp", "BMP文件", "bmp"},
    {PictureFormat::Jpeg, "jpeg", "JPEG文件", "jpg;jpeg"},
    {PictureFormat::Png, "png", "PNG文件", "png"},
    {PictureFormat::WebP, "webp", "WebP文件", "webp"},
};

const FormatName& nameOf(PictureFormat format) {
    for (const FormatName& name : kFormats)
        if (name.format == format)
            return name;
    // A format missing from the table falls back to the BMP entry.
    return kFormats[0];
}

QStringList extensionsOf(PictureFormat format) {
    return QString::fromLatin1(nameOf(format).extensions).split(QLatin1Char(';'));
}

} // namespace

QByteArray encodePicture(const QImage& picture, PictureFormat format, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, nameOf(format).writer);
    // Only JPEG and WebP take a quality, clamped to 1..100, so 0 becomes 1.
    if (format == PictureFormat::Jpeg || format == PictureFormat::WebP)
        writer.setQuality(std::clamp(quality, 1, 100));
    // An empty array signals failure, either a null picture or a writer error.
    if (picture.isNull() || !writer.write(picture))
        return {};
    return bytes;
}

PictureFormat pictureFormatOf(const QString& path) {
    const QByteArray format = QImageReader::imageFormat(path);
    for (const FormatName& name : kFormats)
        if (format == name.writer)
            return name.format;
    // A file not read as BMP, JPEG, PNG or WebP, or one that cannot be read, gives PNG.
    return PictureFormat::Png;
}

QList<PictureFormat> formatsWithFirst(PictureFormat first) {
    QList<PictureFormat> formats{first};
    for (const FormatName& name : kFormats)
        if (name.format != first)
            formats.append(name.format);
    return formats;
}

QString formatFilter(const QList<PictureFormat>& formats) {
    QStringList parts;
    for (PictureFormat format : formats) {
        parts.append(QString::fromUtf8(nameOf(format).description));
        QStringList patterns;
        for (const QString& extension : extensionsOf(format))
            patterns.append(QStringLiteral("*.") + extension);
        parts.append(patterns.join(QLatin1Char(';')));
    }
    // Descriptions and patterns alternate; for example, {Jpeg, Bmp} gives
    // "JPEG文件|*.jpg;*.jpeg|BMP文件|*.bmp".
    return parts.join(QLatin1Char('|'));
}

ExportTarget exportTargetFor(const QString& chosenName, PictureFormat format) {
    ExportTarget target{chosenName, format};
    const QStringList extensions = extensionsOf(format);
    // Matched case-insensitively, so "pic.JPEG" saved as JPEG keeps its name.
    const bool named = std::any_of(extensions.begin(), extensions.end(), [&](const QString& e) {
        return chosenName.endsWith(QLatin1Char('.') + e, Qt::CaseInsensitive);
    });
    if (!named)
        target.path += QLatin1Char('.') + extensions.first();
    return target;
}
