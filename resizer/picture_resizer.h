#pragma once

#include "picture/picture_loader.h"
#include "resizer/resize_options.h"
#include "watermark/batch_watermark.h"

#include <QByteArray>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <optional>

// Where a picture of size source lands for an output of box (W x H) with strip rows cut off:
// the top sourceKept of its rows are scaled to `scaled`, of which `kept` is what the output
// holds. Stretch works as designed: the whole picture stretched to W x (H + strip), the bottom
// strip cut. Fit and fill drop the bottom strip rows of the picture itself, then bring the rest
// within W x H with its aspect kept (to the nearest pixel); fill cuts its overflow centred, and
// without enlarge neither makes a smaller picture larger. kept is empty when the strip leaves
// nothing.
struct ResizeGeometry {
    double sourceKept = 1.0; // the share of the picture's rows, from the top, that is scaled
    QSize scaled;
    QRect kept;
    bool operator==(const ResizeGeometry&) const = default;
};
ResizeGeometry resizeGeometry(QSize source, QSize box, int strip, ResizeMode mode, bool enlarge);

// upright brought to the geometry (smoothly).
QImage resizePicture(const QImage& upright, const ResizeGeometry& geometry);

// The writer format ("jpeg", "png", "webp", "bmp", "tiff") for a picture read from sourcePath.
// Same keeps the source's format where the program can write it; GIF becomes PNG (no GIF
// writer), HEIC and AVIF become JPEG (read only).
QByteArray outputFormatFor(OutputFormat format, const QString& sourcePath);
// "jpg", "png", "webp", "bmp", "tif".
QString extensionFor(const QByteArray& writerFormat);

// How a JPEG's entropy coding is made: with the standard tables, which libjpeg-turbo writes
// fast, or with tables made for the picture, an extra pass over it, in C only, for a file 2 to 3
// per cent smaller with the same pixels. Only a file held to a size gets the second.
enum class JpegTables { Standard, Fitted };

// image in writerFormat; JPEG and BMP hold no transparency, so what is transparent is laid on
// white. quality applies to JPEG and WebP; the image's colour space is written as its profile.
// Empty on failure.
QByteArray encodePicture(const QImage& image, const QByteArray& writerFormat, int quality,
                         JpegTables tables = JpegTables::Standard);

struct EncodedPicture {
    QByteArray bytes;
    int quality = 0;
    bool fits = true; // false: even quality 1 is above the size asked for
};
// The highest quality up to `quality` whose file, extraBytes added (the metadata that will
// join it), is at most maxBytes; quality 1 when none is. Binary search: a few encodes, JPEG with
// tables fitted to the picture.
EncodedPicture encodeWithin(const QImage& image, const QByteArray& writerFormat, int quality,
                            qint64 maxBytes, qint64 extraBytes);

// One output of a picture.
struct ResizeTarget {
    QSize box;               // W x H
    QString path;            // where it goes
    QByteArray writerFormat; // from outputFormatFor
};

// A picture as a job decoded it (perhaps at a reduced size) with its placeholder values once
// read, kept to serve the next job on the same unchanged file: the preview's next change.
struct DecodedSource {
    QString path;
    QDateTime modified;
    qint64 bytes = 0;
    PictureLoadResult picture;
    std::optional<PlaceholderValues> values;
    // The last output as sized, before the pass's steps, and its geometry: a change of the
    // steps alone starts from it.
    ResizeGeometry sizedFor;
    QImage sized;
};

// One picture's work, fixed on the GUI thread when a run starts, run on any thread.
struct ResizeJob {
    QString picturePath;
    int strip = 0;
    ResizeOptions options;
    QList<ResizeTarget> targets;
    const std::atomic_bool* cancelled = nullptr; // may be null
    int number = 1;     // the picture's place in the batch, from 1 ({序号} of a mark or frame)
    QImage markPicture; // the watermark picture of options.pass.mark, loaded once for the run
    // The composer's mark, with options.pass.composerMark; taken once for the run.
    std::shared_ptr<const WatermarkStamp> composerStamp;
    // An earlier job's picture, used instead of decoding again when it is the same file and
    // large enough for this job.
    std::shared_ptr<const DecodedSource> decoded;
    // The sized picture kept in the result's decode for a later job (the preview's): it costs
    // the pass's steps a copy of it, which a run does not pay.
    bool keepSized = false;
    // When valid: a first look, the picture decoded only this large (JPEG at a fraction) and
    // brought up to the outputs' sizes, whatever they need.
    QSize firstLook;
};

struct ResizedOutput {
    QString path;
    QByteArray bytes;
};

struct ResizeJobResult {
    QList<ResizedOutput> outputs; // in target order; none when error is set
    QString error;                // the picture could not be made: words for the user
    QStringList notes;            // made, but with something to say (size not met, metadata)
    bool incomplete = false;      // made from what there was of a picture whose data ran out
    bool cancelled = false;
    bool noCameraSettings = false; // its frame or text asked for EXIF camera values it lacks
    std::shared_ptr<const DecodedSource> decoded; // the picture the outputs were made from
};

// Decodes the picture once (no larger than its largest output needs) and makes every target.
ResizeJobResult runResizeJob(const ResizeJob& job);
