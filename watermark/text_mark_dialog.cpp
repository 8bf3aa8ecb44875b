/*
 * Builds a form seeded from the starting style, and style() reads the controls back into a new
 * TextMarkStyle. The colour box takes free text: boxColour() parses it and falls back to the
 * starting colour. That parsed colour feeds the swatch, the picker's starting point and the
 * returned style. The swatch is redrawn on every edit of the box. Confirming is refused while the
 * text holds an unknown placeholder, so a style read after a refused accept can still carry one.
 */
#include "watermark/text_mark_dialog.h"

#include "app/desktop.h"
#include "app/layout.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>

namespace {

// The swatch on 选择颜色…, in pixels.
constexpr QSize kSwatchSize{28, 14};

} // namespace

TextMarkDialog::TextMarkDialog(const TextMarkStyle& start, Desktop& desktop, QWidget* parent)
    : QDialog(parent), start_(start), desktop_(desktop) {
    setObjectName(QStringLiteral("文字水印对话框"));
    setWindowTitle(QStringLiteral("文字水印"));
    auto* form = new QFormLayout(this);

    text_ = new QLineEdit(start.text, this);
    text_->setObjectName(QStringLiteral("水印文字"));
    text_->setMinimumWidth(260);
    form->addRow(QStringLiteral("文字"), text_);
    auto* hint = new QLabel(QStringLiteral("可用：{文件名} {日期} {拍摄日期} {序号}"), this);
    hint->setObjectName(QStringLiteral("占位符说明"));
    form->addRow(QString(), hint);

    font_ = new QFontComboBox(this);
    font_->setObjectName(QStringLiteral("字体"));
    // An empty family stands for the program's own face, the same mapping style() applies in
    // reverse.
    font_->setCurrentFont(start.family.isEmpty() ? programFont() : QFont(start.family));
    form->addRow(QStringLiteral("字体"), font_);

    size_ = new QDoubleSpinBox(this);
    size_->setObjectName(QStringLiteral("字号"));
    size_->setRange(0.5, 50);
    size_->setDecimals(1);
    size_->setSingleStep(0.5);
    size_->setSuffix(QStringLiteral(" %"));
    size_->setValue(start.sizePercent);
    form->addRow(QStringLiteral("字高（占短边）"), size_);

    colour_ = new QLineEdit(start.colour.name(), this);
    colour_->setObjectName(QStringLiteral("颜色"));
    colour_->setPlaceholderText(QStringLiteral("#RRGGBB"));
    colourButton_ = new QPushButton(QStringLiteral("选择颜色…"), this);
    colourButton_->setObjectName(QStringLiteral("选择颜色"));
    colourButton_->setIconSize(kSwatchSize);
    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(colour_, 1);
    colourRow->addWidget(colourButton_);
    form->addRow(QStringLiteral("颜色"), colourRow);
    connect(colourButton_, &QPushButton::clicked, this, &TextMarkDialog::pickColour);
    connect(colour_, &QLineEdit::textChanged, this, &TextMarkDialog::showColour);
    // textChanged only fires on later edits, so the swatch is drawn once here to show the starting
    // colour from the outset.
    showColour();

    effect_ = new QComboBox(this);
    effect_->setObjectName(QStringLiteral("效果"));
    effect_->addItems({QStringLiteral("无"), QStringLiteral("描边"), QStringLiteral("阴影")});
    // The item order None, Outline, Shadow matches TextEffect's declaration, so the enum converts
    // to an index here and back in style(); reordering either breaks the round trip.
    effect_->setCurrentIndex(int(start.effect));
    form->addRow(QStringLiteral("效果"), effect_);

    angle_ = new QSpinBox(this);
    angle_->setObjectName(QStringLiteral("旋转"));
    angle_->setRange(-90, 90);
    angle_->setSuffix(QStringLiteral("°"));
    angle_->setValue(start.angle);
    form->addRow(QStringLiteral("旋转（逆时针）"), angle_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

TextMarkStyle TextMarkDialog::style() const {
    TextMarkStyle style;
    style.text = text_->text();
    const QString family = font_->currentFont().family();
    // The program's own face stays "its own face", so a later change of it reaches the mark.
    style.family = family == programFont().family() ? QString() : family;
    style.sizePercent = size_->value();
    style.colour = boxColour();
    // Safe only because the combo box holds exactly the three items added in the constructor, in
    // enum order.
    style.effect = TextEffect(effect_->currentIndex());
    style.angle = angle_->value();
    return style;
}

QColor TextMarkDialog::boxColour() const {
    // Surrounding spaces are dropped first, so " #ff0000 " gives red; text Qt cannot parse, such
    // as "#12", gives an invalid colour and the starting one is used instead.
    const QColor colour = QColor::fromString(colour_->text().trimmed());
    return colour.isValid() ? colour : start_.colour;
}

void TextMarkDialog::showColour() {
    QPixmap swatch(kSwatchSize);
    swatch.fill(boxColour());
    QPainter frame(&swatch);
    frame.setPen(palette().color(QPalette::WindowText));
    // Shrinking by one pixel keeps the frame's right and bottom edges inside the 28×14 pixmap
    // rather than one pixel past it.
    frame.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    frame.end();
    colourButton_->setIcon(QIcon(swatch));
}

void TextMarkDialog::pickColour() {
    const QColor chosen = desktop_.chooseColour(this, boxColour(), QStringLiteral("文字颜色"));
    // A cancelled dialog gives an invalid colour and the box is left alone; setting the text
    // redraws the swatch through textChanged.
    if (chosen.isValid())
        colour_->setText(chosen.name());
}

void TextMarkDialog::accept() {
    // A misspelt placeholder would be stamped as it stands on every picture.
    if (const QStringList unknown = unknownPlaceholders(text_->text()); !unknown.isEmpty()) {
        desktop_.MessageBox(this,
                            QStringLiteral("不认识的占位符：%1\n%2")
                                .arg(unknown.join(QLatin1Char(' ')), knownPlaceholdersHint()),
                            kErrorMessage);
        text_->setFocus();
        // Returning without calling QDialog::accept keeps the dialog open for correction.
        return;
    }
    QDialog::accept();
}
