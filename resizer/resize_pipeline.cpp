#include "resizer/resize_pipeline.h"

#include "picture/picture_loader.h"
#include "app/runtime.h"
#include "picture/image_converter.h"

#include <QFileInfo>

QString checkResizeSizes(int32_t width, int32_t height, int32_t stripHeight) {
    if (width <= 0 || height <= 0)
        return QStringLiteral("处理后宽度和高度必须大于 0（现为 %1 x %2）。")
            .arg(width)
            .arg(height);
    if (stripHeight < 0)
        return QStringLiteral("删除底部高度不能小于 0（现为 %1）。").arg(stripHeight);
    if (width > kMaxResizeSide || height > kMaxResizeSide)
        return QStringLiteral("处理后宽度和高度不能超过 %1 像素（现为 %2 x %3）。")
            .arg(kMaxResizeSide)
            .arg(width)
            .arg(height);
    const int64_t stretchedHeight = int64_t(height) + stripHeight;
    if (stretchedHeight > kMaxResizeSide)
        return QStringLiteral("处理后高度加上删除底部高度不能超过 %1 像素（现为 %2 + %3）。")
            .arg(kMaxResizeSide)
            .arg(height)
            .arg(stripHeight);
    if (width * stretchedHeight > int64_t(kMaxPictureMegapixels) * 1000 * 1000)
        return QStringLiteral("拉伸后的图片（%1 x %2）超过了 %3 百万像素的上限。")
            .arg(width)
            .arg(stretchedHeight)
            .arg(kMaxPictureMegapixels);
    return {};
}

QString canvasFile(ScratchFolder& scratch) {
    return getScratchFile(scratch, QStringLiteral("temp1.jpg"));
}

RenderResult renderPicture(const RenderJob& job) {
    RenderResult result;
    result.outputPath = job.outputBase + QStringLiteral("_1.jpg");
    result.error = checkResizeSizes(job.width, job.height, job.strip);
    if (!result.ok())
        return result;

    // A missing or read-only target folder fails every picture the same way: find out before
    // decoding.
    const QFileInfo outputFolder(QFileInfo(result.outputPath).absolutePath());
    if (!outputFolder.isDir() || !outputFolder.isWritable()) {
        result.error = QStringLiteral("处理后目录“%1”不存在或无法写入。")
                           .arg(QFileInfo(result.outputPath).path());
        return result;
    }

    // The picture comes decoded straight at the stretched size, so the canvas draws it as it is.
    const int stretchedHeight = job.height + job.strip;
    PictureLoadOptions options;
    options.stretchTo = QSize(job.width, stretchedHeight);
    PictureLoadResult picture = loadPictureFile(job.picturePath, options);
    if (!picture.ok()) {
        result.error = picture.error;
        return result;
    }

    result.incomplete = !picture.incomplete.isEmpty();
    // The canvas is set H - S high, but the drawing reaching down to H + S is kept, so the
    // canvas picture taken H high is the top of the stretched picture.
    if (job.cancelled && job.cancelled->load()) {
        result.cancelled = true;
        return result;
    }

    result.canvas.setWidth(job.width);
    result.canvas.setHeight(job.height - job.strip);
    result.canvas.DrawPicture(picture.image, 0, 0, job.width, stretchedHeight);
    result.drawn = true;
    picture.image = QImage(); // the decoded picture is no longer needed: free it early

    // The canvas picture is taken as a view of the canvas's own pixels, written to the
    // scratch file and handed to the converter as it is in memory: the same pixels that the
    // file holds, without reading them back.
    const QImage region = result.canvas.regionView(job.width, job.height);
    const QByteArray canvasPicture = canvasPictureBytes(region);
    if (canvasPicture.isEmpty()) {
        result.error = QStringLiteral("内存不足，无法处理图片“%1”。")
                           .arg(QFileInfo(job.picturePath).fileName());
        return result;
    }
    if (job.canvasFile.isEmpty() || !writeScratchFile(job.canvasFile, canvasPicture)) {
        result.error =
            QStringLiteral("无法写入临时文件“%1”（%2）。")
                .arg(job.canvasFile, writeFailureReason(job.canvasFile, canvasPicture.size()));
        return result;
    }
    if (!job.pending) {
        const ConversionResult converted =
            ConvertToJpeg(region, result.outputPath, kResizeJpegQuality);
        result.error = converted.error;
        return result;
    }
    const QByteArray jpeg =
        encodeJpeg(region, kResizeJpegQuality, result.outputPath, &result.error);
    if (!result.ok())
        return result;
    if (job.cancelled && job.cancelled->load()) {
        result.cancelled = true;
        return result;
    }
    result.pending = writePending(result.outputPath, jpeg, true, &result.error);
    return result;
}

RenderResult RenderResizedPicture(int32_t targetWidth, int32_t targetHeight, int32_t stripHeight,
                                  const QString& picturePath, const QString& outputBase,
                                  ScratchFolder& scratch) {
    return renderPicture(
        {targetWidth, targetHeight, stripHeight, picturePath, outputBase, canvasFile(scratch)});
}
