#include "resizer/picture_resizer.h"

#include "picture/jpeg_writer.h"
#include "picture/picture_loader.h"
#include "resizer/pass_geometry.h"
#include "resizer/pass_steps.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <cmath>
#include <functional>

namespace {

int scaledSide(int side, double factor) {
    return qMax(1, int(std::lround(side * factor)));
}

// The scaled size for fit (cover false) or fill (cover true): the side that decides the
// factor is met exactly, the other rounded.
QSize aspectScaled(QSize source, QSize box, bool cover, bool enlarge) {
    const double byWidth = double(box.width()) / source.width();
    const double byHeight = double(box.height()) / source.height();
    const bool widthDecides = cover ? byWidth >= byHeight : byWidth <= byHeight;
    const double factor = widthDecides ? byWidth : byHeight;
    if (!enlarge && factor >= 1.0)
        return source;
    return widthDecides ? QSize(box.width(), scaledSide(source.height(), factor))
                        : QSize(scaledSide(source.width(), factor), box.height());
}

// Whether an earlier decode serves a job on path: the same file, unchanged, decoded at least as
// large as the job needs (or whole).
bool servesJob(const DecodedSource& source, const QString& path,
               const std::function<QSize(QSize)>& neededFor) {
    if (source.path != path || !source.picture.ok())
        return false;
    const QFileInfo file(path);
    if (file.lastModified() != source.modified || file.size() != source.bytes)
        return false;
    const QSize full =
        source.picture.fullSize.isValid() ? source.picture.fullSize : source.picture.image.size();
    const QSize have = source.picture.image.size();
    const QSize needed = neededFor(full);
    return have == full || (have.width() >= needed.width() && have.height() >= needed.height());
}

QString kilobytes(qint64 bytes) {
    return QString::number((bytes + 1023) / 1024);
}

} // namespace

ResizeGeometry resizeGeometry(QSize source, QSize box, int strip, ResizeMode mode, bool enlarge) {
    ResizeGeometry geometry;
    if (mode == ResizeMode::Stretch) {
        // The designed stretch: to W x (H + strip), the strip then cut from the bottom.
        geometry.scaled = QSize(box.width(), box.height() + strip);
        geometry.kept = QRect(0, 0, box.width(), box.height());
        return geometry;
    }
    // Fit and fill: the strip is the bottom rows of the picture itself, dropped before it is
    // fitted, so the output stays within W x H.
    const QSize cropped(source.width(), source.height() - strip);
    if (cropped.isEmpty())
        return geometry;
    const QSize fitted = aspectScaled(cropped, box, mode == ResizeMode::Fill, enlarge);
    geometry.sourceKept = double(cropped.height()) / source.height();
    geometry.scaled = fitted;
    const int width = qMin(box.width(), fitted.width());
    const int height = qMin(box.height(), fitted.height());
    // Fill cuts its overflow centred.
    geometry.kept =
        QRect((fitted.width() - width) / 2, (fitted.height() - height) / 2, width, height);
    return geometry;
}

