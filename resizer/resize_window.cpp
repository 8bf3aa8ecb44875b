#include "resizer/resize_window.h"

#include "app/desktop.h"
#include "app/layout.h"
#include "app/program_globals.h"
#include "app/runtime.h"
#include "app/settings.h"
#include "app/text.h"
#include "platform/drawing_canvas.h"
#include "platform/hyperlink_box.h"
#include "resizer/batch_memory.h"
#include "resizer/picture_collection.h"
#include "resizer/resize_pipeline.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QThreadPool>

#include <algorithm>
#include <deque>
#include <memory>

namespace {

// How many names of failed pictures the closing message lists.
constexpr int kListedFailures = 5;

// Worker threads of a batch: one a core, at most four, as each picture under way holds its
// decoded pixels.
int BatchWorkerCount() {
    return std::clamp(QThread::idealThreadCount(), 1, 4);
}

struct Failure {
    QString name;
    QString error;
};

QString ClosingMessage(const QList<Failure>& failures) {
    QString text = QStringLiteral("处理完成");
    if (failures.isEmpty())
        return text;
    text += QStringLiteral("\n\n%1 张图片处理失败：").arg(failures.size());
    for (qsizetype i = 0; i < failures.size() && i < kListedFailures; ++i)
        text += QLatin1Char('\n') + failures[i].name;
    if (failures.size() > kListedFailures)
        text += QStringLiteral("\n……");
    text += QStringLiteral("\n\n第一个错误：") + failures.first().error;
    return text;
}

} // namespace

ResizeWindow::ResizeWindow(AppContext context, QWidget* parent)
    : QDialog(parent), context_(context) {
    SetUpWindow(this, QStringLiteral("图片处理功能"), 526, 207);
    BuildControls();
    SetUpKeyboard(this);
    workers_ = new QThreadPool(this);
    workers_->setMaxThreadCount(BatchWorkerCount());
}

ResizeWindow::~ResizeWindow() = default;

void ResizeWindow::BuildControls() {
    auto* report =
        PlaceControl<HyperlinkBox>(this, "超级链接框2", {376, 0, 136, 24},
                                   QStringLiteral("如有漏洞,点击这里"), context_.desktop);
    report->setTarget(QUrl(context_.settings.chatContactUrl));

    auto button = [this](const char* name, QRect geometry, const QString& caption) {
        auto* b = PlaceControl<QPushButton>(this, name, geometry, caption);
        // Enter in a number box must not start a preview or a batch by itself.
        b->setAutoDefault(false);
        return b;
    };

    PlaceControl<QLabel>(this, "标签1", {16, 8, 72, 24}, QStringLiteral("处理后宽度："));
    widthEdit_ = PlaceControl<QLineEdit>(this, "编辑框1", {96, 8, 48, 20}, QStringLiteral("670"));
    canvas_ = PlaceControl<DrawingCanvas>(this, "画板1", {208, 24, 152, 16});
    canvas_->hide();
    PlaceControl<QLabel>(this, "标签2", {16, 32, 72, 24}, QStringLiteral("处理后高度："));
    heightEdit_ = PlaceControl<QLineEdit>(this, "编辑框2", {96, 32, 48, 20}, QStringLiteral("990"));
    connect(button("按钮4", {208, 48, 80, 32}, QStringLiteral("预览")), &QPushButton::clicked, this,
            &ResizeWindow::PreviewResize);
    connect(button("按钮1", {352, 48, 80, 32}, QStringLiteral("批处理")), &QPushButton::clicked,
            this, &ResizeWindow::RunBatchResize);
    PlaceControl<QLabel>(this, "标签5", {16, 56, 80, 24}, QStringLiteral("删除底部高度"));
    stripEdit_ = PlaceControl<QLineEdit>(this, "编辑框5", {96, 56, 48, 20}, QStringLiteral("40"));
    PlaceControl<QLabel>(this, "标签3", {8, 96, 80, 24}, QStringLiteral("源文件目录："));
    sourceEdit_ = PlaceControl<QLineEdit>(this, "编辑框3", {88, 96, 376, 20});
    auto* chooseSource = button("按钮2", {472, 96, 40, 24}, QStringLiteral("选择"));
    connect(chooseSource, &QPushButton::clicked, this, &ResizeWindow::ChooseSourceFolder);
    PairWithInput(chooseSource, sourceEdit_);
    PlaceControl<QLabel>(this, "标签4", {8, 128, 72, 24}, QStringLiteral("处理后目录："));
    targetEdit_ = PlaceControl<QLineEdit>(this, "编辑框4", {88, 128, 376, 20});
    auto* chooseTarget = button("按钮3", {472, 128, 40, 24}, QStringLiteral("选择"));
    connect(chooseTarget, &QPushButton::clicked, this, &ResizeWindow::ChooseTargetFolder);
    PairWithInput(chooseTarget, targetEdit_);
    progress_ = PlaceControl<QProgressBar>(this, "进度条1", {8, 160, 456, 16});
    progress_->setTextVisible(false);
}

