#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The one way the program reads a picture (composer, resizer, preview), with one policy:
// EXIF orientation applied; pictures up to kMaxPictureMegapixels accepted; a picture that
// declares more refused from its header, before any pixel is decoded; a read that fails
// counted as a failure even when the decoder left a partly filled image behind.
inline constexpr int kMaxPictureMegapixels = 100;

struct PictureLoadResult {
    QImage image;  // null on failure
    QString error; // a message for the user, naming the file; empty on success
    bool ok() const { return !image.isNull(); }
};

struct PictureLoadOptions {
    // When valid: decode no smaller than this (in upright orientation) but shrunk toward it
    // where the format can decode at a reduced size (JPEG), which saves time and memory.
    QSize atLeast;
    // When not empty: the picture comes out stretched to exactly this size (in upright
    // orientation), smoothly, without a full-size decode where the format can avoid one (JPEG).
    // Takes the place of atLeast.
    QSize stretchTo;
};

// name is how the picture is called in messages (usually its file name).
PictureLoadResult loadPictureBytes(const QByteArray& bytes, const QString& name,
                                   const PictureLoadOptions& options = {});
PictureLoadResult loadPictureFile(const QString& path, const PictureLoadOptions& options = {});
