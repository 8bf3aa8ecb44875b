#include "watermark/watermark_window.h"

#include "platform/run_watch.h"

#include "app/desktop.h"
#include "app/folder_check.h"
#include "app/layout.h"
#include "app/picture_loader.h"
#include "app/program_globals.h"
#include "app/runtime.h"
#include "app/settings.h"
#include "app/side_controls.h"
#include "batch/target_check.h"
#include "platform/animation_canvas.h"
#include "platform/animation_object_template.h"
#include "platform/hyperlink_box.h"
#include "watermark/batch_watermark.h"
#include "watermark/export_target.h"
#include "watermark/multi_file_selection.h"
#include "watermark/open_filters.h"
#include "watermark/scale_arithmetic.h"
#include "watermark/text_mark_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>

namespace {

// The designed entry, then every format the picture loader reads and every file.
QString pictureFilter() {
    return pipeFilterText(withEveryPicture(
        {{QStringLiteral("图像文件"), QStringLiteral("*.bmp;*.jpg;*.gif;*.png")}}));
}
const char* const kSaveFilter = "BMP文件|*.bmp|JPG文件|*.jpg";
const char* const kDefaultWatermark = ":/resources/watermark_default.png";

// The drag origin while it has not been taken yet.
constexpr int32_t kOriginNotTaken = -100;

// 32-bit sums and differences that wrap instead of overflowing.
int32_t add32(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) + uint32_t(b));
}
int32_t sub32(int32_t a, int32_t b) {
    return int32_t(uint32_t(a) - uint32_t(b));
}

// The margin of an anchored watermark at start, in pixels of the background.
constexpr int kDefaultMargin = 10;
// Tiles at start: a gap of a fifth of the shorter side, the rows turned 30° upward.
constexpr int kDefaultTileSpacing = 20;
constexpr int kDefaultTileAngle = 30;
// The shorter side a text is drawn for while there is no background.
constexpr int kShorterSideWithoutBackground = 568;

// 保存格式: the designed dialog first, then the formats the composition can be saved in.
enum SaveFormatEntry { kDesignedDialog, kBackgroundFormat, kSaveJpeg, kSavePng, kSaveWebP };

const char* const kRememberedGroup = "watermark";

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

WatermarkWindow::WatermarkWindow(AppContext context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setUpWindow(this, QStringLiteral("真人秀加水印"), 772, 637);
    buildControls();
    buildExtraControls();
    recall();
    setUpKeyboard(this);
}

