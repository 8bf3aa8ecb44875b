/*
 * The resize dialog: width, height and strip boxes, source and target folders, a preview, a batch
 * run that the same button stops, and an options dialog. The boxes and options are restored from
 * the remembered QSettings group "resize" when the window opens and saved again on each run, on
 * accepted options and on close. RunBatchResize checks the inputs, collects the pictures, builds a
 * ResizeRun and prepares it, then calls runner_.run, which returns only when the batch ends.
 * Meanwhile the button can stop the run and a close is held back through closed_. PreviewResize
 * renders one chosen picture into scratch files and opens the result.
 */
#include "resizer/resize_window.h"

#include "platform/run_watch.h"

#include "app/desktop.h"
#include "app/folder_check.h"
#include "app/layout.h"
#include "app/program_globals.h"
#include "app/runtime.h"
#include "app/settings.h"
#include "app/side_controls.h"
#include "app/text.h"
#include "batch/target_check.h"
#include "picture/picture_metadata.h"
#include "platform/drawing_canvas.h"
#include "platform/hyperlink_box.h"
#include "resizer/output_plan.h"
#include "resizer/picture_collection.h"
#include "resizer/picture_resizer.h"
#include "resizer/resize_batch.h"
#include "resizer/resize_options_dialog.h"
#include "resizer/resize_pipeline.h"
#include "resizer/resize_run.h"
#include "watermark/composer_mark.h"

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>

ResizeWindow::ResizeWindow(AppContext context, QWidget* parent)
    : QDialog(parent), context_(context) {
    setUpWindow(this, QStringLiteral("图片处理功能"), 526, 207);
    // Controls must exist before recall fills their text.
    buildControls();
    setUpKeyboard(this);
    recall();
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
    // Texts such as 670, 990 and 40 remain only when no value is remembered, since recall uses
    // them as its defaults.
    widthEdit_ = placeControl<QLineEdit>(this, "编辑框1", {96, 8, 48, 20}, QStringLiteral("670"));
    // Hidden; it only receives the designed batch's and the preview's drawings.
    canvas_ = placeControl<DrawingCanvas>(this, "画板1", {208, 24, 152, 16});
    canvas_->hide();
    placeControl<QLabel>(this, "标签2", {16, 32, 72, 24}, QStringLiteral("处理后高度："));
    heightEdit_ = placeControl<QLineEdit>(this, "编辑框2", {96, 32, 48, 20}, QStringLiteral("990"));
    connect(button("按钮4", {208, 48, 80, 32}, QStringLiteral("预览")), &QPushButton::clicked, this,
            &ResizeWindow::PreviewResize);
    // This button also stops a running batch and shows "停止" meanwhile.
    runButton_ = button("按钮1", {352, 48, 80, 32}, QStringLiteral("批处理"));
    connect(runButton_, &QPushButton::clicked, this, &ResizeWindow::RunBatchResize);
    stripLabel_ =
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
    // Right of 批处理, in the row of the two action buttons: no designed control moves.
    optionsButton_ = button("选项按钮", {440, 48, 72, 32}, QStringLiteral("选项…"));
    connect(optionsButton_, &QPushButton::clicked, this, &ResizeWindow::openOptions);
    keepBesideTabRound(this, {optionsButton_});
    optionsButton_->setToolTip(QStringLiteral("批处理选项（Ctrl+Tab）"));
    // The text is shown only while a run is going; the range is set to the picture count.
    progress_ = placeControl<QProgressBar>(this, "进度条1", {8, 160, 456, 16});
    progress_->setTextVisible(false);
    progress_->setFormat(QStringLiteral("%v / %m"));
}

ResizeWindow::Sizes ResizeWindow::readSizes() const {
    // The strip counts as 0 whenever it is not used, so checks and renderings see no strip in fit
    // or fill modes.
    return {truncateToInt32(ToNumber(widthEdit_->text())),
            truncateToInt32(ToNumber(heightEdit_->text())),
            stripUsed() ? truncateToInt32(ToNumber(stripEdit_->text())) : 0};
}

