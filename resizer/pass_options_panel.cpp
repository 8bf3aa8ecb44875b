/*
 * A form that edits PassOptions. The constructor builds the controls, lays them out in labelled
 * rows, and forwards their change signals to changed, which also runs updateEnabled. options()
 * reads the controls over a copy of kept_, turning bad colours into white and dropping text the
 * chosen mark or frame kind does not use. setOptions writes a whole PassOptions back with the
 * panel's signals blocked and stores it in kept_, so fields the controls never set survive the
 * round trip.
 */
#include "resizer/pass_options_panel.h"

#include "resizer/pass_steps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QStandardItemModel>

namespace {

// These values are the indices of markKind_'s items in the order they are added. options(),
// setOptions and updateEnabled all compare currentIndex against them, so the two orders must stay
// in step.
enum MarkKind { NoMark, PictureMark, TextMark, ComposerMark };

// QSpinBox shows the special text in place of its minimum. For the edge boxes, 0 therefore reads
// as not sizing by edge, which matches edgeSized() being false at 0.
QSpinBox* numberBox(QWidget* parent, const char* name, int low, int high, const QString& none) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(low, high);
    if (!none.isEmpty())
        box->setSpecialValueText(none);
    return box;
}

QLineEdit* textBox(QWidget* parent, const char* name, const QString& hint) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setPlaceholderText(hint);
    return box;
}

// The layout has no parent until addRow takes it into the form.
QHBoxLayout* row(std::initializer_list<QWidget*> widgets) {
    auto* layout = new QHBoxLayout;
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    return layout;
}

} // namespace