void WatermarkWindow::buildControls() {
    auto button = [this](const char* name, QRect geometry, const char* caption) {
        return placeControl<QPushButton>(this, name, geometry, QString::fromUtf8(caption));
    };
    connect(button("按钮1", {16, 392, 104, 40}, "访问论坛"), &QPushButton::clicked, this,
            &WatermarkWindow::OpenForum);

    for (auto [name, geometry, text] :
         {std::tuple{"透明标签1", QRect(16, 360, 120, 32), "Zorvelta 工具箱"},
          std::tuple{"透明标签2", QRect(16, 328, 120, 32), "水印合成"}}) {
        auto* label = placeControl<QLabel>(this, name, geometry, QString::fromUtf8(text));
        label->setAttribute(Qt::WA_TranslucentBackground);
    }

    auto* report =
        placeControl<HyperlinkBox>(this, "超级链接框2", {624, 584, 136, 24},
                                   QStringLiteral("如有漏洞,点击这里"), context_.desktop);
    report->setTarget(QUrl(context_.settings.chatContactUrl));

    connect(button("多文件选择", {8, 296, 128, 24}, "多文件选择"), &QPushButton::clicked, this,
            &WatermarkWindow::SelectMultipleFiles);

    placeControl<QLabel>(this, "标签2", {0, 0, 88, 16}, QStringLiteral("图像比例"));
    scaleSlider_ = placeControl<QSlider>(this, "滑块条2", {6, 24, 144, 16}, Qt::Horizontal);
    scaleSlider_->setRange(1, 1000);
    scaleSlider_->setValue(1000);
    scaleSlider_->setPageStep(100);
    connect(scaleSlider_, &QSlider::valueChanged, this, &WatermarkWindow::ApplyScale);

    connect(button("载入背景图", {8, 56, 128, 24}, "载入背景图"), &QPushButton::clicked, this,
            &WatermarkWindow::chooseBackground);

    placeControl<QLabel>(this, "标签1", {8, 102, 64, 12}, QStringLiteral("水印透明度"));
    transparencySlider_ = placeControl<QSlider>(this, "滑块条1", {0, 124, 144, 16}, Qt::Horizontal);
    transparencySlider_->setRange(0, 100);
    transparencySlider_->setValue(50);
    connect(transparencySlider_, &QSlider::valueChanged, this, &WatermarkWindow::applyTransparency);

    verticalBar_ = placeControl<QScrollBar>(this, "纵向滚动条1", {720, 0, 16, 568}, Qt::Vertical);
    horizontalBar_ =
        placeControl<QScrollBar>(this, "横向滚动条1", {152, 568, 568, 16}, Qt::Horizontal);
    for (QScrollBar* bar : {verticalBar_, horizontalBar_}) {
        bar->setRange(0, 0);   // nothing to scroll: no thumb of a range of Qt's own choosing
        bar->setPageStep(568); // one viewport
        bar->setSingleStep(20);
        bar->setEnabled(false);
    }
    connect(verticalBar_, &QScrollBar::valueChanged, this, &WatermarkWindow::scrollVertically);
    connect(horizontalBar_, &QScrollBar::valueChanged, this, &WatermarkWindow::scrollHorizontally);

    viewport_ = placeControl<QFrame>(this, "图片框2", {152, 0, 568, 568});
    viewport_->setFrameShape(QFrame::NoFrame);
    viewport_->setAutoFillBackground(true);
    QPalette grey = viewport_->palette();
    grey.setColor(QPalette::Window, QColor(128, 128, 128));
    viewport_->setPalette(grey);

    canvas_ = placeControl<AnimationCanvas>(viewport_, "显示动画框", {0, 0, 384, 264});
    connect(canvas_, &AnimationCanvas::ObjectPressed, this, &WatermarkWindow::BeginDrag);
    connect(canvas_, &AnimationCanvas::PointerMoved, this, &WatermarkWindow::TrackDrag);
    connect(canvas_, &AnimationCanvas::ObjectReleased, this, &WatermarkWindow::EndDrag);
    connect(canvas_, &AnimationCanvas::ObjectDeactivated, this, &WatermarkWindow::EndDrag);
    // The notifications name the object under the pointer, which need not be the watermark:
    // the pointer can leave it in a quick drag, and the pressed object is re-created at every
    // step. Whatever they name, the button going up ends the drag.
    connect(canvas_, &AnimationCanvas::pressEnded, this,
            [this] { context_.globals.gDragging = 0; });

    connect(button("保存图片", {8, 232, 128, 24}, "保存图片"), &QPushButton::clicked, this,
            &WatermarkWindow::ExportComposition);

    template_ = placeControl<AnimationObjectTemplate>(this, "动画物体1", {552, 104, 104, 96});
    template_->setPicture(loadPictureFile(QString::fromUtf8(kDefaultWatermark)).image);

    connect(button("载入水印", {8, 168, 128, 24}, "载入水印"), &QPushButton::clicked, this,
            &WatermarkWindow::chooseWatermark);

    // Batch watermarking, beside the designed controls.
    batchButton_ = button("批量加水印", {8, 264, 128, 24}, "批量加水印");
    connect(batchButton_, &QPushButton::clicked, this, &WatermarkWindow::runBatchWatermark);
    batchProgress_ = placeControl<QLabel>(this, "批量进度", {8, 440, 136, 20});
    batchProgress_->hide();
    // In the same place while no batch runs: the pictures 多文件选择 chose for it.
    chosenPictures_ = placeControl<QLabel>(this, "已选图片", {8, 440, 136, 20});
    chosenPictures_->hide();
}

// Positions written from code raise no change notification: the caller runs the handler.
void WatermarkWindow::setScalePosition(int position) {
    const QSignalBlocker blocker(scaleSlider_);
    scaleSlider_->setValue(position);
}

