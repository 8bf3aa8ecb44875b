#include "resizer/resize_window.h"

#include "app/desktop.h"
#include "app/folder_check.h"
#include "app/layout.h"
#include "app/program_globals.h"
#include "app/runtime.h"
#include "app/settings.h"
#include "app/text.h"
#include "platform/drawing_canvas.h"
#include "platform/hyperlink_box.h"
#include "resizer/picture_collection.h"
#include "resizer/resize_pipeline.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>

ResizeWindow::ResizeWindow(AppContext context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setUpWindow(this, QStringLiteral("图片处理功能"), 526, 207);
    buildControls();
    setUpKeyboard(this);
}

ResizeWindow::~ResizeWindow() = default;

void ResizeWindow::buildControls() {
    auto* report =
        placeControl<HyperlinkBox>(this, "超级链接框2", {376, 0, 136, 24},
                                   QStringLiteral("如有漏洞,点击这里"), context_.desktop);
    report->setTarget(QUrl(context_.settings.chatContactUrl));

    auto button = [this](const char* name, QRect geometry, const QString& caption) {
        auto* b = placeControl<QPushButton>(this, name, geometry, caption);
        // Enter in a number box must not start a preview or a batch by itself.
        b->setAutoDefault(false);
        return b;
    };

    placeControl<QLabel>(this, "标签1", {16, 8, 72, 24}, QStringLiteral("处理后宽度："));
    widthEdit_ = placeControl<QLineEdit>(this, "编辑框1", {96, 8, 48, 20}, QStringLiteral("670"));
    canvas_ = placeControl<DrawingCanvas>(this, "画板1", {208, 24, 152, 16});
    canvas_->hide();
    placeControl<QLabel>(this, "标签2", {16, 32, 72, 24}, QStringLiteral("处理后高度："));
    heightEdit_ = placeControl<QLineEdit>(this, "编辑框2", {96, 32, 48, 20}, QStringLiteral("990"));
    connect(button("按钮4", {208, 48, 80, 32}, QStringLiteral("预览")), &QPushButton::clicked, this,
            &ResizeWindow::PreviewResize);
    runButton_ = button("按钮1", {352, 48, 80, 32}, QStringLiteral("批处理"));
    connect(runButton_, &QPushButton::clicked, this, &ResizeWindow::RunBatchResize);
    placeControl<QLabel>(this, "标签5", {16, 56, 80, 24}, QStringLiteral("删除底部高度"));
    stripEdit_ = placeControl<QLineEdit>(this, "编辑框5", {96, 56, 48, 20}, QStringLiteral("40"));
    placeControl<QLabel>(this, "标签3", {8, 96, 80, 24}, QStringLiteral("源文件目录："));
    sourceEdit_ = placeControl<QLineEdit>(this, "编辑框3", {88, 96, 376, 20});
    auto* chooseSource = chooseSourceButton_ =
        button("按钮2", {472, 96, 40, 24}, QStringLiteral("选择"));
    connect(chooseSource, &QPushButton::clicked, this, &ResizeWindow::ChooseSourceFolder);
    pairWithInput(chooseSource, sourceEdit_);
    placeControl<QLabel>(this, "标签4", {8, 128, 72, 24}, QStringLiteral("处理后目录："));
    targetEdit_ = placeControl<QLineEdit>(this, "编辑框4", {88, 128, 376, 20});
    auto* chooseTarget = chooseTargetButton_ =
        button("按钮3", {472, 128, 40, 24}, QStringLiteral("选择"));
    connect(chooseTarget, &QPushButton::clicked, this, &ResizeWindow::ChooseTargetFolder);
    pairWithInput(chooseTarget, targetEdit_);
    progress_ = placeControl<QProgressBar>(this, "进度条1", {8, 160, 456, 16});
    progress_->setTextVisible(false);
    progress_->setFormat(QStringLiteral("%v / %m"));
}

