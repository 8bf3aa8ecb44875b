#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// Where and how a composition is saved: the format the user chose, under a name that ends
// in that format's extension exactly once.
enum class PictureFormat { Bmp, Jpeg };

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

// The picture as the bytes of a file of that format; empty if it cannot be encoded.
QByteArray encodePicture(const QImage& picture, PictureFormat format);