void WatermarkWindow::chooseBackground() {
    dialog_.type = CommonFileDialog::Type::Open;
    dialog_.filter = pictureFilter();
    if (!dialog_.Show(context_.desktop, this))
        return;
    LoadBackground(dialog_.fileName);
}

void WatermarkWindow::LoadBackground(const QString& path) {
    PictureLoadResult loaded = loadPictureFile(path);
    if (!loaded.ok()) {
        context_.desktop.MessageBox(this, loaded.error, kErrorMessage);
        return;
    }
    ProgramGlobals& g = context_.globals;
    g.gWatermarkY = 0;
    g.gWatermarkX = 0;
    backgroundPath_ = path;
    backgroundSize_ = loaded.image.size();
    // The whole picture shows at first: a photo of many megapixels is fitted into the view,
    // and the slider cannot shrink it out of sight.
    const int fitted = fittedScale(backgroundSize_, viewport_->size());
    {
        const QSignalBlocker blocker(scaleSlider_);
        scaleSlider_->setMaximum(1000);
        scaleSlider_->setMinimum(lowestScale(backgroundSize_));
        scaleSlider_->setValue(fitted);
    }
    template_->setPicture(std::move(loaded.image));
    template_->setScale(fitted); // the background starts at the scale the slider shows
    template_->setLayer(1);
    // The earlier background would stay around a smaller new one and in every export.
    canvas_->DestroyCanvasObject(g.gBackgroundObject);
    g.gBackgroundObject = canvas_->CreateCanvasObject(*template_, 0, 0, true);
    // A text is drawn for the new picture's size, tiles cover the new picture.
    if (textMark_ || tiled())
        refreshMark();
    placeOnBackground();
    // The watermark follows at the same scale, where the saved picture will have it, rather
    // than keeping an earlier scale until it is next dragged.
    PlaceWatermark(shownPosition(g.gMovedX, fitted), shownPosition(g.gMovedY, fitted));
    // A new picture is shown from its top-left corner.
    for (QScrollBar* bar : {verticalBar_, horizontalBar_}) {
        const QSignalBlocker blocker(bar);
        bar->setValue(0);
    }
    FitCanvas();
}

void WatermarkWindow::FitCanvas() {
    const int background = context_.globals.gBackgroundObject;
    canvas_->resize(canvas_->GetObjectWidth(background), canvas_->GetObjectHeight(background));
    FitScrollBar(Qt::Vertical, verticalBar_);
    FitScrollBar(Qt::Horizontal, horizontalBar_);
    canvas_->SetObjectLayer(background, 1);
}

void WatermarkWindow::FitScrollBar(Qt::Orientation dimension, QScrollBar* bar) {
    const bool height = dimension == Qt::Vertical;
    const int canvasExtent = height ? canvas_->height() : canvas_->width();
    const int viewExtent = height ? viewport_->height() : viewport_->width();
    {
        // The range of this canvas, also when it fits (no stale thumb of an earlier picture or
        // scale); the position is clamped into it and the canvas follows below.
        const QSignalBlocker blocker(bar);
        bar->setMaximum(std::max(0, canvasExtent - viewExtent));
    }
    bar->setEnabled(canvasExtent > viewExtent);
    if (height)
        scrollVertically(bar->value());
    else
        scrollHorizontally(bar->value());
}

void WatermarkWindow::scrollVertically(int position) {
    canvas_->move(canvas_->x(), -position);
}

void WatermarkWindow::scrollHorizontally(int position) {
    canvas_->move(-position, canvas_->y());
}

void WatermarkWindow::OpenForum() {
    openWebPage(context_.desktop, this, QUrl(context_.settings.forumUrl));
}

void WatermarkWindow::chooseWatermark() {
    dialog_.type = CommonFileDialog::Type::Open;
    dialog_.filter = pictureFilter();
    if (!dialog_.Show(context_.desktop, this))
        return;
    loadWatermark(dialog_.fileName);
}

