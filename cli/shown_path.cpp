/*
 * Rewrites a saved file's path to begin with the output folder exactly as the user typed it,
 * whenever the file lies below that folder.
 */
#include "cli/shown_path.h"

#include <QDir>
#include <QFileInfo>

QString pathAsNamed(const QString& written, const QString& folder) {
    if (folder.isEmpty())
        return written;
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString file = QDir::cleanPath(QFileInfo(written).absoluteFilePath());
    const QString prefix = base.endsWith(QLatin1Char('/')) ? base : base + QLatin1Char('/');
    if (!file.startsWith(prefix))
        return written;
    QString head = folder;
    // Trailing slashes are chopped but a lone "/" is kept. For example, "out//" with "a/b.jpg"
    // below it gives "out/a/b.jpg".
    while (head.size() > 1 && head.endsWith(QLatin1Char('/')))
        head.chop(1);
    if (!head.endsWith(QLatin1Char('/')))
        head += QLatin1Char('/');
    return head + file.mid(prefix.size());
}
