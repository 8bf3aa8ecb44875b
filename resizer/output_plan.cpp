/*
 * Fixes the path of every output of a batch before any picture is written. For each picture and
 * each size it picks a name (a batch number, the source's base name, or the filled rename
 * template) and puts it under target, then a size folder when there are several sizes, then the
 * picture's own subfolder. Each folder is created the first time it is needed. A path already
 * given to an earlier output gets a copy number. On the first folder that cannot be made, the plan
 * built so far is returned with an error.
 */
#include "resizer/output_plan.h"

#include "picture/picture_loader.h"
#include "picture/picture_metadata.h"
#include "batch/output_files.h"
#include "resizer/pass_geometry.h"
#include "resizer/pass_steps.h"
#include "resizer/rename_template.h"
#include "watermark/camera_settings.h"
#include "watermark/date_taken.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

// The output's name without extension from the rename template, for the index-th picture.
QString renamed(const QString& path, qsizetype index, QSize box, int strip,
                const ResizeOptions& options) {
    const PassOptions& pass = options.pass;
    RenameValues values;
    const QFileInfo file(path);
    values.original = file.completeBaseName();
    // The number grows by step per picture from start: with start 1 and step 2, the picture at
    // index 3 gets 7.
    values.number = pass.start + int(index) * pass.step;
    values.today = QDate::currentDate();
    // Metadata is read only when the template needs it. A missing date taken falls back to the
    // file's last modified date.
    if (renameNeedsMetadata(pass.rename)) {
        const PictureMetadata metadata = readPictureMetadata(path);
        values.taken = pictureDateTaken(metadata);
        if (!values.taken.isValid())
            values.taken = file.lastModified().date();
        values.camera = cameraSettingsFrom(metadata).camera;
    }
    // The size comes from the same geometry the pass uses. An unreadable source (empty size)
    // leaves values.size as default-constructed.
    if (renameNeedsSize(pass.rename)) {
        const QSize source = readShownSize(path);
        if (!source.isEmpty()) {
            QSize sizedFor;
            const ResizeGeometry geometry = passGeometry(source, box, strip, options, &sizedFor);
            values.size = passedSize(geometry.kept.size(), pass, sizedFor);
        }
    }
    return expandRenameTemplate(pass.rename, values);
}

} // namespace

OutputPlan planOutputs(const QList<CollectedPicture>& pictures, const QString& target,
                       const QList<QSize>& sizes, const ResizeOptions& options, int strip) {
    OutputPlan plan;
    QSet<QString> taken;
    QSet<QString> folders;
    // With a single size, outputs go straight under target with no size folder.
    const bool folderPerSize = sizes.size() > 1;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const CollectedPicture& picture = pictures[i];
        PlannedPicture planned{picture.path, {}, {}};
        const QByteArray writerFormat = outputFormatFor(options.format, picture.path);
        const QString extension = extensionFor(writerFormat);
        // This name is fixed before the size loop, so every size of the picture starts from it.
        // Number names use i + 1, so the third picture gives "3_1.ext".
        QString name =
            options.names == OutputNames::Number
                ? QStringLiteral("%1_1.%2").arg(i + 1).arg(extension)
                : QFileInfo(picture.path).completeBaseName() + QLatin1Char('.') + extension;
        for (QSize size : sizes) {
            // A template is filled again for each size because its size fields can differ per box.
            // Metadata and size are therefore read once per size.
            if (!options.pass.rename.isEmpty())
                name =
                    renamed(picture.path, i, size, strip, options) + QLatin1Char('.') + extension;
            QString folder = target;
            if (folderPerSize)
                folder += QLatin1Char('/') + sizeWord(size);
            if (!picture.folder.isEmpty())
                folder += QLatin1Char('/') + picture.folder;
            // Known folders skip repeated mkpath calls. On failure the current picture is not
            // appended, so the plan holds only the pictures before it.
            if (!folders.contains(folder)) {
                if (!QDir().mkpath(folder)) {
                    plan.error = QStringLiteral("无法创建文件夹“%1”。").arg(folder);
                    return plan;
                }
                folders.insert(folder);
            }
            const QString base = folder + QLatin1Char('/') + name;
            QString path = base;
            int copy = 1;
            // taken spans all pictures and sizes. The first clash makes copy 2, and a base already
            // used twice ends at copy 3.
            while (taken.contains(path))
                path = numberedName(base, ++copy);
            taken.insert(path);
            planned.targets.append({size, path, writerFormat});
            // The base is recorded only when a copy number was applied, matching the pair the
            // header describes.
            planned.numbering.append({copy > 1 ? base : QString(), copy});
        }
        plan.pictures.append(planned);
    }
    return plan;
}
