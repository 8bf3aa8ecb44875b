/*
 * Runs the batch resize from the command line. parseResizeRequest turns the words into a
 * ResizeRequest that either lists presets, saves one, or names the pictures and the target folder.
 * For a real run the target is prepared and the pictures are collected from the source tree or
 * taken as named. A check then refuses outputs that could replace the inputs, and prepareResizeRun
 * readies a ResizeRun that the batch runner's hooks turn into one item per picture. Written paths
 * go to standard output; failures, notes and the summary go to standard error, with exit codes as
 * the help text states.
 */
#include "cli/resize_command.h"

#include "app/folder_check.h"
#include "batch/target_check.h"
#include "cli/output_folder.h"
#include "cli/resize_request.h"
#include "cli/shown_path.h"
#include "picture/picture_loader.h"
#include "resizer/picture_collection.h"
#include "resizer/resize_batch.h"
#include "resizer/resize_options.h"
#include "resizer/resize_presets.h"
#include "resizer/resize_run.h"

#include <QFileInfo>
#include <QMap>

namespace {

// Why the outputs could replace pictures of the run, or empty: the source folder's check, or for
// pictures named one by one the same check for each folder they lie in.
QString checkOutputsBeside(const ResizeRequest& request, const QList<CollectedPicture>& pictures) {
    const ResizeOptions& options = request.options;
    // Numbered output names count as numbered for the target check only when no rename template
    // overrides them.
    const bool numbered = options.names == OutputNames::Number && options.pass.rename.isEmpty();
    QMap<QString, QStringList> byFolder;
    // Pictures from a source folder all fall under that folder. Named pictures are grouped by the
    // folder each lies in: a/x.jpg, a/y.jpg and b/z.jpg give two checks, for a and for b, each
    // with its own paths.
    for (const CollectedPicture& picture : pictures)
        byFolder[request.pictures.isEmpty() ? request.source : QFileInfo(picture.path).path()]
            .append(picture.path);
    // QMap walks the folders in key order, so when there are several clashes the one for the
    // lowest path is reported.
    for (auto it = byFolder.cbegin(); it != byFolder.cend(); ++it)
        if (const QString clash = checkResizeTarget(it.key(), request.target, options.recursive,
                                                    numbered, it.value());
            !clash.isEmpty())
            return clash;
    return {};
}

} // namespace

QString ResizeCommand::help() {
    return QStringLiteral(
        "批量缩放：把源文件目录中的 JPEG、GIF、BMP 图片拉伸裁切后存为 JPEG（1_1.jpg、2_1.jpg……）\n"
        "用法：zorvelta resize SOURCE_DIR TARGET_DIR [选项]\n"
        "      zorvelta resize PICTURE… TARGET_DIR [选项]   （逐张给出的图片，任何能读的格式）\n"
        "      zorvelta resize --save-preset NAME [选项]    zorvelta resize --list-presets\n"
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
        "  --long-edge N             按长边缩放：长边 N 像素，保持长宽比（代替尺寸选项）\n"
        "  --short-edge N            按短边缩放：短边 N 像素；与 --long-edge 同用时两者都不超过\n"
        "  --pad COLOR               与 --mode fit 同用：补边到正好宽x高，图片居中；COLOR 为\n"
        "                            #RRGGBB、white 等，none 为透明（PNG、WebP）\n"
        "  --border PX               在成品四周加 PX 像素的边框\n"
        "  --border-color COLOR      边框颜色，默认 white\n"
        "  --mark FILE | --text TEXT 缩放后加水印（与 zorvelta watermark 相同）；文字可含\n"
        "                            {文件名} {日期} {拍摄日期} {序号} {相机} {镜头} {焦距}\n"
        "                            {光圈} {快门} {ISO}\n"
        "  --corner C  --margin N  --mark-size PERCENT  --opacity N  --font NAME\n"
        "  --color #RRGGBB  --outline  --angle DEG  --tile  --spacing N\n"
        "                            水印的位置、边距、大小、不透明度等，同 zorvelta watermark\n"
        "                            （--mark-size 即其 --size）\n"
        "  --frame exif              相机参数边框：图片下方加白条，左边相机和镜头，右边焦距、\n"
        "                            光圈、快门、ISO 和拍摄日期（照片缺的值略去）\n"
        "  --frame-text TEXT         白条里写自己的文字，可含上面的占位符\n"
        "  --rename TEMPLATE         按模板命名：{原名} {序号} {序号:N}（补零到 N 位）{日期}\n"
        "                            {拍摄日期} {宽} {高} {相机}；文件名不能有的字符换成“_”，\n"
        "                            重名按 --existing 处理\n"
        "  --start N  --step N       {序号} 的起始值（默认 1）和步长（默认 1）\n"
        "  --keep-date               输出文件的修改时间与原图相同\n"
        "  --preset NAME             使用预设（内置或保存的）；其后给出的选项优先\n"
        "  --save-preset NAME        "
        "把给出的选项存为预设（~/.config/zorvelta/presets/NAME.ini），\n"
        "                            不处理图片；--description TEXT 附上说明\n"
        "  --list-presets            列出预设，每行一个：名称、制表符、说明\n"
        "  --help       显示本说明\n"
        "处理后目录不存在而上一级目录存在时自动新建。\n"
        "处理好的文件名逐行写到标准输出，从所给的处理后目录写起；读不了的图片跳过，\n"
        "数据不完整的图片照读得出的部分保存，都在标准错误列出。\n"
        "退出码：0 全部完成（或源文件目录中没有图片），1 有图片失败、数据不完整、一张也读不了"
        "或被中断，2 用法错误。\n");
}

