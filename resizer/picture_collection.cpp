/*
 * Gathers picture paths from one folder or a folder tree, group by group. Each group's patterns
 * are searched, their names merged and sorted with fileNameLess, then joined to the folder. The
 * tree walk lists a folder's own pictures before descending into its sorted subfolders, records
 * each picture's folder relative to the source, and skips the target folder and any folder already
 * visited.
 */
#include "resizer/picture_collection.h"

#include "platform/file_search.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace {

using Groups = QList<QStringList>;

// ".jpeg" is as much a JPEG as ".jpg"; its names join the JPEG group in search order.
const Groups& designedGroups() {
    // Built once, on the first call; every caller gets a reference to the same list.
    static const Groups groups{
        {QStringLiteral("/*.jpg"), QStringLiteral("/*.jpeg")},
        {QStringLiteral("/*.gif")},
        {QStringLiteral("/*.bmp")},
    };
    return groups;
}

const Groups& allGroups() {
    // The designed groups come first, so a ".png" follows every ".jpg", ".gif" and ".bmp" of its
    // folder.
    static const Groups groups =
        designedGroups() + Groups{
                               {QStringLiteral("/*.png")},
                               {QStringLiteral("/*.webp")},
                               {QStringLiteral("/*.tif"), QStringLiteral("/*.tiff")},
                               {QStringLiteral("/*.heic"), QStringLiteral("/*.heif")},
                               {QStringLiteral("/*.avif")},
                           };
    return groups;
}

QStringList collectFolder(const QString& folder, const Groups& groups) {
    QStringList pictures;
    FileSearch search;
    for (const QStringList& patterns : groups) {
        QStringList names;
        for (const QString& pattern : patterns) {
            // An empty name from start or next ends the pattern's search.
            for (QString name = search.start(folder + pattern); !name.isEmpty();
                 name = search.next())
                names.append(name);
        }
        // Sorting after both patterns are gathered lets "a.jpeg" come before "b.jpg".
        std::sort(names.begin(), names.end(), fileNameLess);
        for (const QString& name : names)
            pictures.append(folder + QLatin1Char('/') + name);
    }
    // One close after every group, since the same search object served them all.
    search.close();
    return pictures;
}

struct TreeWalk {
    const Groups& groups;
    QString target; // canonical; empty when it does not exist yet
    QSet<QString> visited;
    QList<CollectedPicture> pictures;

    void visit(const QString& folder, const QString& relative) {
        // The canonical path resolves symbolic links and is empty for a missing folder, so a link
        // loop ends at its second visit.
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || visited.contains(canonical))
            return;
        visited.insert(canonical);
        for (const QString& path : collectFolder(folder, groups))
            pictures.append({path, relative});
        QStringList subfolders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(subfolders.begin(), subfolders.end(), fileNameLess);
        for (const QString& name : subfolders) {
            const QString path = folder + QLatin1Char('/') + name;
            // Compared canonically, a link that leads into the target is left out as well.
            const QString real = QFileInfo(path).canonicalFilePath();
            // The outputs of this very run must not become its inputs.
            if (!target.isEmpty() && real == target)
                continue;
            visit(path, relative.isEmpty() ? name : relative + QLatin1Char('/') + name);
        }
    }
};

} // namespace

void CollectPictures(QStringList& pictureFiles, const QString& folder) {
    // Release the old list first, so a second collection never appends to the first.
    pictureFiles = QStringList();
    pictureFiles = collectFolder(folder, designedGroups());
}

QList<CollectedPicture> collectPictureTree(const QString& source, const QString& target,
                                           bool allFormats, bool recursive) {
    const Groups& groups = allFormats ? allGroups() : designedGroups();
    if (!recursive) {
        QList<CollectedPicture> pictures;
        for (const QString& path : collectFolder(source, groups))
            pictures.append({path, QString()});
        return pictures;
    }
    // With no target folder yet, the canonical target is empty and no subfolder is left out.
    TreeWalk walk{groups, QFileInfo(target).canonicalFilePath(), {}, {}};
    walk.visit(source, QString());
    return walk.pictures;
}
