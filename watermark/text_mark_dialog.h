#pragma once

#include "watermark/text_mark.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QSpinBox;

// 文字水印…: the text of a text watermark and its style. The transparency stays on the
// composer's own slider.
class TextMarkDialog : public QDialog {
    Q_OBJECT
public:
    explicit TextMarkDialog(const TextMarkStyle& start, QWidget* parent = nullptr);

    // The style as the controls give it now; the colour falls back to the starting one while
    // the colour box does not hold a colour.
    TextMarkStyle style() const;

private:
    TextMarkStyle start_;
    QLineEdit* text_ = nullptr;
    QFontComboBox* font_ = nullptr;
    QDoubleSpinBox* size_ = nullptr;
    QLineEdit* colour_ = nullptr;
    QComboBox* effect_ = nullptr;
    QSpinBox* angle_ = nullptr;
};
