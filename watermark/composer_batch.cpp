// 批量加水印: the watermark as placed on the background, put on every picture chosen.
#include "watermark/watermark_window.h"

#include "app/desktop.h"
#include "app/folder_check.h"
#include "app/program_globals.h"
#include "batch/target_check.h"
#include "platform/animation_canvas.h"
#include "platform/run_watch.h"
#include "watermark/batch_watermark.h"
#include "watermark/multi_file_selection.h"
#include "watermark/open_filters.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>

void WatermarkWindow::SelectMultipleFiles() {
    // The leading :: calls the free function of the same name, not this member.
    const QStringList chosen = ::SelectMultipleFiles(this, context_.desktop);
    if (!chosen.isEmpty())
        useBatchPictures(chosen);
}

bool WatermarkWindow::useBatchPictures(const QStringList& chosen) {
    // While a run is under way the choice is refused and false returned.
    if (runner_.running())
        return false;
    batchPictures_ = chosen;
    chosenPictures_->setText(QStringLiteral("已选 %1 张图片").arg(chosen.size()));
    chosenPictures_->setToolTip(chosen.join(QLatin1Char('\n')));
    chosenPictures_->setVisible(true);
    return true;
}

WatermarkStamp WatermarkWindow::captureStamp() {
    const ProgramGlobals& g = context_.globals;
    const int s = scaleSlider_->value();
    // The canvas is switched to scale position 1000 so every position and size read below is in
    // background pixels; the slider's own position is restored after.
    setScalePosition(1000);
    ApplyScale();
    WatermarkStamp stamp;
    stamp.mark = watermarkPicture_;
    stamp.transparency = canvas_->getObjectTransparency(g.gWatermarkObject);
    stamp.background = QSize(canvas_->GetObjectWidth(g.gBackgroundObject),
                             canvas_->GetObjectHeight(g.gBackgroundObject));
    stamp.placed = QRect(
        canvas_->GetObjectLeft(g.gWatermarkObject), canvas_->GetObjectTop(g.gWatermarkObject),
        canvas_->GetObjectWidth(g.gWatermarkObject), canvas_->GetObjectHeight(g.gWatermarkObject));
    stamp.text = textMark_;
    stamp.anchor = anchor_;
    stamp.margin = margin_->value();
    // In tiled mode the whole tile layer replaces the mark, placed at the origin at its own size.
    if (tiled()) {
        // The canvas shows the tiles as one layer; each picture gets them drawn for its size.
        stamp.mark = markPicture_;
        stamp.placed = QRect(QPoint(0, 0), markPicture_.size());
        stamp.tiled = true;
        stamp.tiles = tileGrid();
    }
    setScalePosition(s);
    ApplyScale();
    return stamp;
}

