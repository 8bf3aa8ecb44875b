#include "cli/watermark_command.h"

#include "app/folder_check.h"
#include "app/picture_loader.h"
#include "cli/command_arguments.h"
#include "watermark/batch_watermark.h"

#include <QFileInfo>
#include <QImageReader>
#include <cmath>

namespace {

// The picture's size as it will be shown, EXIF orientation applied; empty when unreadable.
QSize shownSize(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

} // namespace

QString WatermarkCommand::help() {
    return QStringLiteral(
        "批量加水印：把水印图片按角落、边距和大小加到每张图片上，存到输出目录\n"
        "用法：zorvelta watermark --mark FILE --out DIR [选项] PICTURE…\n"
        "  --mark FILE       水印图片\n"
        "  --out DIR         输出目录（不覆盖已有文件，重名时加“ (2)”等）\n"
        "  --opacity N       不透明度 0 到 100，默认 50\n"
        "  --corner C        se、sw、ne、nw 或 center，默认 se（右下角）\n"
        "  --margin N        离边缘的像素数，默认 10\n"
        "  --size N          水印长边占图片短边的百分比 1 到 100，默认 20\n"
        "  --help            显示本说明\n"
        "保存的文件名逐行写到标准输出；JPEG 存为 JPEG，PNG、BMP 照旧，GIF 存为 PNG。\n"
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
    const int left = margin;
    const int right = picture.width() - margin - size.width();
    const int top = margin;
    const int bottom = picture.height() - margin - size.height();
    QPoint at((picture.width() - size.width()) / 2, (picture.height() - size.height()) / 2);
    if (corner == QLatin1String("se"))
        at = {right, bottom};
    else if (corner == QLatin1String("sw"))
        at = {left, bottom};
    else if (corner == QLatin1String("ne"))
        at = {right, top};
    else if (corner == QLatin1String("nw"))
        at = {left, top};
    return {at, size};
}

int WatermarkCommand::run(const QStringList& words) {
    const CommandArguments arguments(words,
                                     {QStringLiteral("mark"), QStringLiteral("out"),
                                      QStringLiteral("opacity"), QStringLiteral("corner"),
                                      QStringLiteral("margin"), QStringLiteral("size")},
                                     {});
    QString usage = arguments.error();
    const int opacity = arguments.number(QStringLiteral("opacity"), 50, 0, 100, &usage);
    const int margin = arguments.number(QStringLiteral("margin"), 10, 0, 100000, &usage);
    const int sizePercent = arguments.number(QStringLiteral("size"), 20, 1, 100, &usage);
    const QString corner = arguments.value(QStringLiteral("corner"), QStringLiteral("se"));
    if (usage.isEmpty() && !QStringList{"se", "sw", "ne", "nw", "center"}.contains(corner))
        usage = QStringLiteral("--corner 须为 se、sw、ne、nw 或 center，而不是“%1”").arg(corner);
    const QString markFile = arguments.value(QStringLiteral("mark"));
    const QString folder = arguments.value(QStringLiteral("out"));
    if (usage.isEmpty() && markFile.isEmpty())
        usage = QStringLiteral("需要 --mark 水印图片");
    if (usage.isEmpty() && folder.isEmpty())
        usage = QStringLiteral("需要 --out 输出目录");
    const QStringList& pictures = arguments.positional();
    if (usage.isEmpty() && pictures.isEmpty())
        usage = QStringLiteral("需要至少一张图片");
    if (usage.isEmpty())
        usage = checkWritableFolder(folder, QStringLiteral("输出目录"));
    QImage mark;
    if (usage.isEmpty()) {
        PictureLoadResult loaded = loadPictureFile(markFile);
        if (loaded.image.isNull())
            usage = QStringLiteral("读不了水印图片“%1”").arg(markFile);
        mark = std::move(loaded.image);
    }
    if (!usage.isEmpty()) {
        console_.err(
            QStringLiteral("zorvelta watermark：%1（见 zorvelta watermark --help）\n").arg(usage));
        return 2;
    }

    BatchRunner::Hooks hooks;
    hooks.prepare = [&](int index) {
        const QString source = pictures[index];
        BatchItem item;
        item.name = QFileInfo(source).fileName();
        // The picture is its own background, so the mark lands exactly where it is placed.
        auto stamp = std::make_shared<WatermarkStamp>();
        stamp->mark = mark;
        stamp->transparency = 100 - opacity;
        stamp->background = shownSize(source);
        if (stamp->background.isEmpty())
            stamp->background = QSize(1, 1); // unreadable: the rendering says why
        stamp->placed = placeByCorner(stamp->background, mark.size(), corner, margin, sizePercent);
        item.work = [stamp, source, folder](const std::atomic_bool& cancelled) {
            return renderStampedPicture(*stamp, source, folder, cancelled);
        };
        return item;
    };
    // A file is named only once it has its final name.
    hooks.reported = [this](int, const BatchItemResult& result) {
        for (const QString& written : result.written)
            console_.out(written + QLatin1Char('\n'));
    };
    hooks.progress = [this](int reported, int total) {
        console_.progress(quint64(reported), quint64(total), QStringLiteral("张图片"));
    };
    const BatchOutcome outcome = runner_.run(int(pictures.size()), hooks);
    console_.endProgress();

    for (const BatchFailure& failure : outcome.failures)
        console_.err(QStringLiteral("跳过 %1：%2\n").arg(failure.name, failure.error));
    const QString summary = outcome.stopped ? QStringLiteral("批处理已停止：%1 张图片已保存到 %2\n")
                                            : QStringLiteral("处理完成：%1 张图片已保存到 %2\n");
    console_.err(summary.arg(outcome.done).arg(folder));
    return outcome.failures.isEmpty() && !outcome.stopped ? 0 : 1;
}