void WatermarkWindow::loadWatermark(const QString& path) {
    PictureLoadResult loaded = loadPictureFile(path);
    if (!loaded.ok()) {
        context_.desktop.MessageBox(this, loaded.error, kErrorMessage);
        return;
    }
    template_->setPicture(std::move(loaded.image));
    markPicture_ = template_->picture();
    markPath_ = path;
    textMark_.reset();
    refreshMark();
    showNewMark();
    remember();
}

void WatermarkWindow::showNewMark() {
    watermarkLoaded_ = true;
    template_->setLayer(2);
    ProgramGlobals& g = context_.globals;
    if (anchor_ != Anchor::None && !backgroundSize_.isEmpty()) {
        placeOnBackground();
        ApplyScale();
        return;
    }
    PlaceWatermark(g.gWatermarkX, g.gWatermarkY);
    // A scale change and the export put the watermark at (gMovedX, gMovedY): it must be where
    // the new watermark shows, not where an earlier one was last dragged to.
    const int scale = scaleSlider_->value();
    g.gMovedX = fullSizePosition(g.gWatermarkX, scale);
    g.gMovedY = fullSizePosition(g.gWatermarkY, scale);
}

void WatermarkWindow::PlaceWatermark(int x, int y) {
    // Only a picture the user chose is laid over the background (and saved with it).
    if (watermarkPicture_.isNull())
        return;
    ProgramGlobals& g = context_.globals;
    // Tiles cover the whole background from its corner.
    if (tiled())
        x = y = 0;
    canvas_->DestroyCanvasObject(g.gWatermarkObject);
    // The template may hold a background loaded since; the watermark keeps its own picture.
    template_->setPicture(watermarkPicture_);
    g.gWatermarkObject = canvas_->CreateCanvasObject(*template_, x, y, true);
    canvas_->SetObjectTransparency(g.gWatermarkObject, transparencySlider_->value());
    canvas_->SetObjectLayer(g.gWatermarkObject, 2);
}

void WatermarkWindow::ApplyScale() {
    ProgramGlobals& g = context_.globals;
    const int s = scaleSlider_->value();
    canvas_->ScaleObject(g.gBackgroundObject, s, s);
    template_->setScale(s);
    g.gWatermarkX = g.gMovedX;
    g.gWatermarkY = g.gMovedY;
    PlaceWatermark(shownPosition(g.gWatermarkX, s), shownPosition(g.gWatermarkY, s));
    FitCanvas();
}

void WatermarkWindow::applyTransparency() {
    canvas_->SetObjectTransparency(context_.globals.gWatermarkObject, transparencySlider_->value());
    remember();
}

void WatermarkWindow::BeginDrag(int object) {
    ProgramGlobals& g = context_.globals;
    // Tiles cover the picture wherever they are: there is nothing to drag.
    if (object != g.gWatermarkObject || tiled())
        return;
    g.gDragOriginX = kOriginNotTaken;
    g.gDragOriginY = kOriginNotTaken;
    g.gWatermarkX = canvas_->GetObjectLeft(g.gWatermarkObject);
    g.gWatermarkY = canvas_->GetObjectTop(g.gWatermarkObject);
    g.gDragging = 1;
}

void WatermarkWindow::TrackDrag(int x, int y, int) {
    ProgramGlobals& g = context_.globals;
    // A drag left under way by an earlier opening has no watermark here to move.
    if (g.gDragging != 1 || watermarkPicture_.isNull())
        return;
    if (g.gDragOriginX == kOriginNotTaken || g.gDragOriginY == kOriginNotTaken) {
        g.gDragOriginX = x;
        g.gDragOriginY = y;
        return;
    }
    const int32_t dx = sub32(x, g.gDragOriginX);
    const int32_t dy = sub32(y, g.gDragOriginY);
    // The watermark goes where the pointer took it on screen; the position is kept on the
    // full-size picture, which is how a scale change and the export read it.
    const int32_t shownX = add32(g.gWatermarkX, dx);
    const int32_t shownY = add32(g.gWatermarkY, dy);
    const int scale = scaleSlider_->value();
    g.gMovedX = fullSizePosition(shownX, scale);
    g.gMovedY = fullSizePosition(shownY, scale);
    // Placed by hand now: it follows today's rule, not the place it was snapped to.
    if (anchor_ != Anchor::None) {
        anchor_ = Anchor::None;
        remember();
    }
    PlaceWatermark(shownX, shownY);
    // Keeps the window painting while the pointer moves; further moves and the release are
    // handled in here.
    ProcessEvents();
    const int s = scaleSlider_->value();
    canvas_->ScaleObject(g.gWatermarkObject, s, s);
    ProcessEvents();
}

