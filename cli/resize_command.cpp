#include "cli/resize_command.h"

#include "app/folder_check.h"
#include "picture/picture_loader.h"
#include "batch/target_check.h"
#include "cli/command_arguments.h"
#include "cli/output_folder.h"
#include "cli/shown_path.h"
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
    int strip = 40;     // 0 with --size, and with fit or fill unless --strip was given
    QList<QSize> sizes; // every W x H to make: --size, or else --width x --height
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

    // One size (the designed --width, --height, --strip) or the list of --size, never both.
    const QStringList sizeWords = arguments.values(QStringLiteral("size"));
    const bool single = arguments.has(QStringLiteral("width")) ||
                        arguments.has(QStringLiteral("height")) ||
                        arguments.has(QStringLiteral("strip"));
    if (usage.isEmpty() && !sizeWords.isEmpty() && single)
        usage = QStringLiteral("--size 不能与 --width、--height、--strip 同用：--size 列出本次的"
                               "每个尺寸，--width、--height、--strip 给出一个尺寸");
    if (sizeWords.isEmpty())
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
    // The strip belongs to the designed stretch; fit and fill drop it only when it is asked for.
    if (!sizeWords.isEmpty() ||
        (options.mode != ResizeMode::Stretch && !arguments.has(QStringLiteral("strip"))))
        request->strip = 0;
    if (usage.isEmpty() && options.maxKb > 0 && options.format == OutputFormat::Png)
        usage = QStringLiteral("--max-kb 只对 JPEG 和 WebP 文件有效，不能与 --format png 同用"
                               "（可用 --format jpeg、webp 或 same）");
    for (QSize size : request->sizes)
        if (usage.isEmpty())
            usage = checkResizeSizes(size.width(), size.height(), request->strip);
    if (usage.isEmpty()) {
        request->source = arguments.positional()[0];
        request->target = arguments.positional()[1];
        // Folders that cannot serve are named before anything is written.
        usage = checkReadableFolder(request->source, QStringLiteral("源文件目录"));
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
        "  --strip N    拉伸后从底部裁去的行数，默认 40；等比适应和填满裁剪默认不裁，\n"
        "               给了 --strip 时先从原图底部去掉 N 行\n"
        "  --mode stretch|fit|fill   缩放方式：拉伸（默认）、等比适应、填满裁剪（居中裁去多余）\n"
        "  --no-enlarge              等比适应和填满裁剪不放大比目标小的图片\n"
        "  --format jpeg|png|webp|same  输出格式，默认 jpeg；same 与原图相同（GIF 存为 PNG，\n"
        "                            HEIC、AVIF 存为 JPEG）\n"
        "  --quality N               JPEG、WebP 的质量 1–100，默认 75\n"
        "  --max-kb N                每个 JPEG、WebP 文件不超过 N KB（取放得下的最高质量）；\n"
        "                            不能与 --format png 同用\n"
        "  --names number|keep       文件名：编号（默认）或原文件名\n"
        "  --existing replace|keep   已有同名文件：替换（默认）或保留并另存为“名称 (2)”\n"
        "  --all-formats             也处理 PNG、WebP、TIFF、HEIC、AVIF\n"
        "  --recursive               包括子文件夹，在处理后目录中照原样建立\n"
        "  --metadata strip|keep|strip-gps  元数据：全部去除（默认）、保留 EXIF 和颜色配置、\n"
        "                            去除位置信息\n"
        "  --size WxH   本次要做的尺寸，可重复，代替 --width、--height、--strip（不能同用），\n"
        "               不裁底部；有多个尺寸时每个尺寸存入自己的“WxH”文件夹\n"
        "  --help       显示本说明\n"
        "处理后目录不存在而上一级目录存在时自动新建。\n"
        "处理好的文件名逐行写到标准输出，从所给的处理后目录写起；读不了的图片跳过，\n"
        "数据不完整的图片照读得出的部分保存，都在标准错误列出。\n"
        "退出码：0 全部完成（或源文件目录中没有图片），1 有图片失败、数据不完整、一张也读不了"
        "或被中断，2 用法错误。\n");
}

int ResizeCommand::run(const QStringList& words) {
    ResizeRequest request;
    QString usage = parseRequest(words, &request);
    if (usage.isEmpty())
        usage = prepareOutputFolder(request.target, QStringLiteral("处理后目录"), console_);
    if (!usage.isEmpty()) {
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
    const auto remarks = std::make_shared<ResizeRemarks>();
    OutputPlan plan;
    const QString canvasPath = canvasFile(scratch_);
    if (options == ResizeOptions() && request.sizes.size() == 1) {
        // The designed batch.
        hooks.prepare = [&](int index) {
            BatchItem item;
            const QString picture = pictures[index].path;
            item.name = QFileInfo(picture).fileName();
            const RenderJob job{request.sizes.first().width(),
                                request.sizes.first().height(),
                                request.strip,
                                picture,
                                target + QLatin1Char('/') + QString::number(index + 1),
                                canvasPath};
            item.work = [job, remarks, name = item.name](const std::atomic_bool& cancelled) {
                RenderJob mine = job;
                mine.cancelled = &cancelled;
                mine.pending = true;
                const RenderResult rendered = renderPicture(mine);
                BatchItemResult result;
                result.error = rendered.error;
                result.cancelled = rendered.cancelled;
                if (rendered.pending.ok())
                    result.files.append(rendered.pending);
                if (rendered.incomplete && rendered.ok())
                    result.shown = [remarks, name] { remarks->incomplete.append(name); };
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
            return makeResizeItem(plan.pictures[index], request.strip, options, remarks);
        };
    }
    hooks.reported = [this, &target](int, const BatchItemResult& result) {
        for (const QString& written : result.written)
            console_.out(pathAsNamed(written, target) + QLatin1Char('\n'));
    };
    hooks.progress = [this](int reported, int total) {
        console_.progress(quint64(reported), quint64(total), QStringLiteral("张图片"));
    };
    const BatchOutcome outcome = runner_.run(count, hooks);
    console_.endProgress();

    for (const BatchFailure& failure : outcome.failures)
        console_.err(QStringLiteral("跳过 %1：%2\n").arg(failure.name, failure.error));
    for (const QString& note : std::as_const(remarks->notes))
        console_.err(QStringLiteral("注意：%1\n").arg(note));
    for (const QString& name : std::as_const(remarks->incomplete))
        console_.err(QStringLiteral("%1：%2，已按读得出的部分保存（缺的部分是灰色）\n")
                         .arg(name, kIncompletePicture));
    if (!outcome.refused.isEmpty())
        console_.err(QStringLiteral("批处理已停止：%1\n").arg(outcome.refused));
    const QString summary = outcome.stopped ? QStringLiteral("批处理已停止：%1已保存到 %2\n")
                                            : QStringLiteral("处理完成：%1已保存到 %2\n");
    console_.err(summary.arg(countSaved(outcome), target));
    if (outcome.replaced > 0)
        console_.err(QStringLiteral("替换了 %1 个已有文件\n").arg(outcome.replaced));
    if (!remarks->incomplete.isEmpty())
        console_.err(QStringLiteral("其中 %1 张%2。\n")
                         .arg(remarks->incomplete.size())
                         .arg(kIncompletePicture));
    if (outcome.done == 0 && !outcome.failures.isEmpty())
        console_.err(QStringLiteral("%1 张图片一张也没能处理。\n").arg(count));
    return outcome.failures.isEmpty() && outcome.refused.isEmpty() && !outcome.stopped &&
                   remarks->incomplete.isEmpty()
               ? 0
               : 1;
}
