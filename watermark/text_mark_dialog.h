#pragma once

#include "watermark/text_mark.h"

#include <QDialog>

class Desktop;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

// 文字水印…: the text of a text watermark and its style. The transparency stays on the
// composer's own slider. The colour is typed as #RRGGBB or picked in the desktop's colour
// dialog; 确定 refuses a text with a placeholder it does not know, saying so.
class TextMarkDialog : public QDialog {
    Q_OBJECT
public:
    TextMarkDialog(const TextMarkStyle& start, Desktop& desktop, QWidget* parent = nullptr);

    // The style as the controls give it now; the colour falls back to the starting one while
    // the colour box does not hold a colour.
    TextMarkStyle style() const;

public slots:
    void accept() override;
    // 选择颜色…: the colour dialog, starting at the box's colour; a choice goes into the box.
    void pickColour();

private:
    // The colour the box holds, else the starting one.
    QColor boxColour() const;
    void showColour();

    TextMarkStyle start_;
    Desktop& desktop_;
    QLineEdit* text_ = nullptr;
    QFontComboBox* font_ = nullptr;
    QDoubleSpinBox* size_ = nullptr;
    QLineEdit* colour_ = nullptr;
    QPushButton* colourButton_ = nullptr; // shows the colour as a swatch
    QComboBox* effect_ = nullptr;
    QSpinBox* angle_ = nullptr;
};