void ResizeWindow::showStripUse() {
    stripLabel_->setEnabled(stripUsed());
    // Held while a batch runs, as the options button is.
    stripEdit_->setEnabled(stripUsed() && optionsButton_->isEnabled());
    stripEdit_->setToolTip(stripUsed() ? QString()
                                       : QStringLiteral("等比适应和填满裁剪不删除底部；"
                                                        "在“选项…”中选“拉伸”时才用"));
}

void ResizeWindow::ChooseSourceFolder() {
    // A cancelled browser gives the empty text, which empties the box.
    sourceEdit_->setText(context_.desktop.BrowseForFolder(this, QStringLiteral("请选择源文件夹")));
}

// Refused while a batch runs, so the source of a running batch never changes; the caller learns
// whether the folder was taken.
bool ResizeWindow::useSourceFolder(const QString& folder) {
    if (runner_.running())
        return false;
    sourceEdit_->setText(folder);
    return true;
}

void ResizeWindow::ChooseTargetFolder() {
    targetEdit_->setText(
        context_.desktop.BrowseForFolder(this, QStringLiteral("请选择处理后文件夹")));
}

void ResizeWindow::RunBatchResize() {
    // While a run is under way, a second click asks it to stop.
    if (runner_.running()) {
        runner_.stop();
        runButton_->setEnabled(false); // until the pictures under way are done
        return;
    }
    // Sizes are checked before any folder, and nothing is saved if they are refused.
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

    // Saved before the picture checks, so the typed values survive even if the run is then
    // refused.
    remember();
    // The options too are taken once, when the run starts.
    const ResizeOptions options = options_;
    // ResizeRun::designed also needs exactly one size, which holds because extra sizes are added
    // only for a run that is not designed.
    const bool designed = options == ResizeOptions();
    QStringList& pictures = context_.globals.gPictureFiles;
    QList<CollectedPicture> collected;
    if (designed) {
        // The designed batch fills the shared list itself. The other pass collects a tree and
        // rebuilds the shared list from its paths, so both leave a list of paths.
        CollectPictures(pictures, source);
    } else {
        collected = collectPictureTree(source, target, options.allFormats, options.recursive);
        pictures.clear();
        for (const CollectedPicture& picture : collected)
            pictures.append(picture.path);
    }
    const int count = int(pictures.size());
    if (count == 0) {
        QString text =
            options.allFormats
                ? QStringLiteral("源文件目录“%1”中没有图片。").arg(source)
                : QStringLiteral("源文件目录“%1”中没有 JPEG、GIF 或 BMP 图片。").arg(source);
        // When only JPEG, GIF and BMP were sought, the folder is looked through again with every
        // format, to hint at pictures the options would take. With all formats already chosen, the
        // hint is 0 and is left out.
        if (const qsizetype others =
                options.allFormats
                    ? 0
                    : collectPictureTree(source, target, true, options.recursive).size())
            text += QStringLiteral("\n其中有 %1 张其他格式的图片：在“选项…”的图片类型中选上"
                                   "“也处理 PNG、WebP、TIFF、HEIC、AVIF”即可处理。")
                        .arg(others);
        context_.desktop.MessageBox(this, text, kPlainMessage);
        return;
    }
    // Nothing is written when the outputs could take the place of the pictures themselves.
    if (const QString clash = checkResizeTarget(
            source, target, !designed && options.recursive,
            designed || (options.names == OutputNames::Number && options.pass.rename.isEmpty()),
            pictures);
        !clash.isEmpty()) {
        context_.desktop.MessageBox(this, clash, kErrorMessage);
        return;
    }
    ResizeRun run;
    run.sizes = {QSize(sizes.width, sizes.height)};
    // Extra sizes are appended without repeats. For example, boxes of 670x990 with extras
    // {670x990, 300x300} give two sizes.
    if (!designed)
        for (QSize extra : options.extraSizes)
            if (!run.sizes.contains(extra))
                run.sizes.append(extra);
    run.strip = sizes.strip;
    run.options = options;
    run.target = target;
    // Empty when there is no usable scratch folder.
    run.canvasFile = canvasFile(context_.scratch);
    // A canvas that is already destroyed is skipped rather than reached through a dangling
    // pointer.
    QPointer<DrawingCanvas> canvas = canvas_;
    run.showCanvas = [canvas](const DrawingSurface& surface) {
        if (canvas)
            canvas->setSurface(surface);
    };
    if (options.pass.composerMark) {
        // The composer's mark is read once here, so an edit during the run does not change it.
        const ComposerMark mark = composerMark(context_.remembered);
        run.composerStamp = mark.stamp;
        run.composerMarkMissing = mark.missing;
    }
    // In the designed case collected is empty, which is enough because prepareResizeRun returns
    // before it plans outputs.
    if (const QString refused = prepareResizeRun(run, collected); !refused.isEmpty()) {
        context_.desktop.MessageBox(this, refused, kErrorMessage);
        return;
    }
    // The run keeps what it took at its start, whatever becomes of the list meanwhile.
    const QStringList runPictures = pictures;

    runButton_->setText(QStringLiteral("停止"));
    progress_->setRange(0, count);
    progress_->setValue(0);
    progress_->setTextVisible(true);
    // A close from an earlier run must not close this one.
    closed_ = false;
    lockBatchInputs(true);

    // The run keeps what the boxes said when it started; they cannot change while it runs.
    const auto remarks = run.remarks;
    BatchRunner::Hooks hooks;
    // run and runPictures are captured by reference; they outlive the batch because runner_.run
    // returns before this function does.
    hooks.prepare = [&](int index) { return makeRunItem(run, index, count, runPictures[index]); };
    RunWatch watch(this, context_.desktop);
    hooks.progress = [this, &watch](int reported, int total) {
        progress_->setValue(reported);
        watch.progress(reported, total);
    };
    // Returns only when the batch ends. A click on 停止 or a close comes back into this window while
    // the batch is going.
    const BatchOutcome outcome = runner_.run(count, hooks);

    lockBatchInputs(false);
    runButton_->setText(QStringLiteral("批处理"));
    runButton_->setEnabled(true);
    progress_->setTextVisible(false);
    if (closed_) {
        // Closed while it ran: the window stayed until the run had stopped, and goes now.
        QDialog::done(closeResult_);
        return;
    }
    // A batch stopped for a reason shows only that reason, with no summary.
    if (!outcome.refused.isEmpty()) {
        context_.desktop.MessageBox(this, QStringLiteral("批处理已停止：") + outcome.refused,
                                    kErrorMessage);
        return;
    }
    // The summary gets extra parts in this order: pictures without a camera, notes, incomplete
    // pictures, failures. watch.finished is given the text before the camera note is added. The
    // style is 16 when any picture failed or was incomplete, and 0 otherwise.
    const QString failures = describeFailures(outcome.failures);
    QString text = runSummary(outcome, target);
    const QString incomplete = describeIncomplete(remarks->incomplete);
    watch.finished(text, target);
    if (!remarks->noCamera.isEmpty())
        text += QStringLiteral("\n\n") + describeNoCamera(remarks->noCamera);
    sayDone(text + describeNotes(remarks->notes) + incomplete + failures,
            failures.isEmpty() && incomplete.isEmpty() ? 0 : 16, target);
}

