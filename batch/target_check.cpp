/*
 * Checks, before a batch writes anything, that its target folder cannot overwrite one of its
 * inputs, returning a message for the user or empty text. Folders are compared after realFolder
 * resolves links, so two spellings of the same folder count as equal; a folder not yet made falls
 * back to its cleaned absolute path.
 */
#include "batch/target_check.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The folder as the file system knows it (links followed), or its clean absolute path when it
// does not exist yet.
QString realFolder(const QString& folder) {
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

QString folderOf(const QString& file) {
    return realFolder(QFileInfo(file).absolutePath());
}

bool inside(const QString& folder, const QString& parent) {
    // The added slash keeps "/a/bc" from counting as inside "/a/b"; a parent that already ends in
    // one, such as "/", is used as it is.
    return folder.startsWith(parent.endsWith(QLatin1Char('/')) ? parent : parent + QLatin1Char('/'));
}

} // namespace

QString checkResizeTarget(const QString& source, const QString& target, bool subfolders,
                          bool numberedNames, const QStringList& pictures) {
    const QString from = realFolder(source);
    const QString to = realFolder(target);
    // With numbered names the source folder itself is allowed: only a picture named like "3_1.jpg"
    // in the target, or below it when subfolders are taken, can be written over.
    if (numberedNames) {
        static const QRegularExpression numbered(QStringLiteral("^[0-9]+_1\\.[^.]+$"));
        for (const QString& picture : pictures)
            if (numbered.match(QFileInfo(picture).fileName()).hasMatch() &&
                (folderOf(picture) == to || (subfolders && inside(folderOf(picture), to))))
                return QStringLiteral("处理后目录“%1”中的图片“%2”也在要处理的图片之中，"
                                      "会被编号的输出文件覆盖。请另选一个处理后目录。")
                    .arg(target, picture);
        return {};
    }
    if (to == from)
        return QStringLiteral("处理后目录“%1”就是源文件目录“%2”：输出文件与原图同名，"
                              "会覆盖原图。请另选一个处理后目录。")
            .arg(target, source);
    if (subfolders && inside(to, from))
        return QStringLiteral("处理后目录“%1”在源文件目录“%2”之内，而源文件目录的子目录也要处理："
                              "输出文件可能覆盖原图。请另选一个处理后目录。")
            .arg(target, source);
    return {};
}

QString checkStampTarget(const QStringList& pictures, const QString& target) {
    const QString to = realFolder(target);
    for (const QString& picture : pictures)
        if (folderOf(picture) == to)
            return QStringLiteral("输出目录“%1”就是图片“%2”所在的目录：加了水印的图片与原图同名。"
                                  "请另选一个输出目录。")
                .arg(target, picture);
    return {};
}
