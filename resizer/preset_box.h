#pragma once

#include <QStringList>
#include <QWidget>
#include <functional>

class Desktop;
class QComboBox;
class QLabel;
class QLineEdit;

// The 预设 box at the top of 选项…: choosing a preset applies its options; the options shown can
// be saved under a name, a saved preset renamed to that name, deleted, imported from a file
// and exported to one (the files being what zorvelta resize --preset reads).
class PresetBox : public QWidget {
    Q_OBJECT
public:
    // currentWords gives the options the dialog shows now, as command-line words.
    PresetBox(Desktop* desktop, std::function<QStringList()> currentWords,
              QWidget* parent = nullptr);

    // Where import and export ask for their files.
    void setDesktop(Desktop* desktop) { desktop_ = desktop; }
    // Lists the presets again, choosing name when it is there.
    void reload(const QString& name = {});
    // The preset chosen in the box; empty for none.
    QString chosenName() const;

public Q_SLOTS:
    void saveCurrent();
    void renameChosen();
    void deleteChosen();
    void importFile();
    void exportChosen();

Q_SIGNALS:
    // A preset was chosen: its words.
    void chosen(const QStringList& words);

private:
    void say(const QString& problem);

    Desktop* desktop_ = nullptr;
    std::function<QStringList()> currentWords_;
    QComboBox* box_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLabel* problem_ = nullptr;
};
