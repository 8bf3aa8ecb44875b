// Beside the designed controls: a text mark, nine places to snap the watermark to, tiling, the
// saved formats, and what the composer remembers.
#include "watermark/watermark_window.h"

#include "app/layout.h"
#include "app/program_globals.h"
#include "app/side_controls.h"
#include "platform/animation_canvas.h"
#include "watermark/scale_arithmetic.h"
#include "watermark/text_mark_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QToolButton>
#include <cmath>

void WatermarkWindow::buildExtraControls() {
    // The controls present before this method runs are the designed ones; this list lets the end
    // of the method pick out only the added controls.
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
    // Button i sits in column i % 3 and row i / 3, 27 by 23 pixels apart; for example, i = 5
    // (East) is column 2, row 1, at (62, 503).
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
    margin_ = spin("边距", {94, 500, 54, 22}, 0, 100000, ComposerSettings{}.margin);
    // A changed margin first moves an anchored mark to the new distance, then stores the settings.
    connect(margin_, &QSpinBox::valueChanged, this, [this] {
        if (anchor_ != Anchor::None)
            snapToAnchor(anchor_);
        remember();
    });

    tile_ = placeControl<QCheckBox>(this, "平铺", {8, 590, 52, 22}, QStringLiteral("平铺"));
    label("标签间距", {62, 590, 38, 22}, "间距%");
    tileSpacing_ = spin("间距", {100, 590, 52, 22}, 0, 100, ComposerSettings{}.tileSpacing);
    label("标签角度", {158, 590, 30, 22}, "角度");
    tileAngle_ = spin("平铺角度", {188, 590, 56, 22}, -90, 90, ComposerSettings{}.tileAngle);
    // Each tiling change stores the settings and, when a mark picture exists, redraws and places
    // the mark again.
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

    // Only added controls that take Tab focus join their own tab round.
    QList<QWidget*> beside;
    for (QWidget* control : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!designed.contains(control) && (control->focusPolicy() & Qt::TabFocus))
            beside << control;
    keepBesideTabRound(this, beside);
}

bool WatermarkWindow::tiled() const {
    // A null tile_ reads as not tiled.
    return tile_ && tile_->isChecked();
}

TileGrid WatermarkWindow::tileGrid() const {
    // Gap in pixels of the background: 1920x1080 at 20% gives lround(216.0) = 216; the angle comes
    // straight from its box.
    const int shorter = std::min(backgroundSize_.width(), backgroundSize_.height());
    return {int(std::lround(shorter * tileSpacing_->value() / 100.0)), tileAngle_->value()};
}

void WatermarkWindow::chooseTextMark() {
    TextMarkStyle start = textMark_.value_or(TextMarkStyle{});
    // An empty text starts the dialog from a default text.
    if (start.text.isEmpty())
        start.text = QStringLiteral("{文件名}");
    // The dialog deletes itself on close and opens window-modal through open(); only acceptance
    // applies its style.
    auto* dialog = new TextMarkDialog(start, context_.desktop, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { applyTextMark(dialog->style()); });
    dialog->open();
}

void WatermarkWindow::applyTextMark(const TextMarkStyle& style) {
    // An empty text is ignored and the current mark stays. Applying a text clears the picture
    // path, so only the text is remembered.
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
    // The anchor is stored even when nothing can be placed yet or tiling is on; the mark moves
    // only with a watermark picture, a background and tiling off.
    if (!watermarkPicture_.isNull() && !backgroundSize_.isEmpty() && !tiled()) {
        placeOnBackground();
        ApplyScale(); // shown at the view's scale from the full-size position
    }
    remember();
}

void WatermarkWindow::applyTiling() {
    // Stored first, so the setting is kept even when there is no mark picture to redraw.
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
    // Clearing the remembered place in memory keeps any later remember from writing the old place
    // back.
    rememberedPlace_ = {};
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
        // With signals blocked, no handler calls remember here; forget then removes the whole
        // group instead of writing defaults.
        showSettings(ComposerSettings{});
    }
    if (QSettings* store = context_.remembered)
        ComposerSettings::forget(*store);
}

ComposerSettings WatermarkWindow::settings() const {
    ComposerSettings settings;
    settings.markPicture = markPath_;
    settings.textMark = textMark_;
    settings.transparency = transparencySlider_->value();
    settings.anchor = anchor_;
    settings.margin = margin_->value();
    settings.tile = tile_->isChecked();
    settings.tileSpacing = tileSpacing_->value();
    settings.tileAngle = tileAngle_->value();
    settings.saveFormat = saveFormat_->currentIndex();
    settings.quality = saveQuality_->value();
    settings.batchFormat = batchFormat_->currentIndex();
    settings.batchMetadata = batchMetadata_->currentIndex();
    // Where the mark lies at full size, as the batch carries it; an opening that has placed
    // none keeps the one remembered.
    const ProgramGlobals& g = context_.globals;
    // With a mark on a background, a tiled mark records the mark picture's size at the origin;
    // otherwise the place uses the moved position through shownPosition at 1000 and the shown
    // watermark's size.
    if (!backgroundSize_.isEmpty() && !watermarkPicture_.isNull()) {
        settings.background = backgroundSize_;
        settings.placed =
            tiled() ? QRect(QPoint(0, 0), markPicture_.size())
                    : QRect(shownPosition(g.gMovedX, 1000), shownPosition(g.gMovedY, 1000),
                            watermarkPicture_.width(), watermarkPicture_.height());
    } else {
        // With no mark placed in this opening, the place read by recall is written back unchanged.
        settings.background = rememberedPlace_.first;
        settings.placed = rememberedPlace_.second;
    }
    return settings;
}

void WatermarkWindow::showSettings(const ComposerSettings& settings) {
    // These setters can fire handlers that call remember; restoreDefaults blocks their signals and
    // recall sets recalling_ first.
    transparencySlider_->setValue(settings.transparency);
    margin_->setValue(settings.margin);
    tileSpacing_->setValue(settings.tileSpacing);
    tileAngle_->setValue(settings.tileAngle);
    tile_->setChecked(settings.tile);
    saveFormat_->setCurrentIndex(settings.saveFormat);
    saveQuality_->setValue(settings.quality);
    batchFormat_->setCurrentIndex(settings.batchFormat);
    batchMetadata_->setCurrentIndex(settings.batchMetadata);
}

void WatermarkWindow::remember() {
    // Nothing is written while recall fills in the controls, so half-restored settings never
    // overwrite the store.
    if (QSettings* store = context_.remembered; store && !recalling_)
        settings().remember(*store);
}

void WatermarkWindow::recall() {
    QSettings* store = context_.remembered;
    if (!store)
        return;
    // Stays set across showSettings and loading the mark, so none of their handlers writes to the
    // store.
    recalling_ = true;
    const ComposerSettings remembered = ComposerSettings::recall(*store);
    // Kept so that settings() can write the remembered place back until this opening places a
    // mark.
    rememberedPlace_ = {remembered.background, remembered.placed};
    showSettings(remembered);
    anchor_ = remembered.anchor;
    // A text mark is preferred; a picture path whose file no longer exists is skipped, leaving no
    // mark.
    if (remembered.textMark)
        applyTextMark(*remembered.textMark);
    else if (!remembered.markPicture.isEmpty() && QFileInfo::exists(remembered.markPicture))
        loadWatermark(remembered.markPicture);
    recalling_ = false;
}