ResizeWindow::Sizes ResizeWindow::readSizes() const {
    return {truncateToInt32(ToNumber(widthEdit_->text())),
            truncateToInt32(ToNumber(heightEdit_->text())),
            truncateToInt32(ToNumber(stripEdit_->text()))};
}

void ResizeWindow::ChooseSourceFolder() {
    // A cancelled browser gives the empty text, which empties the box.
    sourceEdit_->setText(context_.desktop.BrowseForFolder(this, QStringLiteral("请选择源文件夹")));
}

void ResizeWindow::ChooseTargetFolder() {
    targetEdit_->setText(
        context_.desktop.BrowseForFolder(this, QStringLiteral("请选择处理后文件夹")));
}

void ResizeWindow::RunBatchResize() {
    if (runner_.running()) {
        runner_.Stop();
        runButton_->setEnabled(false); // until the pictures under way are done
        return;
    }
    const Sizes sizes = readSizes();
    if (const QString refused = checkResizeSizes(sizes.width, sizes.height, sizes.strip);
        !refused.isEmpty()) {
        context_.desktop.MessageBox(this, refused, kErrorMessage);
        return;
    }

    // Folders that cannot serve are named before anything is written.
    const QString source = sourceEdit_->text();
    const QString target = targetEdit_->text();
    for (const QString& problem : {checkReadableFolder(source, QStringLiteral("源文件目录")),
                                   checkWritableFolder(target, QStringLiteral("处理后目录"))}) {
        if (!problem.isEmpty()) {
            context_.desktop.MessageBox(this, problem, kErrorMessage);
            return;
        }
    }

    QStringList& pictures = context_.globals.gPictureFiles;
    CollectPictures(pictures, source);
    const int count = int(pictures.size());
    if (count == 0) {
        context_.desktop.MessageBox(
            this, QStringLiteral("源文件目录“%1”中没有 JPEG、GIF 或 BMP 图片。").arg(source),
            kPlainMessage);
        return;
    }

    runButton_->setText(QStringLiteral("停止"));
    progress_->setRange(0, count);
    progress_->setValue(0);
    progress_->setTextVisible(true);
    closed_ = false;
    lockBatchInputs(true);

    // The run keeps what the boxes said when it started; they cannot change while it runs.
    const BatchSettings settings{sizes, target};
    BatchRunner::Hooks hooks;
    hooks.prepare = [this, &settings, count](int index) {
        return prepareBatchItem(index, settings, index == count - 1);
    };
    hooks.progress = [this](int reported, int) { progress_->setValue(reported); };
    const BatchOutcome outcome = runner_.run(count, hooks);

    lockBatchInputs(false);
    runButton_->setText(QStringLiteral("批处理"));
    runButton_->setEnabled(true);
    progress_->setTextVisible(false);
    if (closed_)
        return; // nobody is left to tell
    if (!outcome.refused.isEmpty()) {
        context_.desktop.MessageBox(this, QStringLiteral("批处理已停止：") + outcome.refused,
                                    kErrorMessage);
        return;
    }
    const QString failures = describeFailures(outcome.failures);
    const QString head = outcome.stopped ? QStringLiteral("批处理已停止：%1 张图片已保存到 %2")
                                         : QStringLiteral("处理完成：%1 张图片已保存到 %2");
    context_.desktop.MessageBox(this, head.arg(outcome.written.size()).arg(target) + failures,
                                failures.isEmpty() ? 0 : 16);
}

void ResizeWindow::lockBatchInputs(bool locked) {
    // Disabled rather than only read-only: the style then shows at a glance that they are held.
    for (QWidget* input : std::initializer_list<QWidget*>{widthEdit_, heightEdit_, stripEdit_,
                                                          sourceEdit_, targetEdit_,
                                                          chooseSourceButton_, chooseTargetButton_})
        input->setEnabled(!locked);
}

