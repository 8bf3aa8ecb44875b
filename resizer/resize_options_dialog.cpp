/*
 * Builds the resizer's options dialog, with a form of batch options, the pass panel with its
 * preview beside it, a preset box on top, and OK, Cancel and restore-defaults buttons. setOptions
 * pushes a ResizeOptions into the controls and options() reads one back, so presets, the preview
 * and the enabling of controls all work through that round trip. box_ and strip_ hold the run's W
 * x H and strip. They are set by setRun or by an applied preset, and they are joined with the
 * typed extra sizes when the options become command words. Changes to the relevant controls re-ask
 * the preview and re-decide which controls are enabled.
 */
#include "resizer/resize_options_dialog.h"

#include "cli/resize_request.h"
#include "resizer/pass_options_panel.h"
#include "resizer/pass_preview.h"
#include "resizer/preset_box.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Each item stores its enum value as int data, so chosen and choose work by value, not by row
// position.
template <class Enum>
QComboBox* choices(QWidget* parent, const char* name,
                   const QList<std::pair<Enum, QString>>& items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromUtf8(name));
    for (const auto& [value, text] : items)
        box->addItem(text, int(value));
    return box;
}

template <class Enum> Enum chosen(const QComboBox* box) {
    return Enum(box->currentData().toInt());
}

// A value with no item (findData gives -1) falls back to the first row, so the box is never left
// without a selection.
template <class Enum> void choose(QComboBox* box, Enum value) {
    box->setCurrentIndex(qMax(0, box->findData(int(value))));
}

// Comma-separated for the edit. parseSizeList splits on commas and spaces, so this text parses
// back to the same list.
QString sizesText(const QList<QSize>& sizes) {
    QStringList words;
    for (QSize size : sizes)
        words << sizeWord(size);
    return words.join(QStringLiteral(", "));
}

} // namespace

