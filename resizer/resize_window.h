#pragma once

#include "app/app_context.h"
#include "batch/batch_runner.h"
#include "resizer/resize_batch.h"
#include "resizer/resize_options.h"
#include "resizer/resize_pipeline.h"

#include <QDialog>
#include <cstdint>
#include <memory>
#include <utility>

class DrawingCanvas;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The batch picture resizer: redraws every JPEG, GIF and BMP picture of a source folder at the
// chosen size with a strip cut off at the bottom, as numbered JPEG files in a target folder;
// a preview does the same for one chosen picture and opens the result. 选项… adds fit and fill,
// other formats, kept names, subfolders, metadata, a target size and several sizes; at their
// defaults the batch is the designed one.
class ResizeWindow : public QDialog {
    Q_OBJECT
public:
    explicit ResizeWindow(AppContext context, QWidget* parent = nullptr);
    ~ResizeWindow() override;

public Q_SLOTS:
    void ChooseSourceFolder();
    void ChooseTargetFolder();
    // 按钮1: runs the batch with the sizes and folders in the boxes when it starts, or, while one
    // runs (the button then reads "停止"), stops it.
    void RunBatchResize();
    void PreviewResize();
    // 选项…: the batch's options beyond the sizes, confirmed in their dialog.
    void openOptions();
    const ResizeOptions& options() const { return options_; }
    // A source folder given from outside (a drop, the command line); refused (false) while a
    // batch runs.
    bool useSourceFolder(const QString& folder);
    bool batchRunning() const { return runner_.running(); }
    // Closing the window while a batch runs stops it: no other picture starts, the pictures
    // under way are left whole or not at all, and nothing more is said.
    void done(int result) override;

private:
    struct Sizes {
        int32_t width = 0;
        int32_t height = 0;
        int32_t strip = 0;
    };
    void buildControls();
    Sizes readSizes() const;
    // While a batch runs, the boxes and buttons that feed it cannot be changed.
    void lockBatchInputs(bool locked);
    // The strip belongs to the designed stretch: with fit or fill its box is shown unused.
    bool stripUsed() const { return options_.mode == ResizeMode::Stretch; }
    void showStripUse();
    // The closing message of a run, offering to open the target folder.
    void sayDone(const QString& text, int style, const QString& target);
    // The boxes and options from, and to, the remembered store (when there is one).
    void recall();
    // The boxes whose texts are remembered, each with its key in the store.
    QList<std::pair<const char*, QLineEdit*>> rememberedBoxes() const;
    void remember() const;

    AppContext context_;
    QLineEdit* widthEdit_ = nullptr;            // 编辑框1
    QLineEdit* heightEdit_ = nullptr;           // 编辑框2
    QLineEdit* stripEdit_ = nullptr;            // 编辑框5
    QWidget* stripLabel_ = nullptr;             // 标签5
    QLineEdit* sourceEdit_ = nullptr;           // 编辑框3
    QLineEdit* targetEdit_ = nullptr;           // 编辑框4
    DrawingCanvas* canvas_ = nullptr;           // 画板1
    QProgressBar* progress_ = nullptr;          // 进度条1
    QPushButton* runButton_ = nullptr;          // 按钮1
    QPushButton* chooseSourceButton_ = nullptr; // 按钮2
    QPushButton* chooseTargetButton_ = nullptr; // 按钮3
    QPushButton* optionsButton_ = nullptr;      // 选项…
    ResizeOptions options_;
    BatchRunner runner_;
    bool closed_ = false; // the window was closed while a batch ran
    int closeResult_ = 0; // and how
};
