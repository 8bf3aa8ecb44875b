#include "cli/resize_command.h"

#include "app/folder_check.h"
#include "batch/target_check.h"
#include "cli/command_arguments.h"
#include "resizer/output_plan.h"
#include "resizer/picture_collection.h"
#include "resizer/resize_batch.h"
#include "resizer/resize_options.h"
#include "resizer/resize_pipeline.h"

#include <QFileInfo>
#include <climits>

namespace {

// What a resize command line asks for.
struct ResizeRequest {
    int width = 670;
    int height = 990;
    int strip = 40;
    QList<QSize> sizes; // every W x H to make; one when no --size was given
    ResizeOptions options;
    QString source;
    QString target;
};

template <class Enum>
void parseChoice(const CommandArguments& arguments, const char* name,
                 bool (*parse)(const QString&, Enum*), Enum* value, const char* allowed,
                 QString* usage) {
    const QString option = QString::fromLatin1(name);
    if (!arguments.has(option) || parse(arguments.value(option), value) || !usage->isEmpty())
        return;
    *usage = QStringLiteral("--%1 须为 %2，而不是“%3”")
                 .arg(option, QString::fromUtf8(allowed), arguments.value(option));
}

QString parseRequest(const QStringList& words, ResizeRequest* request) {
    const CommandArguments arguments(
        words,
        {QStringLiteral("width"), QStringLiteral("height"), QStringLiteral("strip"),
         QStringLiteral("mode"), QStringLiteral("format"), QStringLiteral("quality"),
         QStringLiteral("max-kb"), QStringLiteral("names"), QStringLiteral("existing"),
         QStringLiteral("metadata"), QStringLiteral("size")},
        {QStringLiteral("no-enlarge"), QStringLiteral("all-formats"), QStringLiteral("recursive")});
    QString usage = arguments.error();
    if (usage.isEmpty() && arguments.positional().size() != 2)
        usage = QStringLiteral("需要源文件目录和处理后目录两个参数");
    request->width =
        arguments.integer(QStringLiteral("width"), 670, QStringLiteral("宽度须为正整数"), &usage);
    request->height =
        arguments.integer(QStringLiteral("height"), 990, QStringLiteral("高度须为正整数"), &usage);
    request->strip = arguments.integer(QStringLiteral("strip"), 40,
                                       QStringLiteral("删除底部高度须为 0 或正整数"), &usage);
    ResizeOptions& options = request->options;
    parseChoice(arguments, "mode", parseMode, &options.mode, "stretch、fit 或 fill", &usage);
    parseChoice(arguments, "format", parseFormat, &options.format, "jpeg、png、webp 或 same",
                &usage);
    parseChoice(arguments, "names", parseNames, &options.names, "number 或 keep", &usage);
    parseChoice(arguments, "existing", parseExisting, &options.existing, "replace 或 keep", &usage);
    parseChoice(arguments, "metadata", parseMetadata, &options.metadata, "strip、keep 或 strip-gps",
                &usage);
    options.quality = arguments.number(QStringLiteral("quality"), options.quality, 1, 100, &usage);
    options.maxKb = arguments.number(QStringLiteral("max-kb"), 0, 1, 1024 * 1024, &usage);
    options.enlarge = !arguments.has(QStringLiteral("no-enlarge"));
    options.allFormats = arguments.has(QStringLiteral("all-formats"));
    options.recursive = arguments.has(QStringLiteral("recursive"));

    // --size adds sizes; --width and --height still give one, and are the only one without --size.
    const QStringList sizeWords = arguments.values(QStringLiteral("size"));
    if (sizeWords.isEmpty() || arguments.has(QStringLiteral("width")) ||
        arguments.has(QStringLiteral("height")))
        request->sizes.append(QSize(request->width, request->height));
    for (const QString& word : sizeWords) {
        QSize size;
        if (!parseSize(word, &size)) {
            if (usage.isEmpty())
                usage = QStringLiteral("--size 须写成 宽x高（如 800x600），而不是“%1”").arg(word);
            continue;
        }
        if (!request->sizes.contains(size))
            request->sizes.append(size);
    }
    for (QSize size : request->sizes)
        if (usage.isEmpty())
            usage = checkResizeSizes(size.width(), size.height(), request->strip);
    if (usage.isEmpty()) {
        request->source = arguments.positional()[0];
        request->target = arguments.positional()[1];
        // Folders that cannot serve are named before anything is written.
        usage = checkReadableFolder(request->source, QStringLiteral("源文件目录"));
        if (usage.isEmpty())
            usage = checkWritableFolder(request->target, QStringLiteral("处理后目录"));
    }
    return usage;
}

} // namespace

