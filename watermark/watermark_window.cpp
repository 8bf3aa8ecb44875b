#include "watermark/watermark_window.h"

#include "app/desktop.h"
#include "app/folder_check.h"
#include "app/layout.h"
#include "app/program_globals.h"
#include "app/runtime.h"
#include "app/settings.h"
#include "app/side_controls.h"
#include "batch/target_check.h"
#include "picture/picture_loader.h"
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

// The shorter side a text is drawn for while there is no background.
constexpr int kShorterSideWithoutBackground = 568;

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
    remember(); // the mark's place on this picture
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
    if (object == g.gWatermarkObject && g.gDragging == 1) {
        g.gDragging = 0;
        remember(); // the place it was dragged to
    }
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
