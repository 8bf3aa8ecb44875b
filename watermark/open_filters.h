#pragma once

#include "app/desktop.h"

#include <QList>
#include <QString>

// The composer's open dialogs list, after their designed entries (the first of which stays
// selected), one entry of every picture format the program reads and one of every file, so
// WebP, TIFF, HEIC and AVIF pictures can be picked too.

// The entry of every format the program reads: "所有图片", "*.bmp;*.jpg;...".
FileFilter readablePicturesFilter();

// The designed entries with the two above appended.
QList<FileFilter> withEveryPicture(const QList<FileFilter>& designed);

// The same as a "description|patterns|..." text, as the common dialog takes it.
QString pipeFilterText(const QList<FileFilter>& entries);
