#pragma once

#include <QString>
#include <QStringList>

// Where a quick resize from a file manager writes: a new folder named after the preset, beside
// the pictures chosen (in the folder that holds the first of them; in a chosen folder itself),
// numbered "NAME (2)", "NAME (3)"... when the name is taken. Made here, exclusively, so that two
// runs at once never share it and a run never writes among the originals.
struct QuickFolder {
    QString path;  // the folder made; empty on failure
    QString error; // why none could be made
};
QuickFolder makeQuickFolder(const QStringList& paths, const QString& preset);

// The folder's name for the preset: a "/" (which cannot be in a name) becomes "-".
QString quickFolderName(const QString& preset);
