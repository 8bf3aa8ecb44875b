#pragma once

#include "app/app_context.h"
#include "app/batch_runner.h"
#include "watermark/common_file_dialog.h"

#include <QDialog>
#include <QImage>

class AnimationCanvas;
class AnimationObjectTemplate;
class QFrame;
class QLabel;
class QPushButton;
struct WatermarkStamp;
class QScrollBar;
class QSlider;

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
    void SelectMultipleFiles();
    // 批量加水印: puts the watermark, as placed on the background, on every picture the user
    // picks, into a folder the user picks; while a batch runs (the button then reads "停止"),
    // stops it after the pictures under way.
    void runBatchWatermark();
    // Closing the window while a batch runs stops it: the pictures under way are finished
    // whole, no other one starts, and nothing more is said.
    void done(int result) override;

private:
    void buildControls();
    void setScalePosition(int position);
    // The watermark as the export would lay it at full scale.
    WatermarkStamp captureStamp();

    AppContext context_;
    CommonFileDialog dialog_; // 通用对话框1: never shown as a control of its own
    // The watermark's own picture, whatever the template holds; null until the user loads one
    // in this opening of the window, and until then there is no watermark to place.
    QImage watermarkPicture_;
    AnimationCanvas* canvas_ = nullptr;
    AnimationObjectTemplate* template_ = nullptr;
    QFrame* viewport_ = nullptr;
    QSlider* scaleSlider_ = nullptr;
    QSlider* transparencySlider_ = nullptr;
    QScrollBar* verticalBar_ = nullptr;
    QScrollBar* horizontalBar_ = nullptr;
    QPushButton* batchButton_ = nullptr; // 批量加水印
    QLabel* batchProgress_ = nullptr;    // "i / n" while a batch runs
    BatchRunner runner_;
    bool watermarkLoaded_ = false; // the user loaded a watermark picture in this opening
    bool closed_ = false;          // the window was closed while a batch ran
    bool selectingFiles_ = false;  // 多文件选择 is still joining a selection
};
