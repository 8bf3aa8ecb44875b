#pragma once

#include "resizer/resize_options.h"

#include <QDialog>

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

public Q_SLOTS:
    void restoreDefaults();
    // Confirms, unless the sizes typed cannot be read (then says so under them).
    void accept() override;

private:
    void updateEnabled();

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
};
