#include "watermark/date_taken.h"

#include <QFile>

#include <exiv2/exiv2.hpp>

QDate pictureDateTaken(const QString& path) {
    try {
        const auto image = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
        if (image.get() == nullptr)
            return {};
        image->readMetadata();
        const Exiv2::ExifData& exif = image->exifData();
        for (const char* key : {"Exif.Photo.DateTimeOriginal", "Exif.Photo.DateTimeDigitized"}) {
            const auto found = exif.findKey(Exiv2::ExifKey(key));
            if (found == exif.end())
                continue;
            // "YYYY:MM:DD HH:MM:SS"
            const QDate day = QDate::fromString(QString::fromStdString(found->toString()).left(10),
                                                QStringLiteral("yyyy:MM:dd"));
            if (day.isValid())
                return day;
        }
    } catch (const std::exception&) {
        // Not a picture exiv2 knows, or damaged metadata: no date taken.
    }
    return {};
}
