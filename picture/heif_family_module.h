#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The HEIC and AVIF module, opened only when such a picture is met (picture_formats.cpp), so
// the libraries behind it load only then; and what it gives back for one file.

inline constexpr char kHeifFamilyModule[] = "zorvelta-heif-family.so";
inline constexpr char kHeifFamilyDecodeSymbol[] = "zorveltaDecodeHeifFamily";

struct DecodedPicture {
    QImage image;  // upright (the container's rotation and mirroring applied); null on failure
    QString error; // what went wrong, in the user's words; empty on success
    // The container says how to turn the picture (irot, imir); its EXIF orientation, which
    // says the same for readers that look only there, must then not be applied again.
    bool containerTurns = false;
    QByteArray exif; // the file's EXIF block, empty when none
    QSize tooLarge;  // the declared size, set (and nothing decoded) when above maxPixels
};

// void zorveltaDecodeHeifFamily(bytes, "heic" or "avif", maxPixels, out)
using DecodeHeifFamily = void (*)(const QByteArray&, const QByteArray&, qint64, DecodedPicture*);
