#include "cli/output_folder.h"

#include "app/folder_check.h"
#include "cli/console.h"

#include <QDir>
#include <QFileInfo>

QString prepareOutputFolder(const QString& folder, const QString& what, const Console& console) {
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QFileInfo info(path);
    // A missing parent stays an error: a mistyped path is not built up level by level.
    if (!path.isEmpty() && !info.exists() && !info.isSymLink() && info.dir().exists() &&
        QDir().mkdir(path))
        console.err(QStringLiteral("已新建%1“%2”。\n").arg(what, folder));
    return checkWritableFolder(folder, what);
}
