#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Replaces pictureFiles with the pictures of folder: every JPEG ("*.jpg" and "*.jpeg"), then
// every GIF, then every BMP, each group in file search order, letter case of the names
// ignored. Each element is the folder text unchanged, "/", and the file name (a folder text
// ending in "/" gives "//" at the join). A folder that does not exist, cannot be read or holds
// no picture gives an empty list.
void CollectPictures(QStringList& pictureFiles, const QString& folder);

// A picture found for a batch, with the folder it lies in relative to the source folder ("" at
// its top, "a/b" further down), where its outputs go under the target.
struct CollectedPicture {
    QString path;
    QString folder;
};

// The pictures of source as CollectPictures orders them, and with allFormats the PNG, WebP,
// TIFF, HEIC and AVIF files after them, in that order. With recursive, each subfolder's
// pictures follow those of its parent, subfolders in file search order, depth first; the target
// folder (when it lies inside source) and everything under it is left out, and a folder reached
// again through a symbolic link is visited once.
QList<CollectedPicture> collectPictureTree(const QString& source, const QString& target,
                                           bool allFormats, bool recursive);