void WatermarkWindow::EndDrag(int object, int) {
    ProgramGlobals& g = context_.globals;
    if (object == g.gWatermarkObject)
        g.gDragging = 0;
}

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

void WatermarkWindow::SelectMultipleFiles() {
    const QStringList chosen = ::SelectMultipleFiles(this, context_.desktop);
    if (!chosen.isEmpty())
        useBatchPictures(chosen);
}

bool WatermarkWindow::useBatchPictures(const QStringList& chosen) {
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
    if (runner_.running()) {
        runner_.Stop();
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
    hooks.prepare = [&](int index) {
        const QString source = pictures[index];
        BatchItem item;
        item.name = QFileInfo(source).fileName();
        item.work = [stamp, output, source, index, folder,
                     noticeFileDate](const std::atomic_bool& cancelled) {
            return renderStampedPicture(*stamp, output, source, index + 1, folder, cancelled,
                                        noticeFileDate);
        };
        return item;
    };
    hooks.progress = [this](int reported, int total) {
        batchProgress_->setText(QStringLiteral("%1 / %2").arg(reported).arg(total));
    };

    closed_ = false;
    batchButton_->setText(QStringLiteral("停止"));
    chosenPictures_->hide();
    batchProgress_->show();
    RunWatch watch(this, context_.desktop);
    const auto shown = hooks.progress;
    hooks.progress = [&watch, shown](int reported, int total) {
        shown(reported, total);
        watch.progress(reported, total);
    };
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
    const QString head =
        outcome.stopped ? QStringLiteral("批量加水印已停止：") : QStringLiteral("处理完成：");
    const QString note =
        fileDated.isEmpty() ? QString() : QStringLiteral("\n\n") + fileDateNote(fileDated);
    const QString text =
        head + QStringLiteral("%1已加水印，保存在 %2").arg(countSaved(outcome), folder);
    watch.finished(text, folder);
    context_.desktop.MessageBox(this, text + failures + note, failures.isEmpty() ? 0 : 16);
}

void WatermarkWindow::done(int result) {
    if (runner_.running()) {
        // The window stays while the pictures under way finish; the run closes it then.
        closed_ = true;
        closeResult_ = result;
        runner_.Stop();
        batchButton_->setEnabled(false);
        return;
    }
    QDialog::done(result);
}

void WatermarkWindow::buildExtraControls() {
    const QList<QWidget*> designed = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    auto label = [this](const char* name, QRect geometry, const char* caption) {
        return placeControl<QLabel>(this, name, geometry, QString::fromUtf8(caption));
    };
    auto spin = [this](const char* name, QRect geometry, int low, int high, int start) {
        auto* box = placeControl<QSpinBox>(this, name, geometry);
        box->setRange(low, high);
        box->setValue(start);
        return box;
    };

    connect(
        placeControl<QPushButton>(this, "文字水印", {8, 200, 128, 24}, QStringLiteral("文字水印…")),
        &QPushButton::clicked, this, &WatermarkWindow::chooseTextMark);

    // Nine places in a 3 x 3 square, as they lie on the picture.
    label("标签位置", {8, 462, 80, 16}, "水印位置");
    const std::pair<Anchor, const char*> places[] = {
        {Anchor::NorthWest, "↖"}, {Anchor::North, "↑"},  {Anchor::NorthEast, "↗"},
        {Anchor::West, "←"},      {Anchor::Centre, "●"}, {Anchor::East, "→"},
        {Anchor::SouthWest, "↙"}, {Anchor::South, "↓"},  {Anchor::SouthEast, "↘"},
    };
    for (int i = 0; i < 9; ++i) {
        const auto [anchor, arrow] = places[i];
        const QByteArray name = "锚点" + anchorWord(anchor).toLatin1();
        auto* button = placeControl<QToolButton>(this, name.constData(),
                                                 {8 + 27 * (i % 3), 480 + 23 * (i / 3), 26, 22});
        button->setText(QString::fromUtf8(arrow));
        button->setToolTip(QStringLiteral("把水印放到这里，离边缘“边距”像素"));
        connect(button, &QToolButton::clicked, this,
                [this, anchor = anchor] { snapToAnchor(anchor); });
    }
    label("标签边距", {94, 480, 52, 16}, "边距");
    margin_ = spin("边距", {94, 500, 54, 22}, 0, 100000, kDefaultMargin);
    connect(margin_, &QSpinBox::valueChanged, this, [this] {
        if (anchor_ != Anchor::None)
            snapToAnchor(anchor_);
        remember();
    });

    tile_ = placeControl<QCheckBox>(this, "平铺", {8, 590, 52, 22}, QStringLiteral("平铺"));
    label("标签间距", {62, 590, 38, 22}, "间距%");
    tileSpacing_ = spin("间距", {100, 590, 52, 22}, 0, 100, kDefaultTileSpacing);
    label("标签角度", {158, 590, 30, 22}, "角度");
    tileAngle_ = spin("平铺角度", {188, 590, 56, 22}, -90, 90, kDefaultTileAngle);
    connect(tile_, &QCheckBox::toggled, this, &WatermarkWindow::applyTiling);
    connect(tileSpacing_, &QSpinBox::valueChanged, this, &WatermarkWindow::applyTiling);
    connect(tileAngle_, &QSpinBox::valueChanged, this, &WatermarkWindow::applyTiling);

    label("标签保存格式", {252, 590, 54, 22}, "保存格式");
    saveFormat_ = placeControl<QComboBox>(this, "保存格式", {306, 590, 110, 22});
    saveFormat_->addItems({QStringLiteral("BMP/JPG"), QStringLiteral("同背景图"),
                           QStringLiteral("JPEG"), QStringLiteral("PNG"), QStringLiteral("WebP")});
    label("标签质量", {422, 590, 30, 22}, "质量");
    saveQuality_ = spin("质量", {452, 590, 52, 22}, 1, 100, kJpegQuality);
    connect(saveFormat_, &QComboBox::currentIndexChanged, this, &WatermarkWindow::remember);
    connect(saveQuality_, &QSpinBox::valueChanged, this, &WatermarkWindow::remember);

    label("标签批量输出", {8, 614, 54, 20}, "批量输出");
    batchFormat_ = placeControl<QComboBox>(this, "批量输出", {62, 614, 96, 20});
    batchFormat_->addItems({QStringLiteral("原格式"), QStringLiteral("JPEG"), QStringLiteral("PNG"),
                            QStringLiteral("WebP")});
    label("标签元数据", {168, 614, 44, 20}, "元数据");
    batchMetadata_ = placeControl<QComboBox>(this, "元数据", {212, 614, 110, 20});
    batchMetadata_->addItems({QStringLiteral("去除"), QStringLiteral("保留（方向归正）")});
    connect(batchFormat_, &QComboBox::currentIndexChanged, this, &WatermarkWindow::remember);
    connect(batchMetadata_, &QComboBox::currentIndexChanged, this, &WatermarkWindow::remember);

    connect(
        placeControl<QPushButton>(this, "恢复默认", {520, 614, 90, 20}, QStringLiteral("恢复默认")),
        &QPushButton::clicked, this, &WatermarkWindow::restoreDefaults);

    QList<QWidget*> beside;
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!designed.contains(control) && (control->focusPolicy() & Qt::TabFocus))
            beside << control;
    keepBesideTabRound(this, beside);
}

