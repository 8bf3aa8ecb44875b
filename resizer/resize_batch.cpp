/*
 * Wraps one planned picture in a batch item whose work runs the resize job, writes each output as
 * a pending file and returns what should be reported. The job is filled here from the plan; the
 * work copies it so it can point cancelled at the flag the batch passes in. Notes and the names of
 * incomplete or camera-less pictures are not shown directly; a shown callback appends them to the
 * shared remarks. The describe functions turn those lists into message text of at most five
 * entries.
 */
#include "resizer/resize_batch.h"

#include "batch/output_files.h"
#include "resizer/picture_resizer.h"

#include <QFileInfo>

BatchItem makeResizeItem(const PlannedPicture& picture, int strip, const ResizeOptions& options,
                         const std::shared_ptr<ResizeRemarks>& remarks,
                         const PassItemInputs& inputs) {
    BatchItem item;
    item.name = QFileInfo(picture.path).fileName();
    ResizeJob job;
    job.picturePath = picture.path;
    job.strip = strip;
    job.options = options;
    job.targets = picture.targets;
    job.number = inputs.number;
    job.markPicture = inputs.markPicture;
    job.composerStamp = inputs.composerStamp;
    const bool replace = options.existing == ExistingFiles::Replace;
    const QList<std::pair<QString, int>> numbering = picture.numbering;
    // Everything is captured by value except remarks, a shared pointer, so the work stays valid
    // after this function returns.
    item.work = [job, replace, remarks, numbering](const std::atomic_bool& cancelled) {
        ResizeJob mine = job;
        mine.cancelled = &cancelled;
        const ResizeJobResult made = runResizeJob(mine);
        BatchItemResult result;
        result.error = made.error;
        // A job that finished without error still counts as cancelled when the flag was set
        // meanwhile, so its outputs are not written.
        result.cancelled = made.cancelled || (made.error.isEmpty() && cancelled.load());
        if (!result.ok())
            return result;
        for (qsizetype i = 0; i < made.outputs.size(); ++i) {
            const ResizedOutput& output = made.outputs[i];
            QString error;
            PendingFile pending = writePending(output.path, output.bytes, replace, &error);
            // Outputs come in the order of the targets.
            if (i < numbering.size())
                std::tie(pending.numberBase, pending.firstNumber) = numbering[i];
            // When one output cannot be written, those already pending are discarded, so the
            // picture ends with the error and no files.
            if (!pending.ok()) {
                // All of a picture's outputs or none.
                for (const PendingFile& written : result.files)
                    discardPending(written);
                result.files.clear();
                result.error = error;
                return result;
            }
            // The time goes with the file to its final name.
            if (job.options.pass.keepDate)
                setPendingModified(pending, QFileInfo(job.picturePath).lastModified());
            result.files.append(pending);
        }
        // shown is set only when there is something to report; the values are copied so the
        // callback does not depend on made.
        if (!made.notes.isEmpty() || made.incomplete || made.noCameraSettings) {
            const QStringList said = made.notes;
            const QString name = QFileInfo(job.picturePath).fileName();
            const bool incomplete = made.incomplete;
            const bool noCamera = made.noCameraSettings;
            result.shown = [remarks, said, name, incomplete, noCamera] {
                remarks->notes.append(said);
                if (incomplete)
                    remarks->incomplete.append(name);
                if (noCamera)
                    remarks->noCamera.append(name);
            };
        }
        return result;
    };
    return item;
}

QString describeNotes(const QStringList& notes) {
    if (notes.isEmpty())
        return {};
    // The leading blank line separates the notes from the message they are appended to. With seven
    // notes, the first five are listed, followed by "……另有 2 条".
    QString text = QStringLiteral("\n\n") + notes.mid(0, 5).join(QLatin1Char('\n'));
    if (notes.size() > 5)
        text += QStringLiteral("\n……另有 %1 条").arg(notes.size() - 5);
    return text;
}

QString describeIncomplete(const QStringList& names) {
    if (names.isEmpty())
        return {};
    // With seven names, the count 7 is followed by the first five names joined with "、", then "等".
    QString text =
        QStringLiteral("\n\n%1 张图片数据不完整，已按读得出的部分保存（缺的部分是灰色）：")
            .arg(names.size()) +
        names.mid(0, 5).join(QStringLiteral("、"));
    if (names.size() > 5)
        text += QStringLiteral("等");
    return text;
}

QString describeNoCamera(const QStringList& names) {
    if (names.isEmpty())
        return {};
    QString text = QStringLiteral("%1 张照片没有相机参数（EXIF），边框或文字中略去了这些值：")
                       .arg(names.size()) +
                   names.mid(0, 5).join(QStringLiteral("、"));
    if (names.size() > 5)
        text += QStringLiteral("等");
    return text;
}