void ResizeWindow::sayDone(const QString& text, int style, const QString& target) {
    // The box offers to open the target folder; a failure to open it gets its own message.
    if (context_.desktop.messageBoxWithAction(this, text, style, QStringLiteral("打开文件夹")) &&
        !context_.desktop.openFile(target))
        context_.desktop.MessageBox(
            this, QStringLiteral("无法打开文件夹“%1”：没有能打开它的程序。").arg(target),
            kErrorMessage);
}

void ResizeWindow::openOptions() {
    // Opened without blocking and deleted on close, so this function returns at once and the
    // lambda does the rest on accept.
    auto* dialog = new ResizeOptionsDialog(options_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The preview shows the first picture the run would take.
    const QList<CollectedPicture> first =
        collectPictureTree(sourceEdit_->text(), targetEdit_->text(), options_.allFormats, false);
    const Sizes sizes = readSizes();
    const QSize box(sizes.width, sizes.height);
    // Read straight from the box rather than through readSizes, so the dialog gets the typed strip
    // even in modes that do not use it.
    const int strip = truncateToInt32(ToNumber(stripEdit_->text()));
    dialog->setComposerMark(composerMark(context_.remembered));
    if (context_.remembered)
        dialog->showPreset(loadLastPreset(*context_.remembered));
    dialog->setRun(box, strip, first.isEmpty() ? QString() : first.first().path, &context_.desktop);
    connect(dialog, &QDialog::accepted, this, [this, dialog, box, strip] {
        options_ = dialog->options();
        // A preset may have brought its own sizes; the boxes are left as typed otherwise.
        if (dialog->box() != box) {
            widthEdit_->setText(QString::number(dialog->box().width()));
            heightEdit_->setText(QString::number(dialog->box().height()));
        }
        // The strip box takes the dialog's strip only in stretch mode, the one mode that uses a
        // strip.
        if (dialog->strip() != strip && options_.mode == ResizeMode::Stretch)
            stripEdit_->setText(QString::number(dialog->strip()));
        showStripUse();
        remember();
        if (context_.remembered)
            saveLastPreset(*context_.remembered, dialog->presetName());
    });
    dialog->open();
}

QList<std::pair<const char*, QLineEdit*>> ResizeWindow::rememberedBoxes() const {
    return {{"width", widthEdit_},
            {"height", heightEdit_},
            {"strip", stripEdit_},
            {"source", sourceEdit_},
            {"target", targetEdit_}};
}

void ResizeWindow::recall() {
    if (!context_.remembered)
        return;
    // Without a remembered store, the built-in texts and default options stay.
    QSettings& store = *context_.remembered;
    store.beginGroup(QStringLiteral("resize"));
    for (const auto& [key, box] : rememberedBoxes())
        box->setText(store.value(QString::fromLatin1(key), box->text()).toString());
    store.endGroup();
    // Options are loaded after the boxes, and showStripUse then matches the strip box to the
    // loaded mode.
    options_ = loadResizeOptions(store);
    showStripUse();
}

void ResizeWindow::remember() const {
    if (!context_.remembered)
        return;
    QSettings& store = *context_.remembered;
    store.beginGroup(QStringLiteral("resize"));
    for (const auto& [key, box] : rememberedBoxes())
        store.setValue(QString::fromLatin1(key), box->text());
    store.endGroup();
    saveResizeOptions(store, options_);
}

void ResizeWindow::lockBatchInputs(bool locked) {
    // Disabled rather than only read-only: the style then shows at a glance that they are held.
    for (QWidget* input :
         std::initializer_list<QWidget*>{widthEdit_, heightEdit_, sourceEdit_, targetEdit_,
                                         chooseSourceButton_, chooseTargetButton_, optionsButton_})
        input->setEnabled(!locked);
    // Called last so that the strip box follows the options button's new state.
    showStripUse();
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
    request.filters = {options_.allFormats
                           ? QStringLiteral("图片文件 (*.jpg *.jpeg *.gif *.bmp *.png *.webp *.tif "
                                            "*.tiff *.heic *.heif *.avif)")
                           : QStringLiteral("图片文件 (*.jpg *.jpeg *.gif *.bmp)"),
                       QStringLiteral("所有文件 (*)")};
    const FileDialogResult chosen = context_.desktop.showFileDialog(request);
    if (!chosen.accepted || chosen.files.isEmpty())
        return;
    const QString chosenPath = chosen.files.first();
    const QString chosenName = QFileInfo(chosenPath).fileName();

    // An empty result covers both an empty file and one that could not be read.
    const QByteArray bytes = ReadFile(chosenPath);
    if (bytes.isEmpty()) {
        context_.desktop.MessageBox(
            this, QStringLiteral("无法读取图片“%1”：文件为空或无法打开。").arg(chosenName),
            kErrorMessage);
        return;
    }
    // The scratch copy never holds where the photo was taken; a picture whose location cannot
    // be taken out (a format whose metadata cannot be rewritten) is read where it is instead.
    const QString copy = getScratchFile(context_.scratch, QStringLiteral("temp.jpg"));
    if (copy.isEmpty()) {
        context_.desktop.MessageBox(this, QStringLiteral("无法建立临时文件夹。"), kErrorMessage);
        return;
    }
    // Empty when the location cannot be taken out of this picture's format. The original is then
    // read in place, and the old copy is removed so that it cannot be mistaken for this picture.
    const QByteArray placeless = withoutLocation(bytes);
    QString picture = chosenPath;
    if (placeless.isEmpty()) {
        QFile::remove(copy); // not an earlier picture's copy either
    } else if (!WriteFile(copy, placeless)) {
        context_.desktop.MessageBox(this, QStringLiteral("无法写入临时文件“%1”。").arg(copy),
                                    kErrorMessage);
        return;
    } else {
        picture = copy;
    }

    // Any option away from its default previews through the same job the planned pass runs;
    // otherwise the designed rendering is used.
    if (options_ != ResizeOptions()) {
        // The first size, with the options the batch would use.
        ResizeJob job;
        job.picturePath = picture;
        job.strip = sizes.strip;
        job.options = options_;
        // Nor does the preview carry the location.
        if (job.options.metadata == MetadataMode::Keep)
            job.options.metadata = MetadataMode::StripGps;
        // The format is chosen from the chosen file's name, not from the scratch copy's temp.jpg,
        // so an "as source" format follows the real picture.
        const QByteArray format = outputFormatFor(options_.format, chosenPath);
        const QString output =
            getScratchFile(context_.scratch, QStringLiteral("temp_1.") + extensionFor(format));
        // Only the first size is previewed; extra sizes are not.
        job.targets = {{QSize(sizes.width, sizes.height), output, format}};
        if (options_.pass.composerMark)
            job.composerStamp = composerMark(context_.remembered).stamp;
        const ResizeJobResult made = runResizeJob(job);
        QString problem = made.error;
        // One target was given, so the first output is the only one.
        if (problem.isEmpty() && !WriteFile(output, made.outputs.first().bytes))
            problem = QStringLiteral("无法写入临时文件“%1”。").arg(output);
        if (!problem.isEmpty()) {
            context_.desktop.MessageBox(
                this, QStringLiteral("无法预览“%1”：%2").arg(chosenName, problem), kErrorMessage);
            return;
        }
        if (!context_.desktop.openFile(output))
            context_.desktop.MessageBox(
                this, QStringLiteral("无法打开预览图片“%1”：没有能打开它的程序。").arg(output),
                kErrorMessage);
        return;
    }
    QString outputBase = getScratchFile(context_.scratch, QStringLiteral("temp_1.jpg"));
    // For example, ".../temp_1.jpg" becomes ".../temp", and the rendering writes ".../temp_1.jpg"
    // again.
    outputBase.chop(6); // "_1.jpg", which the rendering adds
    const RenderResult result = RenderResizedPicture(sizes.width, sizes.height, sizes.strip,
                                                     picture, outputBase, context_.scratch);
    // The drawing is shown even when writing failed afterwards.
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
    // Every close saves the boxes and options, even one held back by a running batch.
    remember();
    if (runner_.running()) {
        // The window stays while the pictures under way finish; the run closes it then.
        closed_ = true;
        closeResult_ = result;
        runner_.stop();
        runButton_->setEnabled(false);
        return;
    }
    QDialog::done(result);
}
