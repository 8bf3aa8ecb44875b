#include "picture/picture_loader.h"

#include "picture/decoder_warnings.h"
#include "picture/jpeg_reader.h"
#include "picture/picture_formats.h"
#include "picture/picture_metadata.h"
#include "picture/picture_orientation.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <optional>

namespace {

// Enough for a 100-megapixel picture at 8 bytes a pixel (16-bit formats), with room to spare.
constexpr int kAllocationLimitMb = kMaxPictureMegapixels * 8 + 64;

// The largest size libjpeg can decode to directly (full size divided by 1, 2, 4 or 8),
// that is still at least `wanted` in both sides.
QSize reducedDecodeSize(QSize full, QSize wanted) {
    QSize best = full;
    for (int d : {2, 4, 8}) {
        const QSize candidate((full.width() + d - 1) / d, (full.height() + d - 1) / d);
        if (candidate.width() >= wanted.width() && candidate.height() >= wanted.height())
            best = candidate;
    }
    return best;
}

PictureLoadResult emptyFile(const QString& name) {
    PictureLoadResult result;
    result.error = QStringLiteral("无法读取图片“%1”：文件为空或无法打开。").arg(name);
    return result;
}

QString tooLargeMessage(const QString& name, QSize size) {
    return QStringLiteral("无法读取图片“%1”：它声明的尺寸为 %2 x %3 像素，"
                          "超过了 %4 百万像素的上限。")
        .arg(name)
        .arg(size.width())
        .arg(size.height())
        .arg(kMaxPictureMegapixels);
}

QString noDecoderMessage(const QString& name, const QByteArray& format) {
    return QStringLiteral("无法读取图片“%1”：这台电脑上没有 %2 格式的解码器。")
        .arg(name, pictureFormatName(format));
}

// HEIC and AVIF, which Qt has no reader for: the whole file through libheif or libavif.
PictureLoadResult loadHeifFamily(QIODevice* device, const QByteArray& format, const QString& name,
                                 const PictureLoadOptions& options) {
    PictureLoadResult result;
    result.format = format;
    if (!canReadPictureFormat(format)) {
        result.error = noDecoderMessage(name, format);
        return result;
    }
    DecodedPicture decoded =
        decodeHeifFamily(device->readAll(), format, qint64(kMaxPictureMegapixels) * 1000 * 1000);
    if (decoded.tooLarge.isValid()) {
        result.error = tooLargeMessage(name, decoded.tooLarge);
        return result;
    }
    if (decoded.image.isNull()) {
        result.error = QStringLiteral("无法读取图片“%1”：%2 文件已损坏，无法解码（%3）。")
                           .arg(name, pictureFormatName(format), decoded.error);
        return result;
    }
    // A container that turns the picture itself has the last word over its EXIF.
    if (!decoded.containerTurns)
        decoded.image = applyTransformation(
            std::move(decoded.image), transformationForExif(exifBlockOrientation(decoded.exif)));
    result.fullSize = decoded.image.size();
    if (!options.stretchTo.isEmpty())
        decoded.image = decoded.image.scaled(options.stretchTo, Qt::IgnoreAspectRatio,
                                             Qt::SmoothTransformation);
    result.image = std::move(decoded.image);
    return result;
}

// Qt turns JPEG and TIFF by their orientation itself; PNG and WebP carry theirs in EXIF that
// Qt's readers do not look at.
QImageIOHandler::Transformations exifTransformation(QIODevice* device, const QByteArray& format) {
    if (format != "png" && format != "webp" && format != "tiff")
        return QImageIOHandler::TransformationNone;
    int orientation = 0;
    if (auto* buffer = qobject_cast<QBuffer*>(device))
        orientation = readExifOrientation(buffer->data());
    else if (auto* file = qobject_cast<QFile*>(device))
        orientation = readExifOrientation(file->fileName());
    return transformationForExif(orientation);
}

// Qt's reasons are English: the user gets them in the program's words.
QString readFailureReason(QImageReader::ImageReaderError error) {
    switch (error) {
    case QImageReader::DeviceError:
        return QStringLiteral("读取文件时出错");
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("不支持的图片格式");
    case QImageReader::InvalidDataError:
        return QStringLiteral("数据无效或不完整");
    default:
        return QStringLiteral("原因不明");
    }
}

// Deciding a format from the content, Qt loads every image plugin it has and asks each one
// (and the libraries behind them): a format known from the first bytes goes straight to its
// own reader. Whatever that reader refuses still gets the whole search.
void aimReader(QImageReader& reader, QIODevice* device, const QByteArray& sniffed) {
    if (!sniffed.isEmpty()) {
        reader.setFormat(sniffed);
        reader.setAutoDetectImageFormat(false);
        if (reader.canRead())
            return;
        reader.setDevice(device);
        reader.setFormat({});
        reader.setAutoDetectImageFormat(true);
    }
    reader.setDecideFormatFromContent(true);
}

// The eighth of its stored size a JPEG is decoded at, the smallest not below what the options
// ask at least (asked upright); invalid when they ask for the whole picture.
QSize reducedJpegSize(QSize size, QImageIOHandler::Transformations transformation,
                      const PictureLoadOptions& options) {
    const bool swap = swapsSides(transformation);
    const QSize upright = swap ? size.transposed() : size;
    const QSize atLeast = options.atLeastFor ? options.atLeastFor(upright) : options.atLeast;
    if (!atLeast.isValid())
        return {};
    const QSize reduced = reducedDecodeSize(size, swap ? atLeast.transposed() : atLeast);
    return reduced != size ? reduced : QSize();
}

// stretchTo in the picture's stored orientation, which a reader takes.
QSize storedStretch(QImageIOHandler::Transformations transformation,
                    const PictureLoadOptions& options) {
    return swapsSides(transformation) ? options.stretchTo.transposed() : options.stretchTo;
}

// A JPEG through libjpeg straight into Qt's pixel layout (jpeg_reader.h). Nothing when that
// reader leaves the file to Qt's.
std::optional<PictureLoadResult> loadJpeg(QIODevice* device, const QString& name,
                                          const PictureLoadOptions& options) {
    JpegReader reader(device);
    if (!reader.readHeader())
        return std::nullopt;
    PictureLoadResult result;
    result.format = "jpeg";
    const QSize size = reader.size();
    if (qint64(size.width()) * size.height() > qint64(kMaxPictureMegapixels) * 1000 * 1000) {
        result.error = tooLargeMessage(name, size);
        return result;
    }
    const QImageIOHandler::Transformations transformation = reader.transformation();
    result.fullSize = swapsSides(transformation) ? size.transposed() : size;
    result.image = reader.read(options.stretchTo.isEmpty()
                                   ? reducedJpegSize(size, transformation, options)
                                   : storedStretch(transformation, options));
    if (result.image.isNull())
        return std::nullopt;
    return result;
}

PictureLoadResult loadFromDevice(QIODevice* device, const QString& name,
                                 const PictureLoadOptions& options) {
    const QByteArray format = sniffPictureFormat(device->peek(64));
    if (format == "heic" || format == "avif")
        return loadHeifFamily(device, format, name, options);
    if (format == "jpeg") {
        const qint64 start = device->pos();
        if (std::optional<PictureLoadResult> read = loadJpeg(device, name, options))
            return std::move(*read);
        // Qt's reader takes it from the start, as it takes any other.
        device->seek(start);
    }

    PictureLoadResult result;
    QImageReader reader(device);
    // The content decides the format, whatever the file's name says.
    aimReader(reader, device, format);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(kAllocationLimitMb);
    if (!reader.canRead()) {
        // A picture whose reader this machine lacks is named by its format.
        if (!format.isEmpty() && !canReadPictureFormat(format))
            result.error = noDecoderMessage(name, format);
        else
            result.error = QStringLiteral("无法读取图片“%1”：不支持的图片格式。").arg(name);
        return result;
    }
    result.format = reader.format();
    // What Qt turns by itself (autoTransform), or else what the EXIF says, turned below.
    QImageIOHandler::Transformations transformation = reader.transformation();
    QImageIOHandler::Transformations ownTurn = QImageIOHandler::TransformationNone;
    if (transformation == QImageIOHandler::TransformationNone)
        transformation = ownTurn = exifTransformation(device, result.format);
    const QSize size = reader.size();
    if (size.isValid()) {
        const qint64 pixels = qint64(size.width()) * size.height();
        if (pixels > qint64(kMaxPictureMegapixels) * 1000 * 1000) {
            result.error = tooLargeMessage(name, size);
            return result;
        }
        result.fullSize = swapsSides(transformation) ? size.transposed() : size;
        if (reader.supportsOption(QImageIOHandler::ScaledSize) && reader.format() == "jpeg") {
            if (const QSize reduced = reducedJpegSize(size, transformation, options);
                reduced.isValid())
                reader.setScaledSize(reduced);
        }
    }
    // Qt smooths a one-bit picture into one bit again, with the wrong two colours (a blue and
    // white PNG comes out black and grey): such a picture is read whole, made true-colour and
    // smoothed here, as the reader would have smoothed any other.
    const bool oneBit = reader.imageFormat() == QImage::Format_Mono ||
                        reader.imageFormat() == QImage::Format_MonoLSB;
    QSize stretchTo;
    if (!options.stretchTo.isEmpty()) {
        // The reader takes the size in stored orientation. JPEG then decodes straight at the
        // smallest eighth of its size that is not below it and smooths only the rest; other
        // formats are decoded whole and smoothed down.
        stretchTo = storedStretch(transformation, options);
        if (!oneBit)
            reader.setScaledSize(stretchTo);
    }
    QImage image;
    // The BMP reader leaves the rows of a short or badly run-length coded file unwritten, and
    // reuses a picture of the declared size and format when given one: start from a cleared
    // one, so those rows come out as colour 0 instead of whatever the memory held before.
    if (reader.format() == "bmp" && size.isValid()) {
        image = QImage(size, reader.imageFormat());
        image.fill(0);
    }
    bool read = false;
    {
        const DecoderWarnings warnings;
        read = reader.read(&image) && !image.isNull();
        if (read && warnings.dataCutShort())
            result.incomplete = kIncompletePicture;
    }
    if (!read) {
        result.error = QStringLiteral("无法读取图片“%1”：文件已损坏，无法解码（%2）。")
                           .arg(name, readFailureReason(reader.error()));
        return result;
    }
    if (image.format() == QImage::Format_Mono || image.format() == QImage::Format_MonoLSB) {
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                              : QImage::Format_RGB32);
        if (!stretchTo.isEmpty() && image.size() != stretchTo)
            image = image.scaled(stretchTo, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    result.image = applyTransformation(std::move(image), ownTurn);
    return result;
}

} // namespace

PictureLoadResult loadPictureBytes(const QByteArray& bytes, const QString& name,
                                   const PictureLoadOptions& options) {
    if (bytes.isEmpty())
        return emptyFile(name);
    QByteArray data = bytes; // shares, no copy
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    return loadFromDevice(&buffer, name, options);
}

PictureLoadResult loadPictureFile(const QString& path, const PictureLoadOptions& options) {
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        PictureLoadResult result;
        result.error = QStringLiteral("无法读取图片“%1”：文件无法打开。").arg(name);
        return result;
    }
    // A plain file is decoded as it is read, never held whole in memory.
    if (file.isSequential())
        return loadPictureBytes(file.readAll(), name, options);
    if (file.size() == 0)
        return emptyFile(name);
    return loadFromDevice(&file, name, options);
}

QSize readShownSize(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray format = sniffPictureFormat(file.peek(64));
    if (format == "heic" || format == "avif")
        return loadPictureFile(path).image.size();
    QImageReader reader(&file);
    aimReader(reader, &file, format);
    QSize size = reader.size();
    QImageIOHandler::Transformations transformation = reader.transformation();
    if (transformation == QImageIOHandler::TransformationNone)
        transformation = exifTransformation(&file, reader.format());
    if (swapsSides(transformation))
        size.transpose();
    return size;
}
