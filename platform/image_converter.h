#pragma once

#include <QString>

struct ConversionResult {
    QString error; // a message for the user, naming the file; empty on success
    bool ok() const { return error.isEmpty(); }
};

// The picture converter: reads the picture file at sourcePath (whatever its name says, the
// format is told from the content; EXIF orientation applied) and writes it as a JPEG file of
// the given quality (0 to 100) at targetPath. Transparent parts are laid onto white, as JPEG
// has no transparency. The target is written whole or not at all: a failed write leaves
// whatever was there before.
ConversionResult ConvertToJpeg(const QString& sourcePath, const QString& targetPath, int quality);