StampOutput WatermarkWindow::batchOutput() const {
    static const char* const formats[] = {"", "jpeg", "png", "webp"};
    StampOutput output;
    output.format = formats[std::clamp(batchFormat_->currentIndex(), 0, 3)];
    output.quality = saveQuality_->value();
    output.keepMetadata = batchMetadata_->currentIndex() == 1;
    return output;
}

bool WatermarkWindow::tiled() const {
    return tile_ && tile_->isChecked();
}

TileGrid WatermarkWindow::tileGrid() const {
    const int shorter = std::min(backgroundSize_.width(), backgroundSize_.height());
    return {int(std::lround(shorter * tileSpacing_->value() / 100.0)), tileAngle_->value()};
}

void WatermarkWindow::refreshMark() {
    if (textMark_) {
        const int shorter = backgroundSize_.isEmpty()
                                ? kShorterSideWithoutBackground
                                : std::min(backgroundSize_.width(), backgroundSize_.height());
        const QString text =
            expandPlaceholders(textMark_->text, placeholderValuesFor(backgroundPath_, 1));
        markPicture_ = renderTextMark(*textMark_, text, shorter);
    }
    watermarkPicture_ = tiled() && !backgroundSize_.isEmpty() && !markPicture_.isNull()
                            ? tileLayer(backgroundSize_, markPicture_, tileGrid())
                            : markPicture_;
}