void WatermarkWindow::runBatchWatermark() {
    // A press during a run acts as stop.
    if (runner_.running()) {
        runner_.stop();
        batchButton_->setEnabled(false); // until the pictures under way are done
        return;
    }
    const ProgramGlobals& g = context_.globals;
    if (!canvas_->hasObject(g.gBackgroundObject)) {
        context_.desktop.MessageBox(this, QStringLiteral("请先载入背景图，再批量加水印。"),
                                    kErrorMessage);
        return;
    }
    if (!watermarkLoaded_ || !canvas_->hasObject(g.gWatermarkObject)) {
        context_.desktop.MessageBox(this, QStringLiteral("请先载入水印，再批量加水印。"),
                                    kErrorMessage);
        return;
    }

    // The pictures chosen with 多文件选择, else asked for now.
    QStringList pictures = batchPictures_;
    if (pictures.isEmpty()) {
        FileDialogRequest request;
        request.mode = FileDialogRequest::Mode::Open;
        request.owner = this;
        request.title = QStringLiteral("选择要加水印的图片");
        request.multiSelect = true;
        request.filters = qtNameFilters(withEveryPicture({}));
        const FileDialogResult chosen = context_.desktop.showFileDialog(request);
        if (!chosen.accepted || chosen.files.isEmpty())
            return;
        pictures = chosen.files;
    }
    const QString folder =
        context_.desktop.BrowseForFolder(this, QStringLiteral("请选择保存加水印图片的文件夹"));
    if (folder.isEmpty())
        return;
    // Both checks run before any work; the first problem found is shown and nothing starts.
    for (const QString& problem : {checkWritableFolder(folder, QStringLiteral("保存文件夹")),
                                   checkStampTarget(pictures, folder)}) {
        if (!problem.isEmpty()) {
            context_.desktop.MessageBox(this, problem, kErrorMessage);
            return;
        }
    }

    // Later changes to the composition do not reach a batch under way.
    const auto stamp = std::make_shared<const WatermarkStamp>(captureStamp());
    const StampOutput output = batchOutput();
    remember();
    // The pictures whose {拍摄日期} is the file's date, told once in the closing message.
    QStringList fileDated;
    const FileDateNotice noticeFileDate = [&fileDated](const QString& name) {
        fileDated.append(name);
    };
    BatchRunner::Hooks hooks;
    const StampForSize stampFor = [stamp](QSize) { return *stamp; };
    // These hooks capture pictures, folder, output and fileDated by reference; they are used only
    // inside runner_.run, which returns the outcome once the run has ended. index is 0-based, so
    // the first picture gets number 1.
    hooks.prepare = [&](int index) {
        return stampBatchItem(stampFor, output, pictures[index], index + 1, folder, noticeFileDate);
    };
    RunWatch watch(this, context_.desktop);
    hooks.progress = [this, &watch](int reported, int total) {
        batchProgress_->setText(QStringLiteral("%1 / %2").arg(reported).arg(total));
        watch.progress(reported, total);
    };

    // Reset so that a close during this run, recorded by done, is seen when the run returns.
    closed_ = false;
    batchButton_->setText(QStringLiteral("停止"));
    chosenPictures_->hide();
    batchProgress_->show();
    const BatchOutcome outcome = runner_.run(int(pictures.size()), hooks);
    batchButton_->setText(QStringLiteral("批量加水印"));
    batchButton_->setEnabled(true);
    batchProgress_->hide();
    chosenPictures_->setVisible(!batchPictures_.isEmpty());
    if (closed_) {
        // Closed while it ran: the window stayed until the run had stopped, and goes now.
        QDialog::done(closeResult_);
        return;
    }

    const QString failures = describeFailures(outcome.failures);
    const QString note =
        fileDated.isEmpty() ? QString() : QStringLiteral("\n\n") + fileDateNote(fileDated);
    const QString summary = runSummary(outcome, folder, QStringLiteral("批量加水印已停止："),
                                       QStringLiteral("已加水印，保存在"));
    watch.finished(summary, folder);
    // The message passes 16 instead of 0 when any picture failed.
    context_.desktop.MessageBox(this, summary + failures + note, failures.isEmpty() ? 0 : 16);
}

void WatermarkWindow::done(int result) {
    // Closing during a run only records the result and stops the run; runBatchWatermark closes the
    // window when run returns.
    if (runner_.running()) {
        // The window stays while the pictures under way finish; the run closes it then.
        closed_ = true;
        closeResult_ = result;
        runner_.stop();
        batchButton_->setEnabled(false);
        return;
    }
    QDialog::done(result);
}

StampOutput WatermarkWindow::batchOutput() const {
    // Entry 0, the empty format, keeps each picture's own; the clamp keeps any combo index inside
    // the table.
    static const char* const formats[] = {"", "jpeg", "png", "webp"};
    StampOutput output;
    output.format = formats[std::clamp(batchFormat_->currentIndex(), 0, 3)];
    output.quality = saveQuality_->value();
    // Metadata is kept only when combo entry 1 is chosen.
    output.keepMetadata = batchMetadata_->currentIndex() == 1;
    return output;
}