PassOptionsPanel::PassOptionsPanel(QWidget* parent) : QWidget(parent) {
    longEdge_ = numberBox(this, "long-edge", 0, 16384, QStringLiteral("不按边"));
    shortEdge_ = numberBox(this, "short-edge", 0, 16384, QStringLiteral("不按边"));
    pad_ = new QCheckBox(QStringLiteral("补边到正好宽x高（等比适应）"), this);
    pad_->setObjectName(QStringLiteral("pad"));
    padColour_ = textBox(this, "pad-color", QStringLiteral("white、#RRGGBB 或 none"));
    border_ = numberBox(this, "border", 0, 1000, QStringLiteral("无"));
    border_->setSuffix(QStringLiteral(" 像素"));
    borderColour_ = textBox(this, "border-color", QStringLiteral("white 或 #RRGGBB"));
    markKind_ = new QComboBox(this);
    markKind_->setObjectName(QStringLiteral("markKind"));
    markKind_->addItems({QStringLiteral("无"), QStringLiteral("图片"), QStringLiteral("文字"),
                         QStringLiteral("水印编辑器的当前水印")});
    markKind_->setItemData(
        ComposerMark, QStringLiteral("水印编辑器里的水印，放在它放的位置，按每张图片的大小缩放"),
        Qt::ToolTipRole);
    markFile_ = textBox(this, "mark", QStringLiteral("水印图片文件"));
    markText_ = textBox(this, "text", QStringLiteral("如 © {相机} {拍摄日期}"));
    corner_ = new QComboBox(this);
    corner_->setObjectName(QStringLiteral("corner"));
    // Each corner item stores its Anchor as int data, so the display order here is independent of
    // the enum. setOptions finds items by this data.
    for (const auto& [anchor, text] : {std::pair{Anchor::SouthEast, "右下"},
                                       {Anchor::South, "下中"},
                                       {Anchor::SouthWest, "左下"},
                                       {Anchor::East, "右中"},
                                       {Anchor::Centre, "中央"},
                                       {Anchor::West, "左中"},
                                       {Anchor::NorthEast, "右上"},
                                       {Anchor::North, "上中"},
                                       {Anchor::NorthWest, "左上"}})
        corner_->addItem(QString::fromUtf8(text), int(anchor));
    markSize_ = numberBox(this, "mark-size", 1, 100, {});
    markSize_->setSuffix(QStringLiteral(" %"));
    opacity_ = numberBox(this, "opacity", 0, 100, {});
    opacity_->setPrefix(QStringLiteral("不透明 "));
    margin_ = numberBox(this, "margin", 0, 100000, {});
    margin_->setPrefix(QStringLiteral("边距 "));
    font_ = textBox(this, "font", QStringLiteral("字体（空：程序的字体）"));
    colour_ = textBox(this, "color", QStringLiteral("#RRGGBB"));
    outline_ = new QCheckBox(QStringLiteral("描边"), this);
    outline_->setObjectName(QStringLiteral("outline"));
    angle_ = numberBox(this, "angle", -90, 90, {});
    angle_->setSuffix(QStringLiteral("°"));
    tile_ = new QCheckBox(QStringLiteral("平铺"), this);
    tile_->setObjectName(QStringLiteral("tile"));
    spacing_ = numberBox(this, "spacing", 0, 100, {});
    spacing_->setPrefix(QStringLiteral("间距 "));
    spacing_->setSuffix(QStringLiteral(" %"));
    frame_ = new QComboBox(this);
    frame_->setObjectName(QStringLiteral("frame"));
    frame_->addItems(
        {QStringLiteral("无"), QStringLiteral("相机参数（EXIF）"), QStringLiteral("文字")});
    frameText_ = textBox(this, "frame-text", QStringLiteral("如 {相机} {焦距} {光圈} {快门}"));
    rename_ = textBox(this, "rename", QStringLiteral("如 商品_{序号:3}；空：按文件名选项"));
    // step starts at 1, so consecutive pictures never share a number.
    start_ = numberBox(this, "start", 0, 1000000000, {});
    start_->setPrefix(QStringLiteral("从 "));
    step_ = numberBox(this, "step", 1, 1000000, {});
    step_->setPrefix(QStringLiteral("步长 "));
    keepDate_ = new QCheckBox(QStringLiteral("保留原图的修改时间"), this);
    keepDate_->setObjectName(QStringLiteral("keep-date"));

    auto* form = new QFormLayout(this);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(QStringLiteral("按边缩放："),
                 row({new QLabel(QStringLiteral("长边"), this), longEdge_,
                      new QLabel(QStringLiteral("短边"), this), shortEdge_}));
    form->addRow(QStringLiteral("补边："), row({pad_, padColour_}));
    form->addRow(QStringLiteral("边框："), row({border_, borderColour_}));
    form->addRow(QStringLiteral("水印："), row({markKind_, markFile_, markText_}));
    form->addRow(QStringLiteral("水印位置："), row({corner_, markSize_, opacity_, margin_}));
    form->addRow(QStringLiteral("水印样式："),
                 row({font_, colour_, outline_, angle_, tile_, spacing_}));
    form->addRow(QStringLiteral("相机参数边框："), row({frame_, frameText_}));
    form->addRow(QStringLiteral("重命名："), row({rename_, start_, step_}));
    form->addRow(QStringLiteral("文件日期："), keepDate_);

    // Each listed control re-emits changed. A control left out of these lists changes the options
    // without notifying anyone.
    for (QSpinBox* box : {longEdge_, shortEdge_, border_, markSize_, opacity_, margin_, angle_,
                          spacing_, start_, step_})
        connect(box, &QSpinBox::valueChanged, this, &PassOptionsPanel::changed);
    for (QLineEdit* box : {padColour_, borderColour_, markFile_, markText_, frameText_, rename_})
        connect(box, &QLineEdit::textChanged, this, &PassOptionsPanel::changed);
    for (QComboBox* box : {markKind_, corner_, frame_})
        connect(box, &QComboBox::currentIndexChanged, this, &PassOptionsPanel::changed);
    for (QCheckBox* box : {pad_, keepDate_, outline_, tile_})
        connect(box, &QCheckBox::toggled, this, &PassOptionsPanel::changed);
    // Control states follow every change, including those made by the user.
    connect(this, &PassOptionsPanel::changed, this, &PassOptionsPanel::updateEnabled);
    // Loads the defaults into the controls and into kept_.
    setOptions(PassOptions());
}

PassOptions PassOptionsPanel::options() const {
    // Whatever the controls below do not set keeps the value from the last setOptions.
    PassOptions o = kept_;
    o.longEdge = longEdge_->value();
    o.shortEdge = shortEdge_->value();
    o.pad = pad_->isChecked();
    // Pad accepts "none" and gets an invalid colour. Border rejects "none". Any unparsable word
    // becomes white.
    if (!parsePassColour(padColour_->text().trimmed(), &o.padColour, true))
        o.padColour = Qt::white;
    o.border = border_->value();
    if (!parsePassColour(borderColour_->text().trimmed(), &o.borderColour, false))
        o.borderColour = Qt::white;
    const int kind = markKind_->currentIndex();
    o.composerMark = kind == ComposerMark;
    // Only the text of the selected kind is kept, so text left in the other box is dropped.
    o.mark.markFile = kind == PictureMark ? markFile_->text() : QString();
    o.mark.text = kind == TextMark ? markText_->text() : QString();
    o.mark.anchor = Anchor(corner_->currentData().toInt());
    o.mark.sizePercent = markSize_->value();
    o.mark.opacity = opacity_->value();
    o.mark.margin = margin_->value();
    o.mark.font = font_->text().trimmed();
    const QColor colour = QColor::fromString(colour_->text().trimmed());
    o.mark.colour = colour.isValid() ? colour : QColor(Qt::white);
    o.mark.outline = outline_->isChecked();
    o.mark.angle = angle_->value();
    o.mark.tiled = tile_->isChecked();
    o.mark.spacing = spacing_->value();
    // Frame item indices match FrameKind's order: None, Exif, Text.
    o.frame = FrameKind(frame_->currentIndex());
    o.frameText = o.frame == FrameKind::Text ? frameText_->text() : QString();
    // A text frame with empty text is treated as no frame.
    if (o.frame == FrameKind::Text && o.frameText.isEmpty())
        o.frame = FrameKind::None;
    o.rename = rename_->text();
    o.start = start_->value();
    o.step = step_->value();
    o.keepDate = keepDate_->isChecked();
    // An unset mark is reset to defaults, so option sets without a mark compare equal under the
    // defaulted operator== whatever the style controls hold.
    if (!o.mark.isSet())
        o.mark = MarkOptions();
    return o;
}