QString ResizeCommand::help() {
    return QStringLiteral(
        "批量缩放：把源文件目录中的 JPEG、GIF、BMP 图片拉伸裁切后存为 JPEG（1_1.jpg、2_1.jpg……）\n"
        "用法：zorvelta resize SOURCE_DIR TARGET_DIR [选项]\n"
        "  --width N    宽度（像素），默认 670\n"
        "  --height N   高度（像素），默认 990\n"
        "  --strip N    拉伸后从底部裁去的行数，默认 40\n"
        "  --mode stretch|fit|fill   缩放方式：拉伸（默认）、等比适应、填满裁剪（居中裁去多余）\n"
        "  --no-enlarge              等比适应和填满裁剪不放大比目标小的图片\n"
        "  --format jpeg|png|webp|same  输出格式，默认 jpeg；same 与原图相同（GIF 存为 PNG，\n"
        "                            HEIC、AVIF 存为 JPEG）\n"
        "  --quality N               JPEG、WebP 的质量 1–100，默认 75\n"
        "  --max-kb N                每个 JPEG、WebP 文件不超过 N KB（取放得下的最高质量）\n"
        "  --names number|keep       文件名：编号（默认）或原文件名\n"
        "  --existing replace|keep   已有同名文件：替换（默认）或保留并另存为“名称 (2)”\n"
        "  --all-formats             也处理 PNG、WebP、TIFF、HEIC、AVIF\n"
        "  --recursive               包括子文件夹，在处理后目录中照原样建立\n"
        "  --metadata strip|keep|strip-gps  元数据：全部去除（默认）、保留 EXIF 和颜色配置、\n"
        "                            去除位置信息\n"
        "  --size WxH   再加一个尺寸，可重复；有多个尺寸时每个尺寸存入自己的“WxH”文件夹\n"
        "  --help       显示本说明\n"
        "处理好的文件名逐行写到标准输出；读不了的图片跳过并在标准错误列出。\n"
        "退出码：0 全部完成（或源文件目录中没有图片），1 有图片失败、一张也读不了或被中断，"
        "2 用法错误。\n");
}

int ResizeCommand::run(const QStringList& words) {
    ResizeRequest request;
    if (const QString usage = parseRequest(words, &request); !usage.isEmpty()) {
        console_.err(
            QStringLiteral("zorvelta resize：%1（见 zorvelta resize --help）\n").arg(usage));
        return 2;
    }
    const QString& source = request.source;
    const QString& target = request.target;
    const ResizeOptions& options = request.options;

    const QList<CollectedPicture> pictures =
        collectPictureTree(source, target, options.allFormats, options.recursive);
    const int count = int(pictures.size());
    if (count == 0) {
        // Nothing there is nothing to do; pictures of formats left out are worth a word.
        const qsizetype others =
            options.allFormats ? 0
                               : collectPictureTree(source, target, true, options.recursive).size();
        if (others > 0) {
            console_.err(QStringLiteral("源文件目录“%1”中没有 JPEG、GIF 或 BMP 图片，"
                                        "但有 %2 张其他格式的图片：加 --all-formats 可以处理"
                                        " PNG、WebP、TIFF、HEIC 和 AVIF。\n")
                             .arg(source)
                             .arg(others));
            return 1;
        }
        console_.err((options.allFormats
                          ? QStringLiteral("源文件目录“%1”中没有图片。\n")
                          : QStringLiteral("源文件目录“%1”中没有 JPEG、GIF 或 BMP 图片。\n"))
                         .arg(source));
        return 0;
    }

    // Nothing is written when the outputs could take the place of the pictures themselves.
    QStringList inputs;
    for (const CollectedPicture& picture : pictures)
        inputs.append(picture.path);
    if (const QString clash = checkResizeTarget(source, target, options.recursive,
                                                options.names == OutputNames::Number, inputs);
        !clash.isEmpty()) {
        console_.err(clash + QLatin1Char('\n'));
        return 2;
    }

    BatchRunner::Hooks hooks;
    const auto notes = std::make_shared<QStringList>();
    OutputPlan plan;
    const QString canvasPath = canvasFile(scratch_);
    if (options == ResizeOptions() && request.sizes.size() == 1) {
        // The designed batch.
        hooks.prepare = [&](int index) {
            BatchItem item;
            const QString picture = pictures[index].path;
            item.name = QFileInfo(picture).fileName();
            const RenderJob job{request.width,
                                request.height,
                                request.strip,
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
                if (rendered.pending.ok())
                    result.files.append(rendered.pending);
                return result;
            };
            return item;
        };
    } else {
        // Every name is fixed before the first picture starts.
        plan = planOutputs(pictures, target, request.sizes, options);
        if (!plan.error.isEmpty()) {
            console_.err(plan.error + QLatin1Char('\n'));
            return 1;
        }
        hooks.prepare = [&](int index) {
            return makeResizeItem(plan.pictures[index], request.strip, options, notes);
        };
    }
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
    for (const QString& note : *notes)
        console_.err(QStringLiteral("注意：%1\n").arg(note));
    if (!outcome.refused.isEmpty())
        console_.err(QStringLiteral("批处理已停止：%1\n").arg(outcome.refused));
    const QString summary = outcome.stopped ? QStringLiteral("批处理已停止：%1已保存到 %2\n")
                                            : QStringLiteral("处理完成：%1已保存到 %2\n");
    console_.err(summary.arg(countSaved(outcome), target));
    if (outcome.replaced > 0)
        console_.err(QStringLiteral("替换了 %1 个已有文件\n").arg(outcome.replaced));
    if (outcome.done == 0 && !outcome.failures.isEmpty())
        console_.err(QStringLiteral("%1 张图片一张也没能处理。\n").arg(count));
    return outcome.failures.isEmpty() && outcome.refused.isEmpty() && !outcome.stopped ? 0 : 1;
}