ResizeWindow::Sizes ResizeWindow::ReadSizes() const {
    return {TruncateToInt32(ToNumber(widthEdit_->text())),
            TruncateToInt32(ToNumber(heightEdit_->text())),
            TruncateToInt32(ToNumber(stripEdit_->text()))};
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
    if (running_) {
        context_.desktop.MessageBox(this, QStringLiteral("批处理正在进行，请等它完成后再开始。"),
                                    16);
        return;
    }
    const Sizes sizes = ReadSizes();
    if (const QString refused = CheckResizeSizes(sizes.width, sizes.height, sizes.strip);
        !refused.isEmpty()) {
        context_.desktop.MessageBox(this, refused, 16);
        return;
    }

    QStringList& pictures = context_.globals.gPictureFiles;
    CollectPictures(pictures, sourceEdit_->text());
    const int count = int(pictures.size());
    if (count > 0) {
        progress_->setMaximum(count);
    } else {
        // A 0..0 range would make the bar an endless "busy" animation: show it empty instead.
        progress_->setMaximum(1);
        progress_->setValue(0);
    }

    running_ = true;
    stopRequested_ = false;
    const BatchMemory memory;
    QList<Failure> failures;
    QString stoppedBy;

    // Pictures are rendered on the worker threads, a few at a time, and reported here in
    // their order. Each picture's sizes and names are read when it is started, on this thread,
    // so a change to the boxes during the run applies to the pictures started after it.
    struct Started {
        QString picture;
        std::future<RenderResult> result;
    };
    std::deque<Started> started; // in number order, not yet reported
    // Twice as many pictures under way as there are workers, so that a worker that is done
    // finds the next picture waiting even while an earlier, slower one holds up the report.
    const qsizetype inFlight = 2 * workers_->maxThreadCount();
    int next = 1;
    const auto startMore = [&] {
        while (!stopRequested_ && stoppedBy.isEmpty() && next <= count && next <= pictures.size() &&
               qsizetype(started.size()) < inFlight) {
            const Sizes now = ReadSizes();
            stoppedBy = CheckResizeSizes(now.width, now.height, now.strip);
            if (!stoppedBy.isEmpty())
                return;
            const QString picture = pictures[next - 1];
            started.push_back({picture, StartRendering({now.width, now.height, now.strip, picture,
                                                        targetEdit_->text() + QLatin1Char('/') +
                                                            QString::number(next),
                                                        CanvasFile()})});
            ++next;
        }
    };

    startMore();
    for (int i = 1; !started.empty(); ++i) {
        Started picture = std::move(started.front());
        started.pop_front();
        // Every picture under way is finished (whole) before the run returns, also after a
        // stop; only what is reported depends on the stop.
        const RenderResult result = picture.result.get();
        if (stopRequested_)
            continue;
        if (result.drawn)
            canvas_->setSurface(result.canvas);
        // A picture that failed keeps its number unused, so the others keep their names.
        if (!result.ok())
            failures.append({QFileInfo(picture.picture).fileName(), result.error});
        progress_->setValue(i);
        ProcessEvents();
        startMore();
    }
    running_ = false;

    if (stopRequested_)
        return; // the window was closed: nobody is left to tell
    if (!stoppedBy.isEmpty()) {
        context_.desktop.MessageBox(this, QStringLiteral("批处理已停止：") + stoppedBy, 16);
        return;
    }
    context_.desktop.MessageBox(this, ClosingMessage(failures), failures.isEmpty() ? 0 : 16);
}

std::future<RenderResult> ResizeWindow::StartRendering(const RenderJob& job) {
    auto task =
        std::make_shared<std::packaged_task<RenderResult()>>([job] { return RenderPicture(job); });
    std::future<RenderResult> result = task->get_future();
    workers_->start([task] { (*task)(); });
    return result;
}

void ResizeWindow::PreviewResize() {
    const Sizes sizes = ReadSizes();
    if (const QString refused = CheckResizeSizes(sizes.width, sizes.height, sizes.strip);
        !refused.isEmpty()) {
        context_.desktop.MessageBox(this, refused, 16);
        return;
    }

    FileDialogRequest request; // an open dialog with no filter, as the control comes
    request.mode = FileDialogRequest::Mode::Open;
    request.owner = this;
    const FileDialogResult chosen = context_.desktop.ShowFileDialog(request);
    if (!chosen.accepted || chosen.files.isEmpty())
        return;
    const QString chosenPath = chosen.files.first();
    const QString chosenName = QFileInfo(chosenPath).fileName();

    const QByteArray bytes = ReadFile(chosenPath);
    if (bytes.isEmpty()) {
        context_.desktop.MessageBox(
            this, QStringLiteral("无法读取图片“%1”：文件为空或无法打开。").arg(chosenName), 16);
        return;
    }
    const QString scratch = GetScratchFolder();
    const QString copy = scratch + QStringLiteral("/temp.jpg");
    if (scratch.isEmpty() || !WriteFile(copy, bytes)) {
        context_.desktop.MessageBox(this, QStringLiteral("无法写入临时文件“%1”。").arg(copy), 16);
        return;
    }

    const RenderResult result = RenderResizedPicture(sizes.width, sizes.height, sizes.strip, copy,
                                                     scratch + QStringLiteral("/temp"));
    if (result.drawn)
        canvas_->setSurface(result.canvas);
    if (!result.ok()) {
        context_.desktop.MessageBox(
            this, QStringLiteral("无法预览“%1”：%2").arg(chosenName, result.error), 16);
        return;
    }
    context_.desktop.OpenFile(result.outputPath);
}

void ResizeWindow::done(int result) {
    if (running_)
        stopRequested_ = true;
    QDialog::done(result);
}
