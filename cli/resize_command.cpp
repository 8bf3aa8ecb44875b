#include "cli/resize_command.h"

#include "app/folder_check.h"
#include "cli/command_arguments.h"
#include "resizer/picture_collection.h"
#include "resizer/resize_pipeline.h"

#include <QFileInfo>
#include <climits>

QString ResizeCommand::help() {
    return QStringLiteral(
        "批量缩放：把源文件目录中的 JPEG、GIF、BMP 图片拉伸裁切后存为 JPEG（1_1.jpg、2_1.jpg……）\n"
        "用法：zorvelta resize SOURCE_DIR TARGET_DIR [选项]\n"
        "  --width N    宽度（像素），默认 670\n"
        "  --height N   高度（像素），默认 990\n"
        "  --strip N    拉伸后从底部裁去的行数，默认 40\n"
        "  --help       显示本说明\n"
        "处理好的文件名逐行写到标准输出；读不了的图片跳过并在标准错误列出。\n"
        "退出码：0 全部完成，1 有图片失败或被中断，2 用法错误。\n");
}

int ResizeCommand::run(const QStringList& words) {
    const CommandArguments arguments(
        words, {QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("strip")}, {});
    QString usage = arguments.error();
    if (usage.isEmpty() && arguments.positional().size() != 2)
        usage = QStringLiteral("需要源文件目录和处理后目录两个参数");
    const int width = arguments.number(QStringLiteral("width"), 670, INT_MIN, INT_MAX, &usage);
    const int height = arguments.number(QStringLiteral("height"), 990, INT_MIN, INT_MAX, &usage);
    const int strip = arguments.number(QStringLiteral("strip"), 40, INT_MIN, INT_MAX, &usage);
    if (usage.isEmpty())
        usage = checkResizeSizes(width, height, strip);
    const QString source = usage.isEmpty() ? arguments.positional()[0] : QString();
    const QString target = usage.isEmpty() ? arguments.positional()[1] : QString();
    // Folders that cannot serve are named before anything is written.
    if (usage.isEmpty())
        usage = checkReadableFolder(source, QStringLiteral("源文件目录"));
    if (usage.isEmpty())
        usage = checkWritableFolder(target, QStringLiteral("处理后目录"));
    if (!usage.isEmpty()) {
        console_.err(
            QStringLiteral("zorvelta resize：%1（见 zorvelta resize --help）\n").arg(usage));
        return 2;
    }

    QStringList pictures;
    CollectPictures(pictures, source);
    const int count = int(pictures.size());
    if (count == 0) {
        console_.err(QStringLiteral("源文件目录“%1”中没有 JPEG、GIF 或 BMP 图片。\n").arg(source));
        return 0;
    }

    const QString canvasPath = canvasFile(scratch_);
    BatchRunner::Hooks hooks;
    hooks.prepare = [&](int index) {
        BatchItem item;
        const QString picture = pictures[index];
        item.name = QFileInfo(picture).fileName();
        const RenderJob job{width,
                            height,
                            strip,
                            picture,
                            target + QLatin1Char('/') + QString::number(index + 1),
                            canvasPath};
        item.work = [job](const std::atomic_bool& cancelled) {
            RenderJob mine = job;
            mine.cancelled = &cancelled;
            mine.pending = true;
            const RenderResult rendered = renderPicture(mine);
            BatchItemResult result;
            result.error = rendered.error;
            result.cancelled = rendered.cancelled;
            if (!rendered.pending.temporary.isEmpty())
                result.files.append(rendered.pending);
            return result;
        };
        return item;
    };
    hooks.reported = [this](int, const BatchItemResult& result) {
        for (const QString& written : result.written)
            console_.out(written + QLatin1Char('\n'));
    };
    hooks.progress = [this](int reported, int total) {
        console_.progress(quint64(reported), quint64(total), QStringLiteral("张图片"));
    };
    const BatchOutcome outcome = runner_.run(count, hooks);
    console_.endProgress();

    for (const BatchFailure& failure : outcome.failures)
        console_.err(QStringLiteral("跳过 %1：%2\n").arg(failure.name, failure.error));
    if (!outcome.refused.isEmpty())
        console_.err(QStringLiteral("批处理已停止：%1\n").arg(outcome.refused));
    const QString summary = outcome.stopped ? QStringLiteral("批处理已停止：%1 张图片已保存到 %2\n")
                                            : QStringLiteral("处理完成：%1 张图片已保存到 %2\n");
    console_.err(summary.arg(outcome.done).arg(target));
    return outcome.failures.isEmpty() && outcome.refused.isEmpty() && !outcome.stopped ? 0 : 1;
}