// Returns 1 when the folder holds pictures of left-out formats, counted by collecting again with
// every format. Otherwise it returns 0, since an empty source counts as done.
int ResizeCommand::sayNoPictures(const QString& source, const QString& target,
                                 const ResizeOptions& options) {
    // Nothing there is nothing to do; pictures of formats left out are worth a word.
    const qsizetype others =
        options.allFormats ? 0 : collectPictureTree(source, target, true, options.recursive).size();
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

int ResizeCommand::run(const QStringList& words) {
    ResizeRequest request;
    // The parse gives one usage problem or empty text; every later step runs only while it stays
    // empty.
    QString usage = parseResizeRequest(words, &request, true);
    // Listing and saving presets are handled before the target folder is prepared, so neither of
    // them creates or checks a folder.
    if (usage.isEmpty() && request.listPresets) {
        // One a line, the name first, so a script can take it up to the tab.
        for (const ResizePreset& preset : allPresets())
            console_.out(preset.name + QLatin1Char('\t') + preset.description + QLatin1Char('\n'));
        return 0;
    }
    if (usage.isEmpty() && !request.savePreset.isEmpty()) {
        const QString failed =
            savePreset({request.savePreset, request.presetDescription, request.optionWords, false});
        // A failed save is exit 1, not a usage error.
        if (!failed.isEmpty()) {
            console_.err(QStringLiteral("zorvelta resize：%1\n").arg(failed));
            return 1;
        }
        console_.err(QStringLiteral("已保存预设“%1”\n").arg(request.savePreset));
        return 0;
    }
    // Folder problems share the usage path, and so exit code 2, with parse problems.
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

    QList<CollectedPicture> pictures;
    // An empty list of named pictures means a source folder was given; finding nothing in it
    // returns whatever sayNoPictures decides.
    if (request.pictures.isEmpty()) {
        pictures = collectPictureTree(source, target, options.allFormats, options.recursive);
        if (pictures.isEmpty())
            return sayNoPictures(source, target, options);
    } else {
        // Named pictures are taken whatever their format, as they were chosen.
        for (const QString& path : request.pictures)
            pictures.append({path, QString()});
    }
    const int count = int(pictures.size());

    // Nothing is written when the outputs could take the place of the pictures themselves.
    if (const QString clash = checkOutputsBeside(request, pictures); !clash.isEmpty()) {
        // A clash is a usage error (2), reported before anything is written.
        console_.err(clash + QLatin1Char('\n'));
        return 2;
    }

    ResizeRun run;
    run.sizes = request.sizes;
    run.strip = request.strip;
    run.options = options;
    run.target = target;
    // The canvas file is placed in the scratch folder this command was given.
    run.canvasFile = canvasFile(scratch_);
    // A refusal while preparing the run is exit 1, before any picture is processed.
    if (const QString refused = prepareResizeRun(run, pictures); !refused.isEmpty()) {
        console_.err(refused + QLatin1Char('\n'));
        return 1;
    }
    // remarks is read only after runner_.run has returned.
    const auto remarks = run.remarks;
    BatchRunner::Hooks hooks;
    // The hooks capture run, pictures and target by reference; all are locals of this call that
    // stay alive across runner_.run. prepare builds the item for one index out of count.
    hooks.prepare = [&](int index) { return makeRunItem(run, index, count, pictures[index].path); };
    // Each written file goes on its own line, starting from the target folder as the user named
    // it, so a script can take the results as each picture is reported.
    hooks.reported = [this, &target](int, const BatchItemResult& result) {
        for (const QString& written : result.written)
            console_.out(pathAsNamed(written, target) + QLatin1Char('\n'));
    };
    hooks.progress = [this](int reported, int total) {
        console_.progress(quint64(reported), quint64(total), QStringLiteral("张图片"));
    };
    const BatchOutcome outcome = runner_.run(count, hooks);
    // Progress is ended before the failures, notes and summary are written.
    console_.endProgress();

    for (const BatchFailure& failure : outcome.failures)
        console_.err(QStringLiteral("跳过 %1：%2\n").arg(failure.name, failure.error));
    for (const QString& note : std::as_const(remarks->notes))
        console_.err(QStringLiteral("注意：%1\n").arg(note));
    for (const QString& name : std::as_const(remarks->incomplete))
        console_.err(QStringLiteral("%1：%2，已按读得出的部分保存（缺的部分是灰色）\n")
                         .arg(name, kIncompletePicture));
    if (!remarks->noCamera.isEmpty())
        console_.err(QStringLiteral("注意：%1\n").arg(describeNoCamera(remarks->noCamera)));
    if (!outcome.refused.isEmpty())
        console_.err(QStringLiteral("批处理已停止：%1\n").arg(outcome.refused));
    // The summary follows the per-picture lists, and the count of incomplete pictures is repeated
    // after it.
    console_.err(runSummary(outcome, target) + QLatin1Char('\n'));
    if (!remarks->incomplete.isEmpty())
        console_.err(QStringLiteral("其中 %1 张%2。\n")
                         .arg(remarks->incomplete.size())
                         .arg(kIncompletePicture));
    // This shows only when no picture succeeded and some failed; a run that stopped before any
    // failure says nothing here.
    if (outcome.done == 0 && !outcome.failures.isEmpty())
        console_.err(QStringLiteral("%1 张图片一张也没能处理。\n").arg(count));
    // Exit 0 needs no failure, no refusal, no stop and no incomplete picture. For example, a run
    // that saved every picture but read one of them only partly returns 1.
    return outcome.failures.isEmpty() && outcome.refused.isEmpty() && !outcome.stopped &&
                   remarks->incomplete.isEmpty()
               ? 0
               : 1;
}
