#include "cli/quick_folder.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {

// Far more than anyone keeps; past it the folder is full of our own runs.
constexpr int kMostNumbers = 999;

} // namespace

QString quickFolderName(const QString& preset) {
    QString name = preset.trimmed();
    name.replace(QLatin1Char('/'), QLatin1Char('-'));
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        name = QStringLiteral("缩放");
    return name;
}

QuickFolder makeQuickFolder(const QStringList& paths, const QString& preset) {
    if (paths.isEmpty())
        return {{}, QStringLiteral("没有给出图片或文件夹。")};
    const QFileInfo first(paths.first());
    const QString parent = first.isDir() ? first.absoluteFilePath() : first.absolutePath();
    const QString name = quickFolderName(preset);
    for (int number = 1; number <= kMostNumbers; ++number) {
        const QString candidate =
            parent + QLatin1Char('/') +
            (number == 1 ? name : QStringLiteral("%1 (%2)").arg(name).arg(number));
        // mkdir fails on any existing name, file or folder: the claim and the check are one.
        if (::mkdir(QFile::encodeName(candidate).constData(), 0777) == 0)
            return {candidate, {}};
        if (errno != EEXIST)
            return {{},
                    QStringLiteral("无法在“%1”中新建文件夹：%2")
                        .arg(parent, QString::fromLocal8Bit(std::strerror(errno)))};
    }
    return {{}, QStringLiteral("“%1”中已有太多名为“%2”的文件夹。").arg(parent, name)};
}