void PassOptionsPanel::setOptions(const PassOptions& o) {
    // Blocks the panel's own changed signal. The child signals forwarded to it therefore do not
    // emit it and do not run updateEnabled while loading, which is why updateEnabled is called at
    // the end.
    const QSignalBlocker blocker(this);
    kept_ = o;
    longEdge_->setValue(o.longEdge);
    shortEdge_->setValue(o.shortEdge);
    pad_->setChecked(o.pad);
    padColour_->setText(passColourWord(o.padColour));
    border_->setValue(o.border);
    borderColour_->setText(passColourWord(o.borderColour));
    // The composer mark takes precedence, then a text mark, then any other set mark as a picture
    // mark.
    markKind_->setCurrentIndex(o.composerMark    ? ComposerMark
                               : o.mark.isText() ? TextMark
                               : o.mark.isSet()  ? PictureMark
                                                 : NoMark);
    markFile_->setText(o.mark.markFile);
    markText_->setText(o.mark.text);
    // findData gives -1 for an anchor missing from the list, and qMax turns that into the first
    // item.
    corner_->setCurrentIndex(qMax(0, corner_->findData(int(o.mark.anchor))));
    markSize_->setValue(o.mark.size());
    opacity_->setValue(o.mark.opacity);
    margin_->setValue(o.mark.margin);
    font_->setText(o.mark.font);
    colour_->setText(o.mark.colour.name());
    outline_->setChecked(o.mark.outline);
    angle_->setValue(o.mark.angle);
    tile_->setChecked(o.mark.tiled);
    spacing_->setValue(o.mark.spacing);
    frame_->setCurrentIndex(int(o.frame));
    frameText_->setText(o.frameText);
    rename_->setText(o.rename);
    start_->setValue(o.start);
    step_->setValue(o.step);
    keepDate_->setChecked(o.keepDate);
    updateEnabled();
}

// The item is greyed only when the combo's model is a QStandardItemModel. The tooltip is updated
// either way, showing whyNot while the item is unavailable.
void PassOptionsPanel::setComposerMarkAvailable(bool available, const QString& whyNot) {
    if (auto* model = qobject_cast<QStandardItemModel*>(markKind_->model()))
        model->item(ComposerMark)->setEnabled(available);
    markKind_->setItemData(
        ComposerMark,
        available ? QStringLiteral("水印编辑器里的水印，放在它放的位置，按每张图片的大小缩放")
                  : whyNot,
        Qt::ToolTipRole);
}

// Shows and greys the controls from the current selections. It runs after every changed and at the
// end of setOptions.
void PassOptionsPanel::updateEnabled() {
    const int kind = markKind_->currentIndex();
    // With no mark the file box stays visible but disabled, and the text box is hidden.
    markFile_->setVisible(kind == NoMark || kind == PictureMark);
    markFile_->setEnabled(kind == PictureMark);
    markText_->setVisible(kind == TextMark);
    // The composer's mark brings its own place, size, transparency and style.
    const bool ruled = kind == PictureMark || kind == TextMark;
    for (QWidget* w : std::initializer_list<QWidget*>{corner_, markSize_, opacity_, margin_, angle_,
                                                      tile_, spacing_})
        w->setEnabled(ruled);
    for (QWidget* w : std::initializer_list<QWidget*>{font_, colour_, outline_})
        w->setEnabled(kind == TextMark);
    // This overrides the loop above: spacing applies only to a tiled picture or text mark.
    spacing_->setEnabled(ruled && tile_->isChecked());
    frameText_->setEnabled(frame_->currentIndex() == int(FrameKind::Text));
    padColour_->setEnabled(pad_->isChecked());
    borderColour_->setEnabled(border_->value() > 0);
    // The numbering fields matter only when a rename template is entered.
    start_->setEnabled(!rename_->text().isEmpty());
    step_->setEnabled(!rename_->text().isEmpty());
}
