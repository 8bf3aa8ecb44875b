#include "resizer/resize_pipeline.h"

#include "app/picture_loader.h"
#include "app/runtime.h"
#include "platform/image_converter.h"

#include <QFileInfo>

QString CheckResizeSizes(int32_t width, int32_t height, int32_t stripHeight) {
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
    if (int64_t(height) + stripHeight > kMaxResizeSide)
        return QStringLiteral("处理后高度加上删除底部高度不能超过 %1 像素（现为 %2 + %3）。")
            .arg(kMaxResizeSide)
            .arg(height)
            .arg(stripHeight);
    return {};
}

RenderResult RenderResizedPicture(int32_t targetWidth, int32_t targetHeight, int32_t stripHeight,
                                  const QString& picturePath, const QString& outputBase) {
    RenderResult result;
    result.outputPath = outputBase + QStringLiteral("_1.jpg");
    result.error = CheckResizeSizes(targetWidth, targetHeight, stripHeight);
    if (!result.ok())
        return result;

    // A missing target folder fails every picture the same way: find out before decoding.
    const QFileInfo outputFolder(QFileInfo(result.outputPath).absolutePath());
    if (!outputFolder.isDir() || !outputFolder.isWritable()) {
        result.error = QStringLiteral("处理后目录“%1”不存在或无法写入。")
                           .arg(QFileInfo(result.outputPath).path());
        return result;
    }

    const int stretchedHeight = targetHeight + stripHeight;
    PictureLoadOptions options;
    options.atLeast = QSize(targetWidth, stretchedHeight);
    PictureLoadResult picture = LoadPictureFile(picturePath, options);
    if (!picture.ok()) {
        result.error = picture.error;
        return result;
    }

    // The canvas is set H - S high, but the drawing reaching down to H + S is kept, so the
    // canvas picture taken H high is the top of the stretched picture.
    result.canvas.setWidth(targetWidth);
    result.canvas.setHeight(targetHeight - stripHeight);
    result.canvas.DrawPicture(picture.image, 0, 0, targetWidth, stretchedHeight);
    result.drawn = true;
    picture.image = QImage(); // the decoded picture is no longer needed: free it early

    const QByteArray bytes = result.canvas.GetCanvasPicture(targetWidth, targetHeight);
    if (bytes.isEmpty()) {
        result.error =
            QStringLiteral("内存不足，无法处理图片“%1”。").arg(QFileInfo(picturePath).fileName());
        return result;
    }
    const QString scratch = GetScratchFolder();
    const QString canvasFile = scratch + QStringLiteral("/temp1.jpg");
    if (scratch.isEmpty() || !WriteFile(canvasFile, bytes)) {
        result.error = QStringLiteral("无法写入临时文件“%1”。").arg(canvasFile);
        return result;
    }
    const ConversionResult converted =
        ConvertToJpeg(canvasFile, result.outputPath, kResizeJpegQuality);
    result.error = converted.error;
    return result;
}