QImage resizePicture(const QImage& upright, const ResizeGeometry& geometry) {
    // The strip dropped before scaling, so none of it blends into the last rows kept. Counted
    // as a share of the rows, as a reduced decode has fewer.
    const int rows =
        qBound(1, int(std::lround(upright.height() * geometry.sourceKept)), upright.height());
    const QImage source =
        rows < upright.height() ? upright.copy(0, 0, upright.width(), rows) : upright;
    const QImage scaled =
        source.size() == geometry.scaled
            ? source
            : source.scaled(geometry.scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return geometry.kept == QRect(QPoint(0, 0), scaled.size()) ? scaled
                                                               : scaled.copy(geometry.kept);
}

QByteArray outputFormatFor(OutputFormat format, const QString& sourcePath) {
    switch (format) {
    case OutputFormat::Jpeg:
        return "jpeg";
    case OutputFormat::Png:
        return "png";
    case OutputFormat::Webp:
        return "webp";
    case OutputFormat::Same:
        break;
    }
    const QString suffix = QFileInfo(sourcePath).suffix().toLower();
    if (suffix == QLatin1String("png") || suffix == QLatin1String("gif"))
        return "png";
    if (suffix == QLatin1String("webp"))
        return "webp";
    if (suffix == QLatin1String("bmp"))
        return "bmp";
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff"))
        return "tiff";
    return "jpeg";
}

QString extensionFor(const QByteArray& writerFormat) {
    if (writerFormat == "jpeg")
        return QStringLiteral("jpg");
    if (writerFormat == "tiff")
        return QStringLiteral("tif");
    return QString::fromLatin1(writerFormat);
}

QByteArray encodePicture(const QImage& image, const QByteArray& writerFormat, int quality,
                         JpegTables tables) {
    QImage picture = image;
    if ((writerFormat == "jpeg" || writerFormat == "bmp") && picture.hasAlphaChannel()) {
        QImage flat(picture.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter painter(&flat);
        painter.drawImage(0, 0, picture);
        painter.end();
        picture = flat;
    }
    if (writerFormat == "jpeg") {
        if (std::optional<QByteArray> jpeg =
                writeJpeg(picture, quality, tables == JpegTables::Fitted))
            return std::move(*jpeg);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, writerFormat);
    if (writerFormat == "jpeg" || writerFormat == "webp")
        writer.setQuality(quality);
    if (writerFormat == "jpeg")
        writer.setOptimizedWrite(tables == JpegTables::Fitted);
    if (!writer.write(picture))
        return {};
    return bytes;
}

EncodedPicture encodeWithin(const QImage& image, const QByteArray& writerFormat, int quality,
                            qint64 maxBytes, qint64 extraBytes) {
    const qint64 budget = maxBytes - extraBytes;
    EncodedPicture best;
    best.bytes = encodePicture(image, writerFormat, quality, JpegTables::Fitted);
    best.quality = quality;
    if (best.bytes.isEmpty() || best.bytes.size() <= budget)
        return best;
    // The largest quality below `quality` that fits, between low (fits, or 0) and high (not).
    int low = 0;
    int high = quality;
    QByteArray lowBytes;
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        QByteArray bytes = encodePicture(image, writerFormat, middle, JpegTables::Fitted);
        if (!bytes.isEmpty() && bytes.size() <= budget) {
            low = middle;
            lowBytes = std::move(bytes);
        } else {
            high = middle;
            if (middle == 1)
                best = {std::move(bytes), 1, false};
        }
    }
    if (low == 0) {
        if (best.quality != 1)
            best = {encodePicture(image, writerFormat, 1, JpegTables::Fitted), 1, false};
        best.fits = false;
        return best;
    }
    return {std::move(lowBytes), low, true};
}

ResizeJobResult runResizeJob(const ResizeJob& job) {
    ResizeJobResult result;
    const QString name = QFileInfo(job.picturePath).fileName();
    const ResizeOptions& options = job.options;

    // Decoded no larger than the largest output needs: JPEG then decodes at a fraction.
    const auto neededFor = [&](QSize upright) {
        QSize needed;
        for (const ResizeTarget& target : job.targets) {
            const ResizeGeometry geometry = passGeometry(upright, target.box, job.strip, options);
            // The whole picture at that scale, the rows dropped before scaling included.
            needed = needed.expandedTo(
                QSize(geometry.scaled.width(),
                      int(std::ceil(geometry.scaled.height() / geometry.sourceKept))));
        }
        return needed;
    };
    std::shared_ptr<const DecodedSource> source = job.firstLook.isValid() ? nullptr : job.decoded;
    if (!source || !servesJob(*source, job.picturePath, neededFor)) {
        auto decoded = std::make_shared<DecodedSource>();
        const QFileInfo file(job.picturePath);
        decoded->path = job.picturePath;
        decoded->modified = file.lastModified();
        decoded->bytes = file.size();
        PictureLoadOptions load;
        if (job.firstLook.isValid())
            load.atLeast = job.firstLook;
        else
            load.atLeastFor = neededFor;
        decoded->picture = loadPictureFile(job.picturePath, load);
        source = decoded;
    }
    const PictureLoadResult picture = source->picture; // shares the pixels
    if (!picture.ok()) {
        result.error = picture.error;
        return result;
    }
    result.incomplete = !picture.incomplete.isEmpty();
    // The size the geometry is worked out on is the picture's own, before any reduced decode.
    const QSize fullSize = picture.fullSize.isValid() ? picture.fullSize : picture.image.size();

    // What the mark and the frame need of this picture, once for all its sizes.
    const PassOptions& pass = options.pass;
    PassPicture passPicture;
    // The composer's mark keeps its own place and size on every picture, as its batch does.
    const std::shared_ptr<const WatermarkStamp> composer =
        pass.composerMark ? job.composerStamp : nullptr;
    if (pass.composerMark && !composer) {
        result.error = QStringLiteral("水印编辑器里还没有水印。");
        return result;
    }
    if (composer)
        passPicture.stamp = [composer](QSize) { return *composer; };
    else if (pass.mark.isSet())
        passPicture.stamp = markStamper(pass.mark, job.markPicture);
    const QString markText = composer ? (composer->text ? composer->text->text : QString())
                             : pass.mark.isText() ? pass.mark.text
                                                  : QString();
    const bool textMarkFilled = markText.contains(QLatin1Char('{'));
    if (textMarkFilled || pass.frame != FrameKind::None) {
        // The file's metadata is read once for it, whatever the later jobs change.
        if (!source->values) {
            auto withValues = std::make_shared<DecodedSource>(*source);
            withValues->values = placeholderValuesFor(job.picturePath, job.number);
            source = withValues;
        }
        passPicture.values = *source->values;
        passPicture.values.number = job.number;
        const bool cameraAsked =
            pass.frame == FrameKind::Exif ||
            (pass.frame == FrameKind::Text && usesCameraPlaceholders(pass.frameText)) ||
            usesCameraPlaceholders(markText);
        result.noCameraSettings = cameraAsked && !passPicture.values.camera.any();
    }

    for (const ResizeTarget& target : job.targets) {
        if (job.cancelled && job.cancelled->load()) {
            result.cancelled = true;
            result.outputs.clear();
            return result;
        }
        QSize sizedFor;
        const ResizeGeometry geometry =
            passGeometry(fullSize, target.box, job.strip, options, &sizedFor);
        if (geometry.kept.isEmpty()) {
            result.error = QStringLiteral("“%1”高 %2 像素，不够删除底部的 %3 像素。")
                               .arg(name)
                               .arg(fullSize.height())
                               .arg(job.strip);
            result.outputs.clear();
            return result;
        }
        // A reduced decode is scaled from its own size to the same geometry; the same geometry
        // on the same decode gives the same picture.
        QImage output;
        const bool keep = job.keepSized && job.targets.size() == 1;
        if (keep && !source->sized.isNull() && source->sizedFor == geometry) {
            output = source->sized;
        } else {
            output = resizePicture(picture.image, geometry);
            if (keep) {
                auto withSized = std::make_shared<DecodedSource>(*source);
                withSized->sizedFor = geometry;
                withSized->sized = output;
                source = withSized;
            }
        }
        if (pass != PassOptions())
            output = applyPass(std::move(output), pass, sizedFor, passPicture);
        output.setColorSpace(picture.image.colorSpace()); // the steps draw in the picture's
        // The encoder writes the colour profile the pixels carry: the source's, when metadata
        // is kept; stripped, the pixels are turned to sRGB so they still look the same.
        const QColorSpace profile = picture.image.colorSpace();
        if (options.metadata == MetadataMode::Strip) {
            if (profile.isValid() && profile != QColorSpace(QColorSpace::SRgb))
                output.convertToColorSpace(QColorSpace::SRgb);
            output.setColorSpace(QColorSpace());
        } else {
            output.setColorSpace(profile);
        }

        QByteArray bytes;
        const bool sized =
            options.maxKb > 0 && (target.writerFormat == "jpeg" || target.writerFormat == "webp");
        if (sized) {
            // What the metadata adds is measured once, on a first encode, and kept free.
            qint64 extra = 0;
            if (options.metadata != MetadataMode::Strip) {
                QByteArray probe = encodePicture(output, target.writerFormat, options.quality);
                const qint64 plain = probe.size();
                if (copyPictureMetadata(job.picturePath, probe, options.metadata, output.size())
                        .isEmpty())
                    extra = probe.size() - plain;
            }
            const qint64 cap = qint64(options.maxKb) * 1024;
            EncodedPicture encoded =
                encodeWithin(output, target.writerFormat, options.quality, cap, extra);
            if (!encoded.fits)
                result.notes << QStringLiteral("“%1”即使用最低质量也有 %2 KB，超过了 %3 KB")
                                    .arg(name, kilobytes(encoded.bytes.size() + extra))
                                    .arg(options.maxKb);
            bytes = std::move(encoded.bytes);
        } else {
            bytes = encodePicture(output, target.writerFormat, options.quality);
        }
        if (bytes.isEmpty()) {
            result.error = QStringLiteral("无法把“%1”编码为 %2。")
                               .arg(name, QString::fromLatin1(target.writerFormat.toUpper()));
            result.outputs.clear();
            return result;
        }
        const QString metadataError =
            copyPictureMetadata(job.picturePath, bytes, options.metadata, output.size());
        if (!metadataError.isEmpty())
            result.notes << QStringLiteral("“%1”已保存，但没有元数据：%2").arg(name, metadataError);
        result.outputs.append({target.path, std::move(bytes)});
    }
    result.decoded = std::move(source);
    return result;
}
