#pragma once

#include "picture/heif_family_module.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <string>

// The picture formats beyond Qt's own readers: HEIC through libheif and AVIF through libavif,
// and the names of the formats whose reader may be missing on a machine (Qt's WebP and TIFF
// plugins), so a picture the program cannot read is named by what it is.

// "jpeg", "png", "gif", "bmp", "webp", "tiff", "heic" or "avif" from the first bytes of a
// file; empty when none of these.
QByteArray sniffPictureFormat(const QByteArray& head);

// How a person calls the format: "HEIC", "WebP"...
QString pictureFormatName(const QByteArray& format);

// Whether this machine can read the format (a Qt plugin, or the HEIC and AVIF module).
bool canReadPictureFormat(const QByteArray& format);

// HEIC and AVIF are read by a module that lies beside the program's parts. A program that lies
// elsewhere (a test program in a build tree) names the module's folder before its first picture.
void setHeifFamilyModuleFolder(const std::string& folder);

// Decodes a HEIC or AVIF file held in bytes through the module. A picture that declares more
// than maxPixels is refused before it is decoded, with tooLarge set to its declared size.
DecodedPicture decodeHeifFamily(const QByteArray& bytes, const QByteArray& format,
                                qint64 maxPixels);
