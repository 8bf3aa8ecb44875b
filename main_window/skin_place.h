#pragma once

#include <QString>
#include <QStringList>

// Where the main window's skin file is read from, and whether the program writes its own copy
// there first.
struct SkinPlace {
    QString folder;
    bool write = false;
};

// A skin the user put in userFolder comes first and is never written over. A program run from
// its build folder writes its skin next to itself, as designed. An installed program (its skin
// found in one of installedFolders, such as ../share/zorvelta) never writes into its
// installation: it reads the installed skin when that is its own, else writes its own into
// userFolder and reads it from there.
SkinPlace placeSkin(const QString& programFolder, const QStringList& installedFolders,
                    const QString& userFolder);

// The same for this process: the program's folder, ../share/zorvelta beside it and the system's
// data folders, and zorvelta/ in the user's data folder.
SkinPlace placeSkin();
