#pragma once

#include "resizer/pass_options.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

// The sections of 选项… for the one pass: sizes by edge, pad and border, the watermark step, the
// frame, the rename template and the original's date. Each control is named after its
// command-line option ("long-edge", "pad", "mark", "text", "frame-text", "rename"...).
class PassOptionsPanel : public QWidget {
    Q_OBJECT
public:
    explicit PassOptionsPanel(QWidget* parent = nullptr);

    PassOptions options() const;
    void setOptions(const PassOptions& options);
    // Whether the composer has a mark to offer; greyed, with why not as its tip, when not.
    void setComposerMarkAvailable(bool available, const QString& whyNot);

Q_SIGNALS:
    void changed();

private:
    void updateEnabled();

    QSpinBox* longEdge_ = nullptr;
    QSpinBox* shortEdge_ = nullptr;
    QCheckBox* pad_ = nullptr;
    QLineEdit* padColour_ = nullptr;
    QSpinBox* border_ = nullptr;
    QLineEdit* borderColour_ = nullptr;
    QComboBox* markKind_ = nullptr; // 无, 图片, 文字, 水印编辑器的当前水印
    QLineEdit* markFile_ = nullptr;
    QLineEdit* markText_ = nullptr;
    QComboBox* corner_ = nullptr;
    QSpinBox* markSize_ = nullptr;
    QSpinBox* opacity_ = nullptr;
    QSpinBox* margin_ = nullptr;
    QLineEdit* font_ = nullptr;
    QLineEdit* colour_ = nullptr;
    QCheckBox* outline_ = nullptr;
    QSpinBox* angle_ = nullptr;
    QCheckBox* tile_ = nullptr;
    QSpinBox* spacing_ = nullptr;
    QComboBox* frame_ = nullptr;
    QLineEdit* frameText_ = nullptr;
    QLineEdit* rename_ = nullptr;
    QSpinBox* start_ = nullptr;
    QSpinBox* step_ = nullptr;
    QCheckBox* keepDate_ = nullptr;
    PassOptions kept_; // what the panel does not show
};
