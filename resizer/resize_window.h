#pragma once

#include "app/app_context.h"
#include "resizer/resize_pipeline.h"

#include <QDialog>
#include <cstdint>
#include <future>

class DrawingCanvas;
class QLineEdit;
class QProgressBar;
class QThreadPool;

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
    void BuildControls();
    Sizes ReadSizes() const;
    // Hands one picture to the worker threads; its result comes through the future.
    std::future<RenderResult> StartRendering(const RenderJob& job);

    AppContext context_;
    QLineEdit* widthEdit_ = nullptr;   // 编辑框1
    QLineEdit* heightEdit_ = nullptr;  // 编辑框2
    QLineEdit* stripEdit_ = nullptr;   // 编辑框5
    QLineEdit* sourceEdit_ = nullptr;  // 编辑框3
    QLineEdit* targetEdit_ = nullptr;  // 编辑框4
    DrawingCanvas* canvas_ = nullptr;  // 画板1
    QProgressBar* progress_ = nullptr; // 进度条1
    QThreadPool* workers_ = nullptr;   // renders the pictures of a batch
    bool running_ = false;
    bool stopRequested_ = false;
};
