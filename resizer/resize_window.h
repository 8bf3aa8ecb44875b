#pragma once

#include "app/app_context.h"
#include "app/batch_runner.h"
#include "resizer/resize_pipeline.h"

#include <QDialog>
#include <cstdint>

class DrawingCanvas;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The batch picture resizer: redraws every JPEG, GIF and BMP picture of a source folder at the
// chosen size with a strip cut off at the bottom, as numbered JPEG files in a target folder;
// a preview does the same for one chosen picture and opens the result.
class ResizeWindow : public QDialog {
    Q_OBJECT
public:
    explicit ResizeWindow(AppContext context, QWidget* parent = nullptr);
    ~ResizeWindow() override;

public Q_SLOTS:
    void ChooseSourceFolder();
    void ChooseTargetFolder();
    // 按钮1: runs the batch, or, while one runs (the button then reads "停止"), stops it after
    // the pictures under way.
    void RunBatchResize();
    void PreviewResize();
    // Closing the window while a batch runs stops it: the pictures under way are finished
    // whole, no other one starts, and nothing more is said.
    void done(int result) override;

private:
    struct Sizes {
        int32_t width = 0;
        int32_t height = 0;
        int32_t strip = 0;
    };
    void buildControls();
    Sizes readSizes() const;
    // Picture index of gPictureFiles with the sizes and target folder in force now.
    BatchItem prepareBatchItem(int index);

    AppContext context_;
    QLineEdit* widthEdit_ = nullptr;   // 编辑框1
    QLineEdit* heightEdit_ = nullptr;  // 编辑框2
    QLineEdit* stripEdit_ = nullptr;   // 编辑框5
    QLineEdit* sourceEdit_ = nullptr;  // 编辑框3
    QLineEdit* targetEdit_ = nullptr;  // 编辑框4
    DrawingCanvas* canvas_ = nullptr;  // 画板1
    QProgressBar* progress_ = nullptr; // 进度条1
    QPushButton* runButton_ = nullptr; // 按钮1
    BatchRunner runner_;
    bool closed_ = false; // the window was closed while a batch ran
};