ResizeOptionsDialog::ResizeOptionsDialog(const ResizeOptions& options, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("批处理选项"));
    setObjectName(QStringLiteral("resizeOptions"));

    modeBox_ = choices<ResizeMode>(this, "mode",
                                   {{ResizeMode::Stretch, QStringLiteral("拉伸")},
                                    {ResizeMode::Fit, QStringLiteral("等比适应")},
                                    {ResizeMode::Fill, QStringLiteral("填满裁剪")}});
    enlargeBox_ = new QCheckBox(QStringLiteral("放大比目标小的图片"), this);
    enlargeBox_->setObjectName(QStringLiteral("enlarge"));
    formatBox_ = choices<OutputFormat>(this, "format",
                                       {{OutputFormat::Jpeg, QStringLiteral("JPEG")},
                                        {OutputFormat::Png, QStringLiteral("PNG")},
                                        {OutputFormat::Webp, QStringLiteral("WebP")},
                                        {OutputFormat::Same, QStringLiteral("与原图相同")}});
    qualityBox_ = new QSpinBox(this);
    qualityBox_->setObjectName(QStringLiteral("quality"));
    qualityBox_->setRange(1, 100);
    maxKbCheck_ = new QCheckBox(QStringLiteral("不超过"), this);
    maxKbCheck_->setObjectName(QStringLiteral("maxKbOn"));
    maxKbBox_ = new QSpinBox(this);
    maxKbBox_->setObjectName(QStringLiteral("maxKb"));
    // The box starts at 1. "No target" (maxKb 0) is expressed by leaving maxKbCheck_ unchecked,
    // not by the box's value.
    maxKbBox_->setRange(1, 1024 * 1024);
    maxKbBox_->setSuffix(QStringLiteral(" KB"));
    namesBox_ = choices<OutputNames>(this, "names",
                                     {{OutputNames::Number, QStringLiteral("编号（1_1.jpg）")},
                                      {OutputNames::Keep, QStringLiteral("原文件名")}});
    existingBox_ =
        choices<ExistingFiles>(this, "existing",
                               {{ExistingFiles::Replace, QStringLiteral("替换")},
                                {ExistingFiles::Keep, QStringLiteral("保留，另存为“name (2)”")}});
    allFormatsBox_ = new QCheckBox(QStringLiteral("也处理 PNG、WebP、TIFF、HEIC、AVIF"), this);
    allFormatsBox_->setObjectName(QStringLiteral("allFormats"));
    recursiveBox_ = new QCheckBox(QStringLiteral("包括子文件夹（在处理后目录中照原样建立）"), this);
    recursiveBox_->setObjectName(QStringLiteral("recursive"));
    metadataBox_ =
        choices<MetadataMode>(this, "metadata",
                              {{MetadataMode::Strip, QStringLiteral("全部去除")},
                               {MetadataMode::Keep, QStringLiteral("保留")},
                               {MetadataMode::StripGps, QStringLiteral("去除位置信息")}});
    sizesEdit_ = new QLineEdit(this);
    sizesEdit_->setObjectName(QStringLiteral("sizes"));
    sizesEdit_->setPlaceholderText(QStringLiteral("如 1280x720, 320x240"));
    sizesEdit_->setToolTip(QStringLiteral("除处理后宽度和高度外的尺寸；有了它们，每个尺寸存入"
                                          "处理后目录中自己的“宽x高”文件夹"));
    // The label stays hidden until accept or applyWords has a problem to show, and setOptions
    // hides it again.
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("problem"));
    problem_->setStyleSheet(QStringLiteral("color: #c00000"));
    problem_->hide();

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("缩放方式："), modeBox_);
    form->addRow(QStringLiteral("放大小图："), enlargeBox_);
    form->addRow(QStringLiteral("输出格式："), formatBox_);
    form->addRow(QStringLiteral("质量："), qualityBox_);
    auto* sizeRow = new QHBoxLayout;
    sizeRow->addWidget(maxKbCheck_);
    sizeRow->addWidget(maxKbBox_, 1);
    form->addRow(QStringLiteral("目标大小："), sizeRow);
    form->addRow(QStringLiteral("文件名："), namesBox_);
    form->addRow(QStringLiteral("已有文件："), existingBox_);
    form->addRow(QStringLiteral("图片类型："), allFormatsBox_);
    form->addRow(QStringLiteral("子文件夹："), recursiveBox_);
    form->addRow(QStringLiteral("元数据："), metadataBox_);
    form->addRow(QStringLiteral("多个尺寸："), sizesEdit_);
    form->addRow(QString(), problem_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QPushButton* defaults =
        buttons->addButton(QStringLiteral("恢复默认"), QDialogButtonBox::ResetRole);
    defaults->setObjectName(QStringLiteral("restoreDefaults"));
    connect(defaults, &QPushButton::clicked, this, &ResizeOptionsDialog::restoreDefaults);
    connect(buttons, &QDialogButtonBox::accepted, this, &ResizeOptionsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &ResizeOptionsDialog::reject);

    pass_ = new PassOptionsPanel(this);
    // The preset box is given a way to read the dialog's current option words. Its desktop starts
    // as null and is set by setRun.
    presets_ = new PresetBox(
        nullptr, [this] { return optionWords(); }, this);
    connect(presets_, &PresetBox::chosen, this, &ResizeOptionsDialog::applyWords);
    preview_ = new PassPreview(this);
    preview_->setObjectName(QStringLiteral("preview"));

    // Presets on top, the designed batch's options and the pass's side by side, the preview
    // under the pass.
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(presets_);
    auto* columns = new QHBoxLayout;
    columns->addLayout(form);
    auto* passColumn = new QVBoxLayout;
    passColumn->addWidget(pass_);
    passColumn->addWidget(preview_);
    passColumn->addStretch(1);
    columns->addLayout(passColumn);
    layout->addLayout(columns);
    layout->addWidget(buttons);
    // refreshPreview listens to the controls that alter the picture, and updateEnabled to those
    // that decide which controls make sense. Changes to names, existing files, folders and extra
    // sizes reach the preview only at its next refresh.
    connect(pass_, &PassOptionsPanel::changed, this, &ResizeOptionsDialog::refreshPreview);
    for (QComboBox* box : {modeBox_, formatBox_, metadataBox_})
        connect(box, &QComboBox::currentIndexChanged, this, &ResizeOptionsDialog::refreshPreview);
    connect(qualityBox_, &QSpinBox::valueChanged, this, &ResizeOptionsDialog::refreshPreview);
    connect(enlargeBox_, &QCheckBox::toggled, this, &ResizeOptionsDialog::refreshPreview);
    connect(pass_, &PassOptionsPanel::changed, this, &ResizeOptionsDialog::updateEnabled);

    connect(modeBox_, &QComboBox::currentIndexChanged, this, &ResizeOptionsDialog::updateEnabled);
    connect(formatBox_, &QComboBox::currentIndexChanged, this, &ResizeOptionsDialog::updateEnabled);
    connect(maxKbCheck_, &QCheckBox::toggled, this, &ResizeOptionsDialog::updateEnabled);
    // Called last, once every control and connection exists. Setting the controls one by one fires
    // the connected slots with half-applied options, and the final updateEnabled and
    // refreshPreview inside setOptions settle them.
    setOptions(options);
}