void WatermarkWindow::placeOnBackground() {
    if (watermarkPicture_.isNull() || backgroundSize_.isEmpty())
        return;
    ProgramGlobals& g = context_.globals;
    // Snapped to a place: the same place on this picture. Otherwise a smaller background than
    // the last one may end before the watermark's position: it is moved in to lie wholly on
    // the picture (as far in as its size allows), or it would show and be saved nowhere.
    const QPoint at =
        anchor_ != Anchor::None
            ? placeAtAnchor(backgroundSize_, watermarkPicture_.size(), anchor_, margin_->value())
            : keepInside(QPoint(g.gMovedX, g.gMovedY), watermarkPicture_.size(), backgroundSize_);
    g.gMovedX = at.x();
    g.gMovedY = at.y();
}

void WatermarkWindow::chooseTextMark() {
    TextMarkStyle start = textMark_.value_or(TextMarkStyle{});
    if (start.text.isEmpty())
        start.text = QStringLiteral("{文件名}");
    auto* dialog = new TextMarkDialog(start, context_.desktop, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { applyTextMark(dialog->style()); });
    dialog->open();
}

void WatermarkWindow::applyTextMark(const TextMarkStyle& style) {
    if (style.text.isEmpty())
        return;
    textMark_ = style;
    markPath_.clear();
    refreshMark();
    showNewMark();
    remember();
}

void WatermarkWindow::snapToAnchor(Anchor anchor) {
    anchor_ = anchor;
    if (!watermarkPicture_.isNull() && !backgroundSize_.isEmpty() && !tiled()) {
        placeOnBackground();
        ApplyScale(); // shown at the view's scale from the full-size position
    }
    remember();
}

void WatermarkWindow::applyTiling() {
    remember();
    if (markPicture_.isNull())
        return;
    refreshMark();
    placeOnBackground();
    ApplyScale();
}

void WatermarkWindow::restoreDefaults() {
    ProgramGlobals& g = context_.globals;
    canvas_->DestroyCanvasObject(g.gWatermarkObject);
    g.gWatermarkObject = 0;
    markPicture_ = QImage();
    watermarkPicture_ = QImage();
    watermarkLoaded_ = false;
    textMark_.reset();
    markPath_.clear();
    anchor_ = Anchor::None;
    {
        // Put back without a handler for each: the watermark is gone already.
        const QSignalBlocker blockers[] = {QSignalBlocker(transparencySlider_),
                                           QSignalBlocker(margin_),
                                           QSignalBlocker(tile_),
                                           QSignalBlocker(tileSpacing_),
                                           QSignalBlocker(tileAngle_),
                                           QSignalBlocker(saveFormat_),
                                           QSignalBlocker(saveQuality_),
                                           QSignalBlocker(batchFormat_),
                                           QSignalBlocker(batchMetadata_)};
        transparencySlider_->setValue(50);
        margin_->setValue(kDefaultMargin);
        tile_->setChecked(false);
        tileSpacing_->setValue(kDefaultTileSpacing);
        tileAngle_->setValue(kDefaultTileAngle);
        saveFormat_->setCurrentIndex(kDesignedDialog);
        saveQuality_->setValue(kJpegQuality);
        batchFormat_->setCurrentIndex(0);
        batchMetadata_->setCurrentIndex(0);
    }
    if (QSettings* store = context_.remembered)
        store->remove(QString::fromLatin1(kRememberedGroup));
}

