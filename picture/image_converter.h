#pragma once

#include "app/runtime.h"

#include <QImage>
#include <QString>

// The picture's transparent parts laid on white, as formats without transparency (JPEG, BMP)
// show it; a picture without an alpha channel as it is. Null when memory runs out.
QImage layOnWhite(const QImage& picture);

struct ConversionResult {
    QString error; // a message for the user, naming the file; empty on success
    bool ok() const { return error.isEmpty(); }
};

// The picture converter: writes picture as a JPEG file of the given quality (0 to 100) at
// targetPath. Transparent parts are laid onto white, as JPEG has no transparency. The target
// is written whole or not at all: a failed write (a full disk, a read-only folder) leaves
// whatever was there before. Plain picture work: it may run away from the GUI thread.
ConversionResult ConvertToJpeg(const QImage& picture, const QString& targetPath, int quality);

// The JPEG file ConvertToJpeg would write, in memory; empty with error set (naming targetPath)
// when it cannot be made.
QByteArray encodeJpeg(const QImage& picture, int quality, const QString& targetPath,
                      QString* error);

// The same for the picture file at sourcePath, read through the program's picture loader
// (format told from the content, EXIF orientation applied, its size limit and its messages).
ConversionResult ConvertToJpeg(const QString& sourcePath, const QString& targetPath, int quality);
