/*
 * Runs the watermark subcommand. It reads the words into a single usage problem, prepares the
 * output folder and the mark picture, then stamps each picture through BatchRunner. Saved names go
 * to standard output; skipped pictures, a note on file-dated pictures and a summary go to standard
 * error. Exit code 2 is returned before the batch starts when any check fails; otherwise the
 * outcome decides between 0 and 1.
 */
#include "cli/watermark_command.h"

#include "app/folder_check.h"
#include "batch/target_check.h"
#include "cli/command_arguments.h"
#include "cli/mark_arguments.h"
#include "cli/output_folder.h"
#include "cli/shown_path.h"
#include "picture/picture_loader.h"
#include "watermark/batch_watermark.h"
#include "watermark/mark_layout.h"
#include "watermark/mark_options.h"
#include "watermark/text_mark.h"

#include <QFileInfo>

namespace {

const QStringList kFormats = {"same", "jpeg", "png", "webp"};

} // namespace

QString WatermarkCommand::help() {
    return QStringLiteral(
        "批量加水印：把水印图片或文字按位置、边距和大小加到每张图片上，存到输出目录\n"
        "用法：zorvelta watermark (--mark FILE | --text TEXT) --out DIR [选项] PICTURE…\n"
        "  --mark FILE         水印图片\n"
        "  --text TEXT         文字水印；可含 {文件名} {日期} {拍摄日期} {序号}（没有 EXIF\n"
        "                      拍摄日期时用文件的修改日期），以及 {相机} {镜头} {焦距} {光圈}\n"
        "                      {快门} {ISO}（照片缺的值略去）\n"
        "  --out DIR           输出目录（不覆盖已有文件，重名时加“ (2)”等）\n"
        "  --opacity N         不透明度 0 到 100，默认 50\n"
        "  --corner C          se、sw、ne、nw（四角），n、s、e、w（边的中点）或 "
        "c、center（中央），\n"
        "                      默认 se（右下角）\n"
        "  --margin N          离边缘的像素数，默认 10\n"
        "  --size N            水印图片长边占图片短边的百分比，默认 20；文字为字高的百分比，默认 "
        "5\n"
        "  --font NAME         文字的字体，默认程序自己的字体；缺字时换用有这些字的字体\n"
        "  --color #RRGGBB     文字颜色，默认 #ffffff\n"
        "  --outline           文字加深色描边\n"
        "  --angle DEG         逆时针旋转 -90 到 90 度；平铺时旋转整片平铺\n"
        "  --tile              水印平铺满整张图片\n"
        "  --spacing N         平铺间距，占图片短边的百分比 0 到 100，默认 20\n"
        "  --format F          same（各按原格式，GIF 等存为 PNG）、jpeg、png 或 webp，默认 same\n"
        "  --quality N         JPEG 和 WebP 的质量 1 到 100，默认 90\n"
        "  --metadata M        strip（去除 EXIF，默认）或 keep（保留 EXIF 与色彩配置，方向归正）\n"
        "  --help              显示本说明\n"
        "保存的文件名逐行写到标准输出。\n"
        "退出码：0 全部完成，1 有图片失败或被中断，2 用法错误。\n");
}

QRect WatermarkCommand::placeByCorner(QSize picture, QSize markSize, const QString& corner,
                                      int margin, int sizePercent) {
    return placeMarkByAnchor(picture, markSize, anchorFromWord(corner), margin, sizePercent);
}