void WatermarkWindow::remember() {
    QSettings* store = context_.remembered;
    if (!store || recalling_)
        return;
    store->beginGroup(QString::fromLatin1(kRememberedGroup));
    store->setValue(QStringLiteral("markPicture"), markPath_);
    store->setValue(QStringLiteral("text"), textMark_ ? textMark_->text : QString());
    const TextMarkStyle style = textMark_.value_or(TextMarkStyle{});
    store->setValue(QStringLiteral("font"), style.family);
    store->setValue(QStringLiteral("size"), style.sizePercent);
    store->setValue(QStringLiteral("colour"), style.colour.name());
    store->setValue(QStringLiteral("effect"), int(style.effect));
    store->setValue(QStringLiteral("angle"), style.angle);
    store->setValue(QStringLiteral("transparency"), transparencySlider_->value());
    store->setValue(QStringLiteral("anchor"), anchorWord(anchor_));
    store->setValue(QStringLiteral("margin"), margin_->value());
    store->setValue(QStringLiteral("tile"), tile_->isChecked());
    store->setValue(QStringLiteral("tileSpacing"), tileSpacing_->value());
    store->setValue(QStringLiteral("tileAngle"), tileAngle_->value());
    store->setValue(QStringLiteral("saveFormat"), saveFormat_->currentIndex());
    store->setValue(QStringLiteral("quality"), saveQuality_->value());
    store->setValue(QStringLiteral("batchFormat"), batchFormat_->currentIndex());
    store->setValue(QStringLiteral("metadata"), batchMetadata_->currentIndex());
    store->endGroup();
}

void WatermarkWindow::recall() {
    QSettings* store = context_.remembered;
    if (!store)
        return;
    recalling_ = true;
    store->beginGroup(QString::fromLatin1(kRememberedGroup));
    const auto number = [store](const char* key, int fallback) {
        return store->value(QString::fromLatin1(key), fallback).toInt();
    };
    transparencySlider_->setValue(number("transparency", transparencySlider_->value()));
    margin_->setValue(number("margin", kDefaultMargin));
    tileSpacing_->setValue(number("tileSpacing", kDefaultTileSpacing));
    tileAngle_->setValue(number("tileAngle", kDefaultTileAngle));
    tile_->setChecked(store->value(QStringLiteral("tile"), false).toBool());
    saveFormat_->setCurrentIndex(std::clamp(number("saveFormat", kDesignedDialog), 0, 4));
    saveQuality_->setValue(number("quality", kJpegQuality));
    batchFormat_->setCurrentIndex(std::clamp(number("batchFormat", 0), 0, 3));
    batchMetadata_->setCurrentIndex(std::clamp(number("metadata", 0), 0, 1));
    anchor_ = anchorFromWord(store->value(QStringLiteral("anchor")).toString());
    const QString text = store->value(QStringLiteral("text")).toString();
    const QString markPicture = store->value(QStringLiteral("markPicture")).toString();
    TextMarkStyle style;
    style.text = text;
    style.family = store->value(QStringLiteral("font")).toString();
    style.sizePercent = store->value(QStringLiteral("size"), style.sizePercent).toDouble();
    style.colour =
        QColor::fromString(store->value(QStringLiteral("colour"), style.colour.name()).toString());
    if (!style.colour.isValid())
        style.colour = TextMarkStyle{}.colour;
    style.effect = TextEffect(std::clamp(number("effect", int(style.effect)), 0, 2));
    style.angle = std::clamp(number("angle", 0), -90, 90);
    store->endGroup();
    if (!text.isEmpty())
        applyTextMark(style);
    else if (!markPicture.isEmpty() && QFileInfo::exists(markPicture))
        loadWatermark(markPicture);
    recalling_ = false;
}
