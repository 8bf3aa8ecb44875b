/*
 * Decides which folder the skin file is read from and whether the program first writes its
 * built-in skin there. It checks the user folder first, then the program folder, then the
 * installed folders in order. The no-argument form builds those folders from the run directory and
 * Qt's standard data locations.
 */
#include "main_window/skin_place.h"

#include "app/runtime.h"
#include "platform/skin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString skinIn(const QString& folder) {
    return folder + QLatin1Char('/') + QLatin1String(kSkinFileName);
}

QString sameFolder(const QString& folder) {
    // Made absolute and cleaned, so "/opt/x/bin/../share" and "/opt/x/share" compare equal.
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

} // namespace

SkinPlace placeSkin(const QString& programFolder, const QStringList& installedFolders,
                    const QString& userFolder) {
    if (!userFolder.isEmpty() && QFileInfo(skinIn(userFolder)).isFile())
        return {userFolder, false};
    if (QFileInfo(skinIn(programFolder)).isFile())
        return {programFolder, true};
    for (const QString& folder : installedFolders) {
        // The user folder is skipped here even when it also appears among the installed ones, and
        // so is any folder without the file.
        if (sameFolder(folder) == sameFolder(userFolder) || !QFileInfo(skinIn(folder)).isFile())
            continue;
        // Compared byte for byte with the built-in skin; any difference means the installed file
        // is not the program's own.
        if (ReadFile(skinIn(folder)) == Skin::builtIn())
            return {folder, false};
        // Only the first installed folder that holds a skin is considered; with no user folder the
        // result is an empty folder that is not written.
        return {userFolder, !userFolder.isEmpty()};
    }
    // With no skin found anywhere, the program writes its own next to itself.
    return {programFolder, true};
}

SkinPlace placeSkin() {
    const QString programFolder = GetRunDirectory();
    QStringList installed{programFolder + QStringLiteral("/../share/zorvelta")};
    for (const QString& data :
         QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        installed << data + QStringLiteral("/zorvelta");
    // writableLocation may be empty, and then no user folder is used.
    const QString user = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return placeSkin(programFolder, installed,
                     user.isEmpty() ? QString() : user + QStringLiteral("/zorvelta"));
}
