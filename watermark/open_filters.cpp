#include "watermark/open_filters.h"

#include <QStringList>

FileFilter readablePicturesFilter() {
    // What the picture loader reads: Qt's own formats, its WebP and TIFF plugins, HEIC and AVIF.
    return {QStringLiteral("所有图片"),
            QStringLiteral("*.bmp;*.jpg;*.jpeg;*.gif;*.png;*.webp;*.tif;*.tiff;*.heic;*.heif;"
                           "*.avif")};
}

QList<FileFilter> withEveryPicture(const QList<FileFilter>& designed) {
    return designed + QList<FileFilter>{readablePicturesFilter(),
                                        {QStringLiteral("所有文件"), QStringLiteral("*")}};
}

QString pipeFilterText(const QList<FileFilter>& entries) {
    QStringList parts;
    for (const FileFilter& entry : entries)
        parts << entry.description << entry.patterns;
    return parts.join(QLatin1Char('|'));
}