// Reads every control afresh on each call. An unchecked target gives maxKb 0 whatever the box
// holds. Typed sizes that do not parse leave extraSizes empty, because parseSizeList writes
// nothing on failure, so a bad list is refused only in accept.
ResizeOptions ResizeOptionsDialog::options() const {
    ResizeOptions o;
    o.mode = chosen<ResizeMode>(modeBox_);
    o.enlarge = enlargeBox_->isChecked();
    o.format = chosen<OutputFormat>(formatBox_);
    o.quality = qualityBox_->value();
    o.maxKb = maxKbCheck_->isChecked() ? maxKbBox_->value() : 0;
    o.names = chosen<OutputNames>(namesBox_);
    o.existing = chosen<ExistingFiles>(existingBox_);
    o.allFormats = allFormatsBox_->isChecked();
    o.recursive = recursiveBox_->isChecked();
    o.metadata = chosen<MetadataMode>(metadataBox_);
    QString bad;
    parseSizeList(sizesEdit_->text(), &o.extraSizes, &bad);
    o.pass = pass_->options();
    return o;
}

// The box, strip and picture all feed the preview, so it is refreshed at once.
void ResizeOptionsDialog::setRun(QSize box, int strip, const QString& previewPicture,
                                 Desktop* desktop) {
    box_ = box;
    strip_ = strip;
    previewPicture_ = previewPicture;
    presets_->setDesktop(desktop);
    refreshPreview();
}

// The run's box comes first, then each extra size not already listed. Example: box 670x990 with
// extras 1280x720 and 670x990 gives 670x990, 1280x720. The strip is passed only for stretch and is
// 0 for fit and fill. The extras are cleared from the copy because they are already in the size
// list.
QStringList ResizeOptionsDialog::optionWords() const {
    const ResizeOptions o = options();
    QList<QSize> sizes{box_};
    for (QSize extra : o.extraSizes)
        if (!sizes.contains(extra))
            sizes.append(extra);
    ResizeOptions rest = o;
    rest.extraSizes.clear();
    return resizeOptionWords(sizes, o.mode == ResizeMode::Stretch ? strip_ : 0, rest);
}

// On a problem, the message is shown under the form and the controls stay as they were.
void ResizeOptionsDialog::applyWords(const QStringList& words) {
    ResizeRequest request;
    const QString problem = parseResizeRequest(words, &request, false);
    if (!problem.isEmpty()) {
        problem_->setText(problem);
        problem_->show();
        return;
    }
    ResizeOptions o = request.options;
    // The first size becomes the run's box and the rest become extras. When the pass is sized by
    // an edge, or the words give no sizes, box_ is kept and extraSizes stays as parsed. strip_ is
    // taken from the words either way.
    if (!request.sizes.isEmpty() && !o.pass.edgeSized()) {
        box_ = request.sizes.first();
        o.extraSizes = request.sizes.mid(1);
    }
    strip_ = request.strip;
    setOptions(o);
}

