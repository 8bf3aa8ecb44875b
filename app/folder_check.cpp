/*
 * Checks a folder the user named: that it is given and exists, then that it can be read, or that
 * it can be written by actually creating and writing a small file in it. Each check returns a
 * message for the user, or empty text when the folder is fine.
 */
#include "app/folder_check.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

QString checkFolderExists(const QString& folder, const QString& what) {
    if (folder.isEmpty())
        return QStringLiteral("请先选择%1。").arg(what);
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("%1“%2”不存在。").arg(what, folder);
    if (!info.isDir())
        return QStringLiteral("%1“%2”不是文件夹。").arg(what, folder);
    return {};
}

} // namespace

QString checkReadableFolder(const QString& folder, const QString& what) {
    if (QString problem = checkFolderExists(folder, what); !problem.isEmpty())
        return problem;
    const QDir dir(folder);
    if (!dir.isReadable())
        return QStringLiteral("%1“%2”无法读取。").arg(what, folder);
    return {};
}

QString checkWritableFolder(const QString& folder, const QString& what) {
    if (QString problem = checkFolderExists(folder, what); !problem.isEmpty())
        return problem;
    // QTemporaryFile replaces the X's with a unique suffix and removes the probe when it goes out
    // of scope, on either return.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".zorvelta-probe-XXXXXX")));
    if (!probe.open() || probe.write("x", 1) != 1 || !probe.flush())
        return QStringLiteral("%1“%2”无法写入（%3）。").arg(what, folder, probe.errorString());
    return {};
}
