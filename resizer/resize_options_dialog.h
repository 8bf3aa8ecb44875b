#pragma once

#include "resizer/resize_options.h"
#include "watermark/composer_mark.h"

#include <QDialog>

class Desktop;
class PassOptionsPanel;
class PassPreview;
class PresetBox;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

// The resizer's 选项…: every option of a batch beyond the sizes, with 恢复默认 giving back the
// designed values. The window reads options() once the person confirms.
class ResizeOptionsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ResizeOptionsDialog(const ResizeOptions& options, QWidget* parent = nullptr);

    // What the controls say now.
    ResizeOptions options() const;
    void setOptions(const ResizeOptions& options);

    // The run's W x H and strip (what a preset may change), the picture the preview shows and
    // where the presets' files are asked for.
    void setRun(QSize box, int strip, const QString& previewPicture, Desktop* desktop);
    QSize box() const { return box_; }
    int strip() const { return strip_; }
    // The options and sizes shown, as zorvelta resize's words.
    QStringList optionWords() const;
    // Applies a preset's words.
    void applyWords(const QStringList& words);
    PassPreview* preview() const { return preview_; }
    // The preset chosen in the 预设 box, and choosing one there (its options are not applied).
    QString presetName() const;
    void showPreset(const QString& name);
    // The composer's mark, offered as a watermark when there is one, and shown in the preview.
    void setComposerMark(const ComposerMark& mark);

public Q_SLOTS:
    void restoreDefaults();
    // Confirms, unless the sizes typed cannot be read (then says so under them).
    void accept() override;

private:
    void updateEnabled();
    // Asks the preview for the options shown now.
    void refreshPreview();

    QComboBox* modeBox_ = nullptr;
    QCheckBox* enlargeBox_ = nullptr;
    QComboBox* formatBox_ = nullptr;
    QSpinBox* qualityBox_ = nullptr;
    QCheckBox* maxKbCheck_ = nullptr;
    QSpinBox* maxKbBox_ = nullptr;
    QComboBox* namesBox_ = nullptr;
    QComboBox* existingBox_ = nullptr;
    QCheckBox* allFormatsBox_ = nullptr;
    QCheckBox* recursiveBox_ = nullptr;
    QComboBox* metadataBox_ = nullptr;
    QLineEdit* sizesEdit_ = nullptr;
    QLabel* problem_ = nullptr;
    PassOptionsPanel* pass_ = nullptr;
    PresetBox* presets_ = nullptr;
    PassPreview* preview_ = nullptr;
    QSize box_{670, 990};
    int strip_ = 40;
    QString previewPicture_;
    ComposerMark composerMark_;
};