// Uses the same strip rule as optionWords: only stretch passes strip_. The composer's stamp goes
// along so the preview can show it.
void ResizeOptionsDialog::refreshPreview() {
    if (!preview_)
        return;
    const ResizeOptions o = options();
    preview_->request(previewPicture_, box_, o.mode == ResizeMode::Stretch ? strip_ : 0, o,
                      composerMark_.stamp);
}

QString ResizeOptionsDialog::presetName() const {
    return presets_->chosenName();
}

void ResizeOptionsDialog::showPreset(const QString& name) {
    presets_->reload(name);
}

// The panel learns whether a stamp exists (a null stamp means none) and what is missing, and the
// preview is redrawn with the new mark.
void ResizeOptionsDialog::setComposerMark(const ComposerMark& mark) {
    composerMark_ = mark;
    pass_->setComposerMarkAvailable(mark.stamp != nullptr, mark.missing);
    refreshPreview();
}

// A maxKb of 0 unchecks the target and shows 150 KB as the value offered once it is checked.
// Example: maxKb 300 checks it and shows 300. The extra sizes are written as text, which options()
// parses back.
void ResizeOptionsDialog::setOptions(const ResizeOptions& o) {
    choose(modeBox_, o.mode);
    enlargeBox_->setChecked(o.enlarge);
    choose(formatBox_, o.format);
    qualityBox_->setValue(o.quality);
    maxKbCheck_->setChecked(o.maxKb > 0);
    maxKbBox_->setValue(o.maxKb > 0 ? o.maxKb : 150);
    choose(namesBox_, o.names);
    choose(existingBox_, o.existing);
    allFormatsBox_->setChecked(o.allFormats);
    recursiveBox_->setChecked(o.recursive);
    choose(metadataBox_, o.metadata);
    sizesEdit_->setText(sizesText(o.extraSizes));
    problem_->hide();
    pass_->setOptions(o.pass);
    updateEnabled();
    refreshPreview();
}

// A default-built ResizeOptions holds the designed values. box_ and strip_ are left as they are,
// since setOptions does not touch them.
void ResizeOptionsDialog::restoreDefaults() {
    setOptions(ResizeOptions());
}

// Only the typed extra sizes are checked here. On a bad size the dialog stays open, quotes the
// word under the form and puts the focus back in the sizes edit.
void ResizeOptionsDialog::accept() {
    QList<QSize> sizes;
    QString bad;
    if (!parseSizeList(sizesEdit_->text(), &sizes, &bad)) {
        problem_->setText(QStringLiteral("“%1”不是尺寸：请写成 宽x高，如 1280x720").arg(bad));
        problem_->show();
        sizesEdit_->setFocus();
        return;
    }
    QDialog::accept();
}

void ResizeOptionsDialog::updateEnabled() {
    // Only fit and fill may leave a picture smaller than the box; only lossy formats have a
    // quality to search.
    enlargeBox_->setEnabled(chosen<ResizeMode>(modeBox_) != ResizeMode::Stretch);
    // Sized by an edge, the picture keeps its aspect: there is no box to fit or fill.
    const bool byEdge = pass_->options().edgeSized();
    modeBox_->setEnabled(!byEdge);
    modeBox_->setToolTip(byEdge ? QStringLiteral("按边缩放时保持原图比例，不用缩放方式")
                                : QString());
    // Every format but PNG counts as lossy here, Same included. The target-size box is enabled
    // only when its check is enabled and checked.
    const OutputFormat format = chosen<OutputFormat>(formatBox_);
    const bool lossy = format != OutputFormat::Png;
    qualityBox_->setEnabled(lossy);
    maxKbCheck_->setEnabled(lossy);
    maxKbBox_->setEnabled(lossy && maxKbCheck_->isChecked());
}
