#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Where and how a composition is saved: the format the user chose, under a name that ends
// in that format's extension exactly once.
enum class PictureFormat { Bmp, Jpeg, Png, WebP };

struct ExportTarget {
    QString path;
    PictureFormat format = PictureFormat::Bmp;
};

// The save dialog's filter entries, in order: 0 "BMP文件", 1 "JPG文件".
inline constexpr int kJpegFilterEntry = 1;

// JPEG when the JPG entry was chosen or the name ends in ".jpg"/".jpeg" (any case), BMP
// otherwise; ".jpg" or ".bmp" is appended only when the name does not already end in it.
ExportTarget chooseExportTarget(const QString& chosenName, int filterIndex);

// JPEG quality used for saved compositions.
inline constexpr int kJpegQuality = 90;

// The picture as the bytes of a file of that format, JPEG and WebP at that quality (1 to
// 100); empty if it cannot be encoded.
QByteArray encodePicture(const QImage& picture, PictureFormat format, int quality = kJpegQuality);

// Beside the designed BMP/JPG dialog, 保存图片 can offer every format it writes.

// The format of the picture file at path, from its content: BMP, JPEG, PNG or WebP as they are,
// anything else (GIF, TIFF...) PNG, which keeps every picture whole.
PictureFormat pictureFormatOf(const QString& path);

// The formats in the order a save dialog lists them: first, then the others in the order BMP,
// JPEG, PNG, WebP.
QList<PictureFormat> formatsWithFirst(PictureFormat first);

// The save dialog's filter ("JPEG文件|*.jpg;*.jpeg|...") for formats in that order.
QString formatFilter(const QList<PictureFormat>& formats);

// The file's name in that format: the chosen name when it already ends in one of the format's
// extensions (any case), else the name with the format's extension appended.
ExportTarget exportTargetFor(const QString& chosenName, PictureFormat format);
