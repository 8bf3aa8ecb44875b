#pragma once

#include "batch/batch_runner.h"
#include "watermark/mark_layout.h"
#include "watermark/text_mark.h"

#include <QByteArray>

#include <QImage>
#include <QRect>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

// The watermark as the user placed it on the background at full scale: what every picture of
// a batch gets.
struct WatermarkStamp {
    QImage mark;           // the watermark picture, as the canvas shows it at full scale
    int transparency = 50; // 0 opaque to 100 invisible, as 滑块条1
    QSize background;      // the background's own size
    QRect placed;          // the watermark on the background at full scale

    // Beside the watermark dragged into place. Lengths are pixels of the background and go
    // with the picture's shorter side like the watermark's size.
    // A text, drawn anew for each picture (its placeholders expanded for it) at its share of
    // the picture's shorter side; mark is then the text as drawn for the background.
    std::optional<TextMarkStyle> text{};
    // Snapped to a place margin pixels in from the edges, instead of the corner rule.
    Anchor anchor = Anchor::None;
    int margin = 0;
    // Repeated over the whole picture.
    bool tiled = false;
    TileGrid tiles{};
};

// The quality of the JPEG files a batch writes.
inline constexpr int kStampJpegQuality = 90;

// How a batch writes each picture.
struct StampOutput {
    // Empty: each picture in its own format (JPEG, PNG, BMP and WebP as they are, GIF and the
    // rest as PNG); otherwise "jpeg", "png" or "webp" for every picture.
    QByteArray format;
    int quality = kStampJpegQuality; // JPEG and WebP
    // The source's EXIF and colour profile copied (the orientation reset, as the pixels are
    // upright), or nothing.
    bool keepMetadata = false;
};

// Where the watermark goes on a picture of that size. Its size follows the ratio of the
// picture's shorter side to the background's; it keeps to the corner of the background
// nearest its centre, at that corner's distance scaled by the same ratio. On an axis where its
// centre lies exactly in the middle it stays in the middle. The background's own size gives
// the placed rectangle itself.
QRect placeStamp(const WatermarkStamp& stamp, QSize picture);
// The same for a mark of markSize (a text drawn for the picture): the corner's distance scaled,
// or the place it was snapped to.
QRect placeStamp(const WatermarkStamp& stamp, QSize picture, QSize markSize);

// The picture with the watermark drawn over it at the place PlaceStamp gives, drawn as the
// composer's canvas draws it, so a picture of the background's size comes out with exactly
// the pixels of the composer's own export. A picture with an alpha channel keeps it.
// A text's placeholders take the values given.
QImage stampPicture(QImage picture, const WatermarkStamp& stamp,
                    const PlaceholderValues& values = {});

// The name a stamped picture is written under in folder: the source's own name, its extension
// changed to the written format's where the name says another format (a GIF written as PNG is
// "name.png"). The batch claims it when the picture is reported, moving on to " (2)" ... when
// it is taken, so no file is ever written over.
QString stampTargetPath(const QString& folder, const QString& sourcePath,
                        const QByteArray& writtenFormat);

// Reads the picture at sourcePath (the picture loader's policy: EXIF orientation, size limit),
// stamps it (a text's placeholders for that picture, {序号} being number) and leaves it whole
// under a temporary name in folder, for the batch to commit under stampTargetPath: in the
// output's format, or in the source's own (JPEG, PNG, BMP, WebP; GIF, which cannot be written,
// and the rest as PNG), JPEG and WebP at the output's quality; transparent parts laid on white
// in JPEG and BMP, which have no transparency. Stops before encoding once cancelled is set.
// Safe on any thread.
// A picture that has no EXIF date taken while its text asks for {拍摄日期} (the file's date
// stands in) is named to fileDateUsed, on the GUI thread when the picture is reported.
using FileDateNotice = std::function<void(const QString& name)>;
BatchItemResult renderStampedPicture(const WatermarkStamp& stamp, const StampOutput& output,
                                     const QString& sourcePath, int number, const QString& folder,
                                     const std::atomic_bool& cancelled,
                                     const FileDateNotice& fileDateUsed = {});
// The same with the stamp made for each picture from its size as the picture loader reads it
// (upright, every format it reads), for marks placed by each picture's own size.
using StampForSize = std::function<WatermarkStamp(QSize picture)>;
BatchItemResult renderStampedPicture(const StampForSize& stampFor, const StampOutput& output,
                                     const QString& sourcePath, int number, const QString& folder,
                                     const std::atomic_bool& cancelled,
                                     const FileDateNotice& fileDateUsed = {});

// The batch item of the number-th picture of a run (1 the first): that picture stamped into
// folder, as renderStampedPicture does it, named by its file name. The composer and the
// command line build their runs' items with it.
BatchItem stampBatchItem(StampForSize stampFor, StampOutput output, QString sourcePath, int number,
                         QString folder, FileDateNotice fileDateUsed);
