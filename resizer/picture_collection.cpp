#include "resizer/picture_collection.h"

#include "platform/file_search.h"

#include <algorithm>

void CollectPictures(QStringList& pictureFiles, const QString& folder) {
    // Release the old list first, so a second collection never appends to the first.
    pictureFiles = QStringList();

    // ".jpeg" is as much a JPEG as ".jpg"; its names join the JPEG group in search order.
    static const QStringList kGroups[] = {
        {QStringLiteral("/*.jpg"), QStringLiteral("/*.jpeg")},
        {QStringLiteral("/*.gif")},
        {QStringLiteral("/*.bmp")},
    };
    FileSearch search;
    for (const QStringList& patterns : kGroups) {
        QStringList names;
        for (const QString& pattern : patterns) {
            for (QString name = search.start(folder + pattern); !name.isEmpty();
                 name = search.next())
                names.append(name);
        }
        std::sort(names.begin(), names.end(), fileNameLess);
        for (const QString& name : names)
            pictureFiles.append(folder + QLatin1Char('/') + name);
    }
    search.close();
}
