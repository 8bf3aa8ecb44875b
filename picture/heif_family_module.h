#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// What the HEIC and AVIF module gives back for one file. The module is opened only when such
// a picture is met (picture_formats.cpp), so the libraries behind it load only then.

inline constexpr char kHeifFamilyModule[] = "zorvelta-heif-family.so";
inline constexpr char kHeifFamilyDecodeSymbol[] = "zorveltaDecodeHeifFamily";

struct HeifFamilyPicture {
    QImage image;  // upright as the container says (rotation, mirroring); null on failure
    QString error; // what went wrong, in the user's words; empty on success
    bool containerTurns = false; // the container holds a rotation or a mirroring
    QByteArray exif;             // the file's EXIF block, empty when none
    QSize tooLarge;              // the declared size, set when it is above maxPixels
};

// void zorveltaDecodeHeifFamily(bytes, "heic" or "avif", maxPixels, out)
using DecodeHeifFamily = void (*)(const QByteArray&, const QByteArray&, qint64, HeifFamilyPicture*);
