#pragma once

#include <QByteArray>
#include <QImage>
#include <QMap>
#include <QString>

// Pictures in the formats Qt cannot write, and pictures carrying metadata, made at test time
// with Debian's encoders (libheif with x265, libavif with aom) and libexiv2.

// An EXIF block (TIFF structure, as HEIF and AVIF hold it) with these values, made by libexiv2.
QByteArray exifBlock(const QMap<QString, QString>& exif);

// HEIC of image (its alpha dropped), with the EXIF block when given. Fails the test when no
// HEVC encoder is there.
QByteArray heicBytes(const QImage& image, const QByteArray& exif = {});
// AVIF of image, with the EXIF block when given; rotationQuarters > 0 stores it turned that
// many quarters clockwise, with the container's rotation saying how to turn it back upright.
QByteArray avifBytes(const QImage& image, int rotationQuarters = 0, const QByteArray& exif = {});

// encoded (JPEG, PNG, WebP, TIFF) with these EXIF values ("Exif.Image.Orientation" -> "6",
// "Exif.GPSInfo.GPSLatitude" -> "35/1 40/1 0/1", ...) and, when given, an ICC profile.
QByteArray withMetadata(const QByteArray& encoded, const QMap<QString, QString>& exif,
                        const QByteArray& icc = {});

// A small valid ICC profile (Display P3 from Qt), for checking that a profile travels.
QByteArray sampleIccProfile();
