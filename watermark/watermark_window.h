#pragma once

#include "app/app_context.h"
#include "batch/batch_runner.h"
#include "watermark/batch_watermark.h"
#include "watermark/common_file_dialog.h"
#include "watermark/composer_settings.h"
#include "watermark/mark_layout.h"
#include "watermark/text_mark.h"

#include <QDialog>
#include <QImage>

#include <optional>
#include <utility>

class AnimationCanvas;
class AnimationObjectTemplate;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollBar;
class QSlider;
class QSpinBox;

// The composer: a background picture on an animation canvas inside a fixed viewport, a
// translucent watermark over it that the user drags into place, a scale for the view, and
// the composition saved at full size. The watermark's state lives in the program globals,
// so it outlives the window.
class WatermarkWindow : public QDialog {
    Q_OBJECT
public:
    explicit WatermarkWindow(AppContext context, QWidget* parent = nullptr);

public slots:
    // 载入背景图: asks for a picture and loads it as the background.
    void chooseBackground();
    // Loads the picture at path as the background (removing the earlier one) at full size;
    // a watermark shown at a reduced scale goes to full size with it.
    void LoadBackground(const QString& path);
    // Sizes the canvas to the background object and fits both scroll bars to it.
    void FitCanvas();
    // Enables and ranges one bar for the canvas's height (Qt::Vertical) or width.
    void FitScrollBar(Qt::Orientation dimension, QScrollBar* bar);
    void scrollVertically(int position);
    void scrollHorizontally(int position);
    // 按钮1: the support forum.
    void OpenForum();

    // 载入水印: asks for a picture and lays it over the background as the watermark.
    void chooseWatermark();
    void loadWatermark(const QString& path);
    // Replaces the watermark object by a new one at (x, y), in canvas pixels; does nothing
    // while no watermark picture was loaded.
    void PlaceWatermark(int x, int y);
    // 滑块条2 moved: re-scales the background and re-places the watermark.
    void ApplyScale();
    // 滑块条1 moved.
    void applyTransparency();
    // The drag: pressed, pointer moved, released or deactivated.
    void BeginDrag(int object);
    void TrackDrag(int x, int y, int reserved);
    void EndDrag(int object, int reserved);

    // 保存图片: saves the composition at full size as BMP or JPEG.
    void ExportComposition();
    // 多文件选择: the pictures chosen become the ones 批量加水印 stamps (shown as "已选 n 张图片").
    void SelectMultipleFiles();
    // The pictures 批量加水印 stamps, given from outside (a drop, the command line) as
    // 多文件选择 gives them; refused (false) while a batch runs.
    bool useBatchPictures(const QStringList& pictures);
    bool batchRunning() const { return runner_.running(); }
    // 批量加水印: puts the watermark, as placed on the background, on every picture chosen with
    // 多文件选择 (else the user picks them now), into a folder the user picks; while a batch runs
    // (the button then reads "停止"), stops it after the pictures under way.
    void runBatchWatermark();
    // Beside the designed controls: a text instead of a picture, nine places to snap the
    // watermark to, tiling, the saved format, and the remembered settings.

    // 文字水印…: asks for the text and its style (the dialog stays open over the window).
    void chooseTextMark();
    // Makes the text the watermark, drawn for the background's size, in place of a picture.
    void applyTextMark(const TextMarkStyle& style);
    // Snaps the watermark to that place on the background, 边距 pixels in from its edges; it
    // stays there on a later background until it is dragged by hand.
    void snapToAnchor(Anchor anchor);
    // 平铺, 间距 or 平铺角度 changed: the watermark repeated over the whole background or not.
    void applyTiling();
    // 恢复默认: the controls as the design starts them, no watermark, nothing remembered.
    void restoreDefaults();

    // Closing the window while a batch runs stops it: the pictures under way are finished
    // whole, no other one starts, and nothing more is said.
    void done(int result) override;

private:
    void buildControls();
    void buildExtraControls();
    // The watermark picture again from the mark (a text is drawn anew for the background),
    // tiled when 平铺 is on.
    void refreshMark();
    // A new mark (picture or text) is shown where the last one was.
    void showNewMark();
    // The position the watermark takes on the full-size background: anchored, or kept inside.
    void placeOnBackground();
    bool tiled() const;
    TileGrid tileGrid() const;
    // The output options of a batch, as the controls give them.
    StampOutput batchOutput() const;
    // What the controls beside the designed ones hold, and back into them.
    ComposerSettings settings() const;
    void showSettings(const ComposerSettings& settings);
    void recall();
    void remember();
    void setScalePosition(int position);
    // The watermark as the export would lay it at full scale.
    WatermarkStamp captureStamp();

    AppContext context_;
    CommonFileDialog dialog_; // 通用对话框1: never shown as a control of its own
    // The watermark's own picture, whatever the template holds; null until the user loads one
    // in this opening of the window, and until then there is no watermark to place.
    QImage watermarkPicture_;
    // The single mark at full size: the user's picture or the text drawn for the background.
    QImage markPicture_;
    std::optional<TextMarkStyle> textMark_;
    QString markPath_; // the picture file of a picture mark
    QString backgroundPath_;
    QSize backgroundSize_;
    Anchor anchor_ = Anchor::None;
    bool recalling_ = false; // the remembered values are being put back into the controls
    // The mark's remembered place (background, mark), kept until this opening places one.
    std::pair<QSize, QRect> rememberedPlace_;
    QSpinBox* margin_ = nullptr;
    QCheckBox* tile_ = nullptr;
    QSpinBox* tileSpacing_ = nullptr; // per cent of the background's shorter side
    QSpinBox* tileAngle_ = nullptr;
    QComboBox* saveFormat_ = nullptr;
    QSpinBox* saveQuality_ = nullptr;
    QComboBox* batchFormat_ = nullptr;   // 批量输出
    QComboBox* batchMetadata_ = nullptr; // 元数据
    AnimationCanvas* canvas_ = nullptr;
    AnimationObjectTemplate* template_ = nullptr;
    QFrame* viewport_ = nullptr;
    QSlider* scaleSlider_ = nullptr;
    QSlider* transparencySlider_ = nullptr;
    QScrollBar* verticalBar_ = nullptr;
    QScrollBar* horizontalBar_ = nullptr;
    QPushButton* batchButton_ = nullptr; // 批量加水印
    QLabel* batchProgress_ = nullptr;    // "i / n" while a batch runs
    QLabel* chosenPictures_ = nullptr;   // 已选图片
    QStringList batchPictures_;          // chosen with 多文件选择
    BatchRunner runner_;
    bool watermarkLoaded_ = false; // the user loaded a watermark picture in this opening
    bool closed_ = false;          // the window was closed while a batch ran
    int closeResult_ = 0;          // and how
};
