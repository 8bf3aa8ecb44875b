#pragma once

#include <QDate>
#include <QString>

struct PictureMetadata;

// The day the photo at path was taken, from its EXIF data (DateTimeOriginal, else
// DateTimeDigitized); invalid when the file has no such date or cannot be read.
QDate pictureDateTaken(const QString& path);
// The same from metadata already read.
QDate pictureDateTaken(const PictureMetadata& metadata);
