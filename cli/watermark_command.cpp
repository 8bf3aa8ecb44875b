#include "cli/watermark_command.h"

#include "app/folder_check.h"
#include "picture/picture_loader.h"
#include "batch/target_check.h"
#include "cli/command_arguments.h"
#include "cli/output_folder.h"
#include "cli/shown_path.h"
#include "watermark/batch_watermark.h"
#include "watermark/mark_layout.h"
#include "watermark/text_mark.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <cmath>

namespace {

const QStringList kCorners = {"se", "sw", "ne", "nw", "n", "s", "e", "w", "c", "center"};
const QStringList kFormats = {"same", "jpeg", "png", "webp"};

} // namespace

QString WatermarkCommand::help() {
    return QStringLiteral(
        "批量加水印：把水印图片或文字按位置、边距和大小加到每张图片上，存到输出目录\n"
        "用法：zorvelta watermark (--mark FILE | --text TEXT) --out DIR [选项] PICTURE…\n"
        "  --mark FILE         水印图片\n"
        "  --text TEXT         文字水印；可含 {文件名} {日期} {拍摄日期} {序号}（没有 EXIF\n"
        "                      拍摄日期时用文件的修改日期）\n"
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
    const int shorter = qMin(picture.width(), picture.height());
    const int longSide = qMax(1, int(std::lround(shorter * sizePercent / 100.0)));
    QSize size(longSide, longSide);
    if (markSize.width() >= markSize.height() && markSize.width() > 0)
        size.setHeight(
            qMax(1, int(std::lround(double(longSide) * markSize.height() / markSize.width()))));
    else if (markSize.height() > 0)
        size.setWidth(
            qMax(1, int(std::lround(double(longSide) * markSize.width() / markSize.height()))));
    Anchor anchor = anchorFromWord(corner);
    if (anchor == Anchor::None)
        anchor = Anchor::Centre;
    return {placeAtAnchor(picture, size, anchor, margin), size};
}

int WatermarkCommand::run(const QStringList& words) {
    const CommandArguments arguments(
        words,
        {QStringLiteral("mark"), QStringLiteral("text"), QStringLiteral("out"),
         QStringLiteral("opacity"), QStringLiteral("corner"), QStringLiteral("margin"),
         QStringLiteral("size"), QStringLiteral("font"), QStringLiteral("color"),
         QStringLiteral("angle"), QStringLiteral("spacing"), QStringLiteral("format"),
         QStringLiteral("quality"), QStringLiteral("metadata")},
        {QStringLiteral("outline"), QStringLiteral("tile")});
    QString usage = arguments.error();
    const QString markFile = arguments.value(QStringLiteral("mark"));
    const QString text = arguments.value(QStringLiteral("text"));
    const bool textMark = arguments.has(QStringLiteral("text"));
    const int opacity = arguments.number(QStringLiteral("opacity"), 50, 0, 100, &usage);
    const int margin = arguments.number(QStringLiteral("margin"), 10, 0, 100000, &usage);
    const int sizePercent =
        arguments.number(QStringLiteral("size"), textMark ? 5 : 20, 1, 100, &usage);
    const int angle = arguments.number(QStringLiteral("angle"), 0, -90, 90, &usage);
    const int spacing = arguments.number(QStringLiteral("spacing"), 20, 0, 100, &usage);
    const int quality = arguments.number(QStringLiteral("quality"), 90, 1, 100, &usage);
    const QString corner = arguments.value(QStringLiteral("corner"), QStringLiteral("se"));
    const QString format = arguments.value(QStringLiteral("format"), QStringLiteral("same"));
    const QString metadata = arguments.value(QStringLiteral("metadata"), QStringLiteral("strip"));
    const QColor colour =
        QColor::fromString(arguments.value(QStringLiteral("color"), QStringLiteral("#ffffff")));
    const QString font = arguments.value(QStringLiteral("font"));
    const auto check = [&usage](bool bad, const QString& problem) {
        if (usage.isEmpty() && bad)
            usage = problem;
    };
    check(!kCorners.contains(corner),
          QStringLiteral("--corner 须为 se、sw、ne、nw、n、s、e、w 或 c，而不是“%1”").arg(corner));
    check(!kFormats.contains(format),
          QStringLiteral("--format 须为 same、jpeg、png 或 webp，而不是“%1”").arg(format));
    check(metadata != QLatin1String("strip") && metadata != QLatin1String("keep"),
          QStringLiteral("--metadata 须为 strip 或 keep，而不是“%1”").arg(metadata));
    check(!colour.isValid() || !arguments.value(QStringLiteral("color"), QStringLiteral("#"))
                                    .startsWith(QLatin1Char('#')),
          QStringLiteral("--color 须为 #RRGGBB 形式的颜色"));
    check(!font.isEmpty() && !QFontDatabase::hasFamily(font),
          QStringLiteral("没有名为“%1”的字体（fc-list 列出已装的字体）").arg(font));
    check(markFile.isEmpty() && !textMark, QStringLiteral("需要 --mark 水印图片或 --text 文字"));
    check(!markFile.isEmpty() && textMark, QStringLiteral("--mark 和 --text 只能用一个"));
    check(textMark && text.isEmpty(), QStringLiteral("--text 的文字不能为空"));
    const QStringList unknown = textMark ? unknownPlaceholders(text) : QStringList();
    check(!unknown.isEmpty(), QStringLiteral("--text 里有不认识的占位符 %1；%2")
                                  .arg(unknown.join(QLatin1Char(' ')), knownPlaceholdersHint()));
    const QString folder = arguments.value(QStringLiteral("out"));
    check(folder.isEmpty(), QStringLiteral("需要 --out 输出目录"));
    const QStringList& pictures = arguments.positional();
    check(pictures.isEmpty(), QStringLiteral("需要至少一张图片"));
    if (usage.isEmpty())
        usage = checkStampTarget(pictures, folder);
    if (usage.isEmpty())
        usage = prepareOutputFolder(folder, QStringLiteral("输出目录"), console_);
    QImage mark;
    if (usage.isEmpty() && !textMark) {
        PictureLoadResult loaded = loadPictureFile(markFile);
        if (loaded.image.isNull())
            usage = QStringLiteral("读不了水印图片“%1”").arg(markFile);
        // Turned once here; tiles turn as a whole instead.
        mark = arguments.has(QStringLiteral("tile")) ? std::move(loaded.image)
                                                     : rotateMark(loaded.image, angle);
    }
    if (!usage.isEmpty()) {
        console_.err(
            QStringLiteral("zorvelta watermark：%1（见 zorvelta watermark --help）\n").arg(usage));
        return 2;
    }

    const bool tiled = arguments.has(QStringLiteral("tile"));
    std::optional<TextMarkStyle> style;
    if (textMark) {
        style.emplace();
        style->text = text;
        style->family = font;
        style->sizePercent = sizePercent;
        style->colour = colour;
        style->effect =
            arguments.has(QStringLiteral("outline")) ? TextEffect::Outline : TextEffect::None;
        style->angle = tiled ? 0 : angle;
    }
    StampOutput output;
    output.format = format == QLatin1String("same") ? QByteArray() : format.toLatin1();
    output.quality = quality;
    output.keepMetadata = metadata == QLatin1String("keep");

    // Each picture is its own background, measured as the loader reads it (every format,
    // upright), so the mark lands exactly where it is placed.
    const StampForSize stampFor = [=](QSize picture) {
        WatermarkStamp stamp;
        stamp.mark = mark;
        stamp.text = style;
        stamp.transparency = 100 - opacity;
        stamp.background = picture;
        if (!textMark)
            stamp.placed = placeByCorner(picture, mark.size(), corner, margin, sizePercent);
        stamp.anchor = anchorFromWord(corner);
        stamp.margin = margin;
        stamp.tiled = tiled;
        const int shorter = std::min(picture.width(), picture.height());
        stamp.tiles = {int(std::lround(shorter * spacing / 100.0)), angle};
        return stamp;
    };
    // The pictures whose {拍摄日期} is the file's date, told once at the end.
    QStringList fileDated;
    const FileDateNotice noticeFileDate = [&fileDated](const QString& name) {
        fileDated.append(name);
    };
    BatchRunner::Hooks hooks;
    hooks.prepare = [&](int index) {
        const QString source = pictures[index];
        BatchItem item;
        item.name = QFileInfo(source).fileName();
        const int number = index + 1;
        item.work = [stampFor, output, source, number, folder,
                     noticeFileDate](const std::atomic_bool& cancelled) {
            return renderStampedPicture(stampFor, output, source, number, folder, cancelled,
                                        noticeFileDate);
        };
        return item;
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
    const QString summary = outcome.stopped ? QStringLiteral("批处理已停止：%1已保存到 %2\n")
                                            : QStringLiteral("处理完成：%1已保存到 %2\n");
    console_.err(summary.arg(countSaved(outcome), folder));
    return outcome.failures.isEmpty() && !outcome.stopped ? 0 : 1;
}
