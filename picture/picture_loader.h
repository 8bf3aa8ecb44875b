#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>

// The one way the program reads a picture (composer, resizer, preview), with one policy:
// every format Qt reads (with its WebP and TIFF plugins), HEIC and AVIF besides;
// EXIF orientation applied in every format (HEIC and AVIF: where the container itself does
// not turn the picture); pictures up to kMaxPictureMegapixels accepted; a picture that
// declares more refused from its header, before any pixel is decoded; a read that fails
// counted as a failure even when the decoder left a partly filled image behind.
inline constexpr int kMaxPictureMegapixels = 100;

struct PictureLoadResult {
    QImage image;  // null on failure
    QString error; // a message for the user, naming the file; empty on success
    // What the content is, in Qt's lower-case words ("jpeg", "png", "webp", "heic", "avif"...).
    QByteArray format;
    // The picture's own size, upright, also when it was decoded at a reduced size.
    QSize fullSize;
    // Set when the picture was read but is not whole (a JPEG cut short: what is missing comes
    // out grey): words for the user, "图片数据不完整".
    QString incomplete;
    bool ok() const { return !image.isNull(); }
};

struct PictureLoadOptions {
    // When valid: decode no smaller than this (in upright orientation) but shrunk toward it
    // where the format can decode at a reduced size (JPEG), which saves time and memory.
    QSize atLeast;
    // When set: atLeast worked out from the picture's upright size, once its header is read.
    std::function<QSize(QSize upright)> atLeastFor;
    // When not empty: the picture comes out stretched to exactly this size (in upright
    // orientation), smoothly, without a full-size decode where the format can avoid one (JPEG).
    // Takes the place of atLeast.
    QSize stretchTo;
};

// name is how the picture is called in messages (usually its file name).
PictureLoadResult loadPictureBytes(const QByteArray& bytes, const QString& name,
                                   const PictureLoadOptions& options = {});
PictureLoadResult loadPictureFile(const QString& path, const PictureLoadOptions& options = {});

// The size the picture at path is shown at (upright), from its header where the format allows;
// empty when it cannot be read.
QSize readShownSize(const QString& path);

inline const QString kIncompletePicture = QStringLiteral("图片数据不完整");
