/*
 * Puts the watermark captured from the composer onto any picture and writes the result as one
 * batch item. placeStamp scales the placed rectangle by the ratio of the picture's shorter side to
 * the background's, then keeps it at its nearest edge's scaled distance or at an anchor.
 * stampPicture converts the picture to the canvas format and paints the mark there (an image
 * scaled, or a text drawn anew, single or tiled) at the stamp's opacity. renderStampedPicture
 * loads, stamps, picks a format, encodes into memory, can copy metadata and hands the bytes to
 * writePending; stampBatchItem wraps that call in a closure.
 */
#include "watermark/batch_watermark.h"

#include "picture/image_converter.h"
#include "picture/picture_loader.h"
#include "picture/picture_metadata.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Rounds to the nearest integer, halves away from zero: scaled(25, 1.5) = lround(37.5) = 38.
int scaled(double length, double ratio) {
    return int(std::lround(length * ratio));
}

// One axis of PlaceStamp: the start of the watermark on the picture.
int placeOnAxis(int start, int length, int backgroundLength, int pictureLength, int newLength,
                double ratio) {
    // Twice the centre is compared with the background length so the test stays in integers: start
    // 10, length 30, background 100 gives 50 < 100, so the start distance is kept, scaled.
    const int doubledCentre = 2 * start + length;
    if (doubledCentre < backgroundLength) // nearer the start
        return scaled(start, ratio);
    if (doubledCentre > backgroundLength) { // nearer the end
        // Example: start 60, length 30, background 100 gives toEnd 10; with picture 200, newLength
        // 60 and ratio 2 the start is 200 - 60 - 20 = 120.
        const int toEnd = backgroundLength - (start + length);
        return pictureLength - newLength - scaled(toEnd, ratio);
    }
    // Reached only when twice the centre equals the background length; integer division rounds an
    // odd leftover down.
    return (pictureLength - newLength) / 2; // in the middle, and it stays there
}

} // namespace

// How much larger the picture's shorter side is than the background's.
double ratioTo(const WatermarkStamp& stamp, QSize picture) {
    // Shorter sides are compared: background 800x600 and picture 1600x1200 give 1200 / 600 = 2. An
    // empty background gives 1.0 instead of dividing by zero.
    const int backgroundSide = std::min(stamp.background.width(), stamp.background.height());
    return backgroundSide > 0 ? double(std::min(picture.width(), picture.height())) / backgroundSide
                              : 1.0;
}

QRect placeStamp(const WatermarkStamp& stamp, QSize picture) {
    // A picture of the background's own size with no anchor gets the placed rectangle unchanged,
    // so no rounding shifts it from the composer's export.
    if (picture == stamp.background && stamp.anchor == Anchor::None)
        return stamp.placed;
    const double ratio = ratioTo(stamp, picture);
    // Each side is kept at least 1 pixel, so a small mark on a much smaller picture never scales
    // to an empty size.
    return placeStamp(stamp, picture,
                      QSize(std::max(1, scaled(stamp.placed.width(), ratio)),
                            std::max(1, scaled(stamp.placed.height(), ratio))));
}

// The given size is used as it is; only the position, or the anchor's margin, is scaled. Without
// an anchor each axis picks its nearest edge on its own.
QRect placeStamp(const WatermarkStamp& stamp, QSize picture, QSize size) {
    const QSize background = stamp.background;
    const double ratio = ratioTo(stamp, picture);
    if (stamp.anchor != Anchor::None)
        return {placeAtAnchor(picture, size, stamp.anchor, scaled(stamp.margin, ratio)), size};
    const int x = placeOnAxis(stamp.placed.x(), stamp.placed.width(), background.width(),
                              picture.width(), size.width(), ratio);
    const int y = placeOnAxis(stamp.placed.y(), stamp.placed.height(), background.height(),
                              picture.height(), size.height(), ratio);
    return {QPoint(x, y), size};
}