int WatermarkCommand::run(const QStringList& words) {
    // The mark's size option is named "size" here, unlike resize's "mark-size".
    QSet<QString> valued = markValuedOptions(QStringLiteral("size"));
    valued += {QStringLiteral("out"), QStringLiteral("format"), QStringLiteral("quality"),
               QStringLiteral("metadata")};
    const CommandArguments arguments(words, valued, markSwitches());
    QString usage = arguments.error();
    MarkOptions mark;
    readMarkArguments(arguments, QStringLiteral("size"), &mark, &usage);
    const int quality = arguments.number(QStringLiteral("quality"), 90, 1, 100, &usage);
    const QString format = arguments.value(QStringLiteral("format"), QStringLiteral("same"));
    const QString metadata = arguments.value(QStringLiteral("metadata"), QStringLiteral("strip"));
    const auto check = [&usage](bool bad, const QString& problem) {
        if (usage.isEmpty() && bad)
            usage = problem;
    };
    check(!kFormats.contains(format),
          QStringLiteral("--format 须为 same、jpeg、png 或 webp，而不是“%1”").arg(format));
    check(metadata != QLatin1String("strip") && metadata != QLatin1String("keep"),
          QStringLiteral("--metadata 须为 strip 或 keep，而不是“%1”").arg(metadata));
    // Either --mark or --text satisfies this.
    check(!mark.isSet() && !arguments.has(QStringLiteral("text")),
          QStringLiteral("需要 --mark 水印图片或 --text 文字"));
    const QString folder = arguments.value(QStringLiteral("out"));
    check(folder.isEmpty(), QStringLiteral("需要 --out 输出目录"));
    const QStringList& pictures = arguments.positional();
    check(pictures.isEmpty(), QStringLiteral("需要至少一张图片"));
    // Each later step runs only when nothing before it failed, so the output folder is prepared
    // only for a valid command. The mark picture is loaded only after the folder is ready.
    if (usage.isEmpty())
        usage = checkStampTarget(pictures, folder);
    if (usage.isEmpty())
        usage = prepareOutputFolder(folder, QStringLiteral("输出目录"), console_);
    QImage markPicture;
    if (usage.isEmpty())
        markPicture = loadMarkPicture(mark, &usage);
    if (!usage.isEmpty()) {
        console_.err(
            QStringLiteral("zorvelta watermark：%1（见 zorvelta watermark --help）\n").arg(usage));
        return 2;
    }

    StampOutput output;
    // "same" is passed as an empty format; any other word is passed as its Latin-1 bytes.
    output.format = format == QLatin1String("same") ? QByteArray() : format.toLatin1();
    output.quality = quality;
    output.keepMetadata = metadata == QLatin1String("keep");

    // Each picture is its own background, measured as the loader reads it (every format,
    // upright), so the mark lands exactly where it is placed.
    const StampForSize stampFor = markStamper(mark, markPicture);
    // The pictures whose {拍摄日期} is the file's date, told once at the end.
    QStringList fileDated;
    const FileDateNotice noticeFileDate = [&fileDated](const QString& name) {
        fileDated.append(name);
    };
    BatchRunner::Hooks hooks;
    // Each picture goes through the shared stamper and output settings, with its one-based
    // position and the output folder.
    hooks.prepare = [&](int index) {
        return stampBatchItem(stampFor, output, pictures[index], index + 1, folder, noticeFileDate);
    };
    // A file is named only once it has its final name.
    hooks.reported = [this, &folder](int, const BatchItemResult& result) {
        for (const QString& written : result.written)
            console_.out(pathAsNamed(written, folder) + QLatin1Char('\n'));
    };
    hooks.progress = [this](int reported, int total) {
        console_.progress(quint64(reported), quint64(total), QStringLiteral("张图片"));
    };
    const BatchOutcome outcome = runner_.run(int(pictures.size()), hooks);
    console_.endProgress();

    for (const BatchFailure& failure : outcome.failures)
        console_.err(QStringLiteral("跳过 %1：%2\n").arg(failure.name, failure.error));
    if (!fileDated.isEmpty())
        console_.err(fileDateNote(fileDated) + QLatin1Char('\n'));
    console_.err(runSummary(outcome, folder) + QLatin1Char('\n'));
    // 0 only when no picture failed and the run was not stopped; otherwise 1.
    return outcome.failures.isEmpty() && !outcome.stopped ? 0 : 1;
}
