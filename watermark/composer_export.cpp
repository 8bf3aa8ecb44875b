// 保存图片: the composition saved at full size, whatever scale the view shows.
#include "watermark/watermark_window.h"

#include "app/desktop.h"
#include "app/program_globals.h"
#include "app/runtime.h"
#include "platform/animation_canvas.h"
#include "watermark/composer_settings.h"
#include "watermark/export_target.h"

#include <QComboBox>
#include <QFileInfo>
#include <QSaveFile>
#include <QSlider>
#include <QSpinBox>

namespace {

const char* const kSaveFilter = "BMP文件|*.bmp|JPG文件|*.jpg";

enum class SaveOutcome { Saved, NotEncodable, NotWritable };

// Saves that rectangle of the canvas, whole or not at all. A BMP file is composed and written
// a strip at a time, without a picture or file image of the whole composition in memory.
SaveOutcome saveComposition(const AnimationCanvas& canvas, const QRect& area,
                            const ExportTarget& target, int quality = kJpegQuality) {
    if (target.format == PictureFormat::Bmp) {
        QSaveFile file(target.path);
        // Not committed, the file is dropped with its temporary name.
        const bool saved =
            file.open(QIODevice::WriteOnly) && canvas.writeSnapshot(file, area) && file.commit();
        return saved ? SaveOutcome::Saved : SaveOutcome::NotWritable;
    }
    const QByteArray bytes = encodePicture(canvas.snapshotImage(area), target.format, quality);
    if (bytes.isEmpty())
        return SaveOutcome::NotEncodable;
    return WriteFile(target.path, bytes) ? SaveOutcome::Saved : SaveOutcome::NotWritable;
}

} // namespace

void WatermarkWindow::ExportComposition() {
    ProgramGlobals& g = context_.globals;
    if (!canvas_->hasObject(g.gBackgroundObject)) {
        context_.desktop.MessageBox(this, QStringLiteral("没有可保存的图片：请先载入背景图。"),
                                    kErrorMessage);
        return;
    }
    dialog_.type = CommonFileDialog::Type::Save;
    // Beside the designed BMP/JPG dialog: every format, the chosen (or the background's) first.
    const int entry = saveFormat_->currentIndex();
    QList<PictureFormat> formats;
    if (entry != kDesignedDialog) {
        const PictureFormat first = entry == kSaveJpeg   ? PictureFormat::Jpeg
                                    : entry == kSavePng  ? PictureFormat::Png
                                    : entry == kSaveWebP ? PictureFormat::WebP
                                                         : pictureFormatOf(backgroundPath_);
        formats = formatsWithFirst(first);
        dialog_.filter = formatFilter(formats);
    } else {
        dialog_.filter = QString::fromUtf8(kSaveFilter);
    }
    ExportTarget target;
    // The name written is the chosen one with its extension: that file, not the one the dialog
    // saw, is asked about. A "no" goes back to the dialog, as a system dialog would stay open.
    do {
        if (!dialog_.Show(context_.desktop, this))
            return;
        target = formats.isEmpty()
                     ? chooseExportTarget(dialog_.fileName, dialog_.filterIndex)
                     : exportTargetFor(dialog_.fileName,
                                       formats.value(dialog_.filterIndex, formats.first()));
    } while (QFileInfo::exists(target.path) &&
             !context_.desktop.confirmOverwrite(this, target.path));

    // The composition is saved at full size whatever scale the view shows.
    const int s = scaleSlider_->value();
    setScalePosition(1000);
    ApplyScale();
    const SaveOutcome outcome = saveComposition(*canvas_, QRect(QPoint(0, 0), canvas_->size()),
                                                target, saveQuality_->value());
    setScalePosition(s);
    ApplyScale();

    if (outcome == SaveOutcome::Saved)
        context_.desktop.MessageBox(
            this, QStringLiteral("文件 ") + target.path + QStringLiteral("  保持成功"),
            kPlainMessage);
    else if (outcome == SaveOutcome::NotEncodable)
        context_.desktop.MessageBox(
            this, QStringLiteral("无法保存文件“%1”：图片无法编码为该格式。").arg(target.path),
            kErrorMessage);
    else
        context_.desktop.MessageBox(
            this, QStringLiteral("无法保存文件“%1”：文件无法写入。").arg(target.path),
            kErrorMessage);
}
