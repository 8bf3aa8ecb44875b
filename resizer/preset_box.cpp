/*
 * Builds the preset row: a combo box listing every preset after a placeholder entry, a name field,
 * five buttons and a red problem label. Each button's slot calls one preset store function. The
 * store function returns empty on success, or words for the user, which say() shows or hides. On
 * success, reload() rebuilds the list and selects the preset just saved, renamed or imported.
 * Choosing an entry emits chosen() with its words and copies its name into the name field, ready
 * for a rename or a new save; built-in presets leave the field empty.
 */
#include "resizer/preset_box.h"

#include "app/desktop.h"
#include "resizer/resize_presets.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

PresetBox::PresetBox(Desktop* desktop, std::function<QStringList()> currentWords, QWidget* parent)
    : QWidget(parent), desktop_(desktop), currentWords_(std::move(currentWords)) {
    box_ = new QComboBox(this);
    box_->setObjectName(QStringLiteral("预设"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("预设名"));
    name_->setPlaceholderText(QStringLiteral("新预设名"));
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("presetProblem"));
    problem_->setStyleSheet(QStringLiteral("color: #c00000"));
    problem_->hide();
    // Each button is made non-auto-default so it does not become the dialog's default button when
    // it has focus, and Enter does not press it.
    const auto button = [this](const char* name, const QString& caption,
                               void (PresetBox::*slot)()) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(new QLabel(QStringLiteral("预设："), this), 0, 0);
    grid->addWidget(box_, 0, 1, 1, 3);
    grid->addWidget(button("导入预设", QStringLiteral("导入…"), &PresetBox::importFile), 0, 4);
    grid->addWidget(button("导出预设", QStringLiteral("导出…"), &PresetBox::exportChosen), 0, 5);
    grid->addWidget(name_, 1, 1);
    grid->addWidget(button("保存预设", QStringLiteral("保存"), &PresetBox::saveCurrent), 1, 2);
    grid->addWidget(button("预设改名", QStringLiteral("改名"), &PresetBox::renameChosen), 1, 3);
    grid->addWidget(button("删除预设", QStringLiteral("删除"), &PresetBox::deleteChosen), 1, 4);
    grid->addWidget(problem_, 2, 1, 1, 5);
    // activated is emitted only for the user's choice, not for setCurrentIndex in reload(), so
    // rebuilding the list never re-applies a preset.
    connect(box_, &QComboBox::activated, this, [this] {
        if (const auto preset = findPreset(chosenName()); preset) {
            name_->setText(preset->builtIn ? QString() : preset->name);
            Q_EMIT chosen(preset->words);
        }
    });
    reload();
}

void PresetBox::reload(const QString& name) {
    box_->clear();
    box_->addItem(QStringLiteral("（选择预设）"));
    for (const ResizePreset& preset : allPresets()) {
        // The name is also stored as item data, which chosenName() reads; the description becomes
        // the entry's tooltip.
        box_->addItem(preset.name, preset.name);
        box_->setItemData(box_->count() - 1, preset.description, Qt::ToolTipRole);
    }
    // findData gives -1 when no entry carries name, and qMax turns that into 0, the placeholder.
    box_->setCurrentIndex(qMax(0, box_->findData(name)));
}

// The placeholder entry carries no data, so it gives an empty name.
QString PresetBox::chosenName() const {
    return box_->currentData().toString();
}

void PresetBox::say(const QString& problem) {
    problem_->setText(problem);
    problem_->setVisible(!problem.isEmpty());
}

void PresetBox::saveCurrent() {
    const QString name = name_->text().trimmed();
    // The options shown are saved under the trimmed name, with no description and not as built-in;
    // savePreset's answer decides whether the list is reloaded.
    const QString failed = savePreset({name, QString(), currentWords_(), false});
    say(failed);
    if (failed.isEmpty())
        reload(name);
}

void PresetBox::renameChosen() {
    const QString to = name_->text().trimmed();
    const QString failed = renamePreset(chosenName(), to);
    say(failed);
    if (failed.isEmpty())
        reload(to);
}

void PresetBox::deleteChosen() {
    const QString failed = deletePreset(chosenName());
    say(failed);
    if (failed.isEmpty()) {
        name_->clear();
        reload();
    }
}

void PresetBox::importFile() {
    if (!desktop_)
        return;
    // A cancelled dialog returns early, leaving any earlier problem message as it was.
    FileDialogRequest request;
    request.owner = this;
    request.title = QStringLiteral("导入预设");
    request.filters = {QStringLiteral("预设文件 (*.ini)"), QStringLiteral("所有文件 (*)")};
    const FileDialogResult picked = desktop_->showFileDialog(request);
    if (!picked.accepted || picked.files.isEmpty())
        return;
    QString name;
    // Only the first file picked is imported; importPreset reports the name it stored the preset
    // under, which is then selected.
    const QString failed = importPreset(picked.files.first(), &name);
    say(failed);
    if (failed.isEmpty())
        reload(name);
}

void PresetBox::exportChosen() {
    // Nothing is exported while the placeholder is chosen or no desktop is set.
    if (!desktop_ || chosenName().isEmpty())
        return;
    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.owner = this;
    request.title = QStringLiteral("导出预设");
    request.filters = {QStringLiteral("预设文件 (*.ini)")};
    request.initialName = chosenName() + QStringLiteral(".ini");
    request.defaultSuffix = QStringLiteral("ini");
    const FileDialogResult picked = desktop_->showFileDialog(request);
    if (picked.accepted && !picked.files.isEmpty())
        say(exportPreset(chosenName(), picked.files.first()));
}
