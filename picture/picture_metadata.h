#pragma once

#include <QByteArray>
#include <QMap>
#include <QSize>
#include <QString>

// What of a source picture's metadata goes into a picture made from it.
enum class MetadataMode {
    Strip,    // nothing: the output carries no EXIF and no colour profile
    Keep,     // EXIF and the ICC colour profile
    StripGps, // as Keep, without the location (the GPS block)
};

// Copies the EXIF and ICC profile of the picture file at sourcePath into encoded, a picture
// just encoded (JPEG, PNG, WebP or TIFF) at outputSize, by mode. The pixels of encoded are
// upright already, so the orientation is set to 1; the source's thumbnail and the tags that
// describe the source's own pixel layout are dropped, and the EXIF pixel dimensions say
// outputSize. The profile is added only where the encoder wrote none; WebP takes it only from
// the encoder (give the image the source's colour space before encoding, as a decoded picture
// has). Strip leaves encoded as it is. Returns an empty text on success; otherwise the
// reason, with encoded unchanged (still a whole picture, without the metadata). A source
// without metadata is no failure. Safe on any thread.
QString copyPictureMetadata(const QString& sourcePath, QByteArray& encoded, MetadataMode mode,
                            QSize outputSize);

// The metadata of a picture as read back (tests, and the composer's date placeholder).
struct PictureMetadata {
    bool readable = false;       // the file opened and its metadata parsed
    QMap<QString, QString> exif; // "Exif.Image.Orientation" -> "1", ...
    QByteArray icc;              // the ICC colour profile; empty when none
    int orientation() const { return exif.value(QStringLiteral("Exif.Image.Orientation")).toInt(); }
    bool hasGps() const;
};

PictureMetadata readPictureMetadata(const QString& path);
PictureMetadata readPictureMetadata(const QByteArray& bytes);

// The EXIF orientation (1 to 8) of a picture file or of its bytes, in any format that carries
// EXIF (HEIC and AVIF too); 0 when it has none or cannot be read. Reads the metadata only.
int readExifOrientation(const QString& path);
int readExifOrientation(const QByteArray& bytes);
// The same for an EXIF block as HEIF and AVIF hold it (the TIFF structure, after an offset or
// an "Exif" marker).
int exifBlockOrientation(const QByteArray& block);

// bytes with the location taken out: the EXIF GPS block and the XMP GPS values. Unchanged when
// there is none; empty when there is one that cannot be taken out (a format Exiv2 cannot write).
QByteArray withoutLocation(const QByteArray& bytes);