QImage stampPicture(QImage picture, const WatermarkStamp& stamp, const PlaceholderValues& values) {
    // The formats the canvas holds its pictures in.
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // Conversion comes before the early return, so every picture returned is in one of the two
    // canvas formats even when nothing is drawn.
    if (picture.format() != format)
        picture.convertTo(format);
    // Nothing is drawn when there is neither an image nor a text, when transparency is 100 or
    // more, or when the picture is null.
    if ((stamp.mark.isNull() && !stamp.text) || stamp.transparency >= 100 || picture.isNull())
        return picture;
    QImage mark;
    QRect place;
    if (stamp.text) {
        // The text is drawn anew at this picture's shorter side with its placeholders filled for
        // this picture; a null drawing leaves the picture unstamped.
        mark = renderTextMark(*stamp.text, expandPlaceholders(stamp.text->text, values),
                              std::min(picture.width(), picture.height()));
        if (mark.isNull())
            return picture;
        place = placeStamp(stamp, picture.size(), mark.size());
    } else {
        place = placeStamp(stamp, picture.size());
        // Both sides were scaled by one ratio, so ignoring the aspect ratio only absorbs rounding;
        // a mark already at the placed size is drawn without resampling.
        mark =
            place.size() == stamp.mark.size()
                ? stamp.mark
                : stamp.mark.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    QPainter painter(&picture);
    // Transparency 30 gives opacity 0.7.
    painter.setOpacity((100 - stamp.transparency) / 100.0);
    if (stamp.tiled) {
        // Tiles cover the whole picture instead of the single place, their spacing scaled by the
        // same shorter-side ratio.
        TileGrid grid = stamp.tiles;
        grid.spacing = scaled(grid.spacing, ratioTo(stamp, picture.size()));
        drawTiles(painter, picture.size(), mark, grid);
    } else {
        painter.drawImage(place.topLeft(), mark);
    }
    return picture;
}

QString stampTargetPath(const QString& folder, const QString& sourcePath,
                        const QByteArray& writtenFormat) {
    // Only these formats are checked against the name; the first extension is the one given when
    // renaming.
    static const struct {
        const char* format;
        QStringList extensions; // what a name of that format may end in; the first is given
    } kExtensions[] = {
        {"jpeg", {"jpg", "jpeg", "jpe", "jfif"}},
        {"png", {"png"}},
        {"bmp", {"bmp", "dib"}},
        {"webp", {"webp"}},
    };
    const QString name = QFileInfo(sourcePath).fileName();
    const QString path = QDir(folder).absolutePath() + QLatin1Char('/') + name;
    for (const auto& kind : kExtensions) {
        if (writtenFormat != kind.format)
            continue;
        // dot > 0 makes a name starting with its only dot, such as ".png", count as having no
        // extension. Written "jpeg": "photo.JPE" is kept; written "png": "anim.gif" becomes
        // "anim.png".
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        const QString extension = dot > 0 ? name.mid(dot + 1).toLower() : QString();
        if (kind.extensions.contains(extension))
            return path;
        const QString stem = dot > 0 ? name.left(dot) : name;
        return QDir(folder).absolutePath() + QLatin1Char('/') + stem + QLatin1Char('.') +
               kind.extensions.first();
    }
    // A written format not in the table keeps the source's name unchanged.
    return path;
}

BatchItemResult renderStampedPicture(const WatermarkStamp& stamp, const StampOutput& output,
                                     const QString& sourcePath, int number, const QString& folder,
                                     const std::atomic_bool& cancelled,
                                     const FileDateNotice& fileDateUsed) {
    // The fixed stamp becomes a per-size function that ignores the size.
    return renderStampedPicture([&stamp](QSize) { return stamp; }, output, sourcePath, number,
                                folder, cancelled, fileDateUsed);
}

BatchItemResult renderStampedPicture(const StampForSize& stampFor, const StampOutput& output,
                                     const QString& sourcePath, int number, const QString& folder,
                                     const std::atomic_bool& cancelled,
                                     const FileDateNotice& fileDateUsed) {
    BatchItemResult result;
    // Checked before loading, so an item started after a stop reads no file.
    if (cancelled.load()) {
        result.cancelled = true;
        return result;
    }
    const QString name = QFileInfo(sourcePath).fileName();
    PictureLoadResult loaded = loadPictureFile(sourcePath);
    if (!loaded.ok()) {
        result.error = loaded.error;
        return result;
    }
    // The source's own format, as the loader found it from the content, whatever the name says.
    const QByteArray sourceFormat = loaded.format;
    // The stamp is built from the loaded, upright size before anything uses it.
    const WatermarkStamp stamp = stampFor(loaded.image.size());
    // The file's metadata is read only for a text that may need its date.
    const PlaceholderValues values = stamp.text && stamp.text->text.contains(QLatin1Char('{'))
                                         ? placeholderValuesFor(sourcePath, number)
                                         : PlaceholderValues{};
    // Only when the date came from the file and the text names the date-taken placeholder; the
    // call is put off into result.shown instead of being made here.
    if (values.takenFromFileDate && fileDateUsed &&
        stamp.text->text.contains(QString::fromUtf8(kDateTakenPlaceholder)))
        result.shown = [fileDateUsed, name] { fileDateUsed(name); };
    // The picture is moved into stampPicture and loaded.image is then emptied, so only the stamped
    // copy stays alive through encoding.
    QImage stamped = stampPicture(std::move(loaded.image), stamp, values);
    loaded.image = QImage();
    // Second check: the stamping is done, but encoding and writing are skipped.
    if (cancelled.load()) {
        result.cancelled = true;
        return result;
    }

    // An explicit output format wins; otherwise JPEG, BMP and WebP keep their own and any other
    // source, GIF included, becomes PNG.
    const QByteArray format = !output.format.isEmpty() ? output.format
                              : sourceFormat == "jpeg" ? QByteArray("jpeg")
                              : sourceFormat == "bmp"  ? QByteArray("bmp")
                              : sourceFormat == "webp" ? QByteArray("webp")
                                                       : QByteArray("png");
    // These formats hold no alpha, so transparent parts are flattened onto white first.
    if (format == "jpeg" || format == "bmp")
        stamped = layOnWhite(stamped);
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, format);
        // Quality is set only for the lossy formats.
        if (format == "jpeg" || format == "webp")
            writer.setQuality(output.quality);
        if (!writer.write(stamped)) {
            result.error = QStringLiteral("图片“%1”无法编码：%2").arg(name, writer.errorString());
            return result;
        }
    }
    // BMP carries no metadata; the others take the source's, upright.
    if (output.keepMetadata && format != "bmp") {
        // Metadata is copied into the encoded bytes with the stamped size; any problem ends the
        // item with an error and no file written.
        const QString problem =
            copyPictureMetadata(sourcePath, bytes, MetadataMode::Keep, stamped.size());
        if (!problem.isEmpty()) {
            result.error = QStringLiteral("图片“%1”的元数据无法保留：%2").arg(name, problem);
            return result;
        }
    }
    // Only a pending file that reports ok is added; on failure writePending leaves its message in
    // result.error.
    const PendingFile file =
        writePending(stampTargetPath(folder, sourcePath, format), bytes, false, &result.error);
    if (file.ok())
        result.files.append(file);
    return result;
}

BatchItem stampBatchItem(StampForSize stampFor, StampOutput output, QString sourcePath, int number,
                         QString folder, FileDateNotice fileDateUsed) {
    BatchItem item;
    item.name = QFileInfo(sourcePath).fileName();
    // The closure takes its arguments by move, so it owns them apart from the caller and needs
    // only the run's cancel flag.
    item.work = [stampFor = std::move(stampFor), output = std::move(output),
                 sourcePath = std::move(sourcePath), number, folder = std::move(folder),
                 fileDateUsed = std::move(fileDateUsed)](const std::atomic_bool& cancelled) {
        return renderStampedPicture(stampFor, output, sourcePath, number, folder, cancelled,
                                    fileDateUsed);
    };
    return item;
}
