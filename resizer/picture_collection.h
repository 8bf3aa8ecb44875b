#pragma once

#include <QString>
#include <QStringList>

// Replaces pictureFiles with the pictures of folder: every JPEG ("*.jpg" and "*.jpeg"), then
// every GIF, then every BMP, each group in file search order, letter case of the names
// ignored. Each element is the folder text unchanged, "/", and the file name (a folder text
// ending in "/" gives "//" at the join). A folder that does not exist, cannot be read or holds
// no picture gives an empty list.
void CollectPictures(QStringList& pictureFiles, const QString& folder);