BatchItem ResizeWindow::prepareBatchItem(int index, const BatchSettings& settings,
                                         bool last) {
    BatchItem item;
    const QStringList& pictures = context_.globals.gPictureFiles;
    if (index >= pictures.size()) {
        item.refused = QStringLiteral("图片列表已改变。");
        return item;
    }
    const QString picture = pictures[index];
    item.name = QFileInfo(picture).fileName();
    // Each picture's names and scratch file are fixed here, on this thread.
    RenderJob job{settings.sizes.width,
                  settings.sizes.height,
                  settings.sizes.strip,
                  picture,
                  settings.target + QLatin1Char('/') + QString::number(index + 1),
                  canvasFile(context_.scratch)};
    job.pending = true;
    QPointer<DrawingCanvas> canvas = canvas_;
    item.work = [job, canvas, last](const std::atomic_bool& cancelled) {
        RenderJob mine = job;
        mine.cancelled = &cancelled;
        RenderResult result = renderPicture(mine);
        BatchItemResult done;
        done.error = result.error;
        done.cancelled = result.cancelled;
        if (!result.pending.temporary.isEmpty())
            done.files.append(result.pending);
        if (result.drawn) {
            // The hidden canvas takes each picture's size as it is reported, but only the last
            // picture's drawing is kept: a whole canvas for every picture waiting its turn
            // would double the memory of a run of large pictures, for a control never shown.
            auto surface = std::make_shared<DrawingSurface>();
            if (last) {
                *surface = std::move(result.canvas);
            } else {
                surface->setWidth(result.canvas.size().width());
                surface->setHeight(result.canvas.size().height());
            }
            done.shown = [surface, canvas] {
                if (canvas)
                    canvas->setSurface(*surface);
            };
        }
        return done;
    };
    return item;
}

void ResizeWindow::PreviewResize() {
    const Sizes sizes = readSizes();
    if (const QString refused = checkResizeSizes(sizes.width, sizes.height, sizes.strip);
        !refused.isEmpty()) {
        context_.desktop.MessageBox(this, refused, kErrorMessage);
        return;
    }

    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Open;
    request.owner = this;
    // The picture to preview is most likely one of the batch's.
    request.initialDir = sourceEdit_->text();
    request.filters = {QStringLiteral("图片文件 (*.jpg *.jpeg *.gif *.bmp)"),
                       QStringLiteral("所有文件 (*)")};
    const FileDialogResult chosen = context_.desktop.showFileDialog(request);
    if (!chosen.accepted || chosen.files.isEmpty())
        return;
    const QString chosenPath = chosen.files.first();
    const QString chosenName = QFileInfo(chosenPath).fileName();

    const QByteArray bytes = ReadFile(chosenPath);
    if (bytes.isEmpty()) {
        context_.desktop.MessageBox(
            this, QStringLiteral("无法读取图片“%1”：文件为空或无法打开。").arg(chosenName),
            kErrorMessage);
        return;
    }
    const QString scratch = getScratchFolder(context_.scratch);
    const QString copy = scratch + QStringLiteral("/temp.jpg");
    if (scratch.isEmpty() || !WriteFile(copy, bytes)) {
        context_.desktop.MessageBox(this, QStringLiteral("无法写入临时文件“%1”。").arg(copy),
                                    kErrorMessage);
        return;
    }

    const RenderResult result =
        RenderResizedPicture(sizes.width, sizes.height, sizes.strip, copy,
                             scratch + QStringLiteral("/temp"), context_.scratch);
    if (result.drawn)
        canvas_->setSurface(result.canvas);
    if (!result.ok()) {
        context_.desktop.MessageBox(
            this, QStringLiteral("无法预览“%1”：%2").arg(chosenName, result.error), kErrorMessage);
        return;
    }
    if (!context_.desktop.openFile(result.outputPath))
        context_.desktop.MessageBox(
            this,
            QStringLiteral("无法打开预览图片“%1”：没有能打开它的程序。").arg(result.outputPath),
            kErrorMessage);
}

void ResizeWindow::done(int result) {
    if (runner_.running()) {
        closed_ = true;
        runner_.Stop();
    }
    QDialog::done(result);
}
