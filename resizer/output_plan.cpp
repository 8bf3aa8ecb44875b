#include "resizer/output_plan.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

QString withCopyNumber(const QString& path, int number) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    const QString mark = QStringLiteral(" (%1)").arg(number);
    if (dot <= slash + 1) // no extension, or a name that starts with its only dot
        return path + mark;
    return path.left(dot) + mark + path.mid(dot);
}

OutputPlan planOutputs(const QList<CollectedPicture>& pictures, const QString& target,
                       const QList<QSize>& sizes, const ResizeOptions& options) {
    OutputPlan plan;
    QSet<QString> taken;
    QSet<QString> folders;
    const bool folderPerSize = sizes.size() > 1;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const CollectedPicture& picture = pictures[i];
        PlannedPicture planned{picture.path, {}};
        const QByteArray writerFormat = outputFormatFor(options.format, picture.path);
        const QString extension = extensionFor(writerFormat);
        const QString name =
            options.names == OutputNames::Number
                ? QStringLiteral("%1_1.%2").arg(i + 1).arg(extension)
                : QFileInfo(picture.path).completeBaseName() + QLatin1Char('.') + extension;
        for (QSize size : sizes) {
            QString folder = target;
            if (folderPerSize)
                folder += QLatin1Char('/') + sizeWord(size);
            if (!picture.folder.isEmpty())
                folder += QLatin1Char('/') + picture.folder;
            if (!folders.contains(folder)) {
                if (!QDir().mkpath(folder)) {
                    plan.error = QStringLiteral("无法创建文件夹“%1”。").arg(folder);
                    return plan;
                }
                folders.insert(folder);
            }
            QString path = folder + QLatin1Char('/') + name;
            for (int copy = 2; taken.contains(path); ++copy)
                path = withCopyNumber(folder + QLatin1Char('/') + name, copy);
            taken.insert(path);
            planned.targets.append({size, path, writerFormat});
        }
        plan.pictures.append(planned);
    }
    return plan;
}
