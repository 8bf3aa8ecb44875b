/*
 * Reads the day a photo was taken from its EXIF tags, trying the original time before the
 * digitized one, else returning an invalid date.
 */
#include "watermark/date_taken.h"

#include "picture/picture_metadata.h"

QDate pictureDateTaken(const QString& path) {
    return pictureDateTaken(readPictureMetadata(path));
}

QDate pictureDateTaken(const PictureMetadata& metadata) {
    for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized"}) {
        // "YYYY:MM:DD HH:MM:SS"
        const QDate day = QDate::fromString(metadata.exif.value(QString::fromLatin1(key)).left(10),
                                            QStringLiteral("yyyy:MM:dd"));
        if (day.isValid())
            return day;
    }
    return {};
}
