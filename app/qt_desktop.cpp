#include "app/qt_desktop.h"

#include <QApplication>
#include <QColorDialog>
#include <QDesktopServices>
#include <QEventLoop>
#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QTreeView>

namespace {

// How long the opener is given to say whether a program took a file or an address.
constexpr int kOpenFileWaitMs = 3000;

// Room enough for Qt's own file dialog to show the whole size and date of a file.
constexpr QSize kFileDialogSize{760, 480};

// Qt's own file dialog opens small, with its size, type and date columns too narrow for their
// texts ("24…iB", "2026/1… 05:22"). It gets more room, those columns take the width of their
// texts and the name column the rest. A native dialog of the desktop is left as it is.
void giveColumnsRoom(QFileDialog& dialog) {
    dialog.resize(dialog.sizeHint().expandedTo(kFileDialogSize));
    auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!details)
        return;
    QHeaderView* header = details->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int column = 1; column < header->count(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

} // namespace

void QtDesktop::MessageBox(QWidget* parent, const QString& text, int style) {
    QMessageBox box(style == kErrorMessage ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.exec();
}

bool QtDesktop::messageBoxWithAction(QWidget* parent, const QString& text, int style,
                                     const QString& action) {
    QMessageBox box(style == kErrorMessage ? QMessageBox::Critical : QMessageBox::NoIcon,
                    QApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    QPushButton* chosen = box.addButton(action, QMessageBox::ActionRole);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    return box.clickedButton() == chosen;
}

bool QtDesktop::confirmOverwrite(QWidget* parent, const QString& path) {
    // The words and buttons of the file dialog's own question.
    QMessageBox box(QMessageBox::Warning, QApplication::applicationDisplayName(),
                    QStringLiteral("%1 已存在。\n要替换它吗？").arg(path),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

QColor QtDesktop::chooseColour(QWidget* parent, const QColor& initial, const QString& title) {
    return QColorDialog::getColor(initial, parent, title);
}

FileDialogResult QtDesktop::showFileDialog(const FileDialogRequest& request) {
    QFileDialog dialog(request.owner, request.title, request.initialDir);
    const bool save = request.mode == FileDialogRequest::Mode::Save;
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (save)
        dialog.setFileMode(QFileDialog::AnyFile);
    else if (request.multiSelect)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else
        dialog.setFileMode(request.fileMustExist ? QFileDialog::ExistingFile
                                                 : QFileDialog::AnyFile);
    if (save && !request.overwritePrompt)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!request.filters.isEmpty()) {
        dialog.setNameFilters(request.filters);
        if (request.filterIndex >= 0 && request.filterIndex < request.filters.size())
            dialog.selectNameFilter(request.filters[request.filterIndex]);
    }
    if (!request.defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(request.defaultSuffix);
    if (!request.initialName.isEmpty())
        dialog.selectFile(request.initialName);
    giveColumnsRoom(dialog);

    FileDialogResult result;
    if (dialog.exec() != QDialog::Accepted)
        return result;
    result.accepted = true;
    result.files = dialog.selectedFiles();
    result.filterIndex = std::max<int>(0, request.filters.indexOf(dialog.selectedNameFilter()));
    return result;
}

QString QtDesktop::BrowseForFolder(QWidget* parent, const QString& title) {
    // What QFileDialog::getExistingDirectory shows, with the columns given room.
    QFileDialog dialog(parent, title);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    giveColumnsRoom(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

bool QtDesktop::OpenUrl(const QUrl& url) {
    if (url.isLocalFile())
        return openFile(url.toLocalFile());
    return handOver(url.toString(QUrl::FullyEncoded), url);
}

bool QtDesktop::openFile(const QString& path) {
    return handOver(path, QUrl::fromLocalFile(path));
}

bool QtDesktop::handOver(const QString& target, const QUrl& url) {
    // Qt only reports whether xdg-open could be started, not whether any program took the
    // address. So xdg-open is run here and its exit status read: it fails at once when no
    // program is associated with it (no browser, no viewer); one still running after a moment
    // has handed it to a program (some keep running while that program shows it), which
    // counts as done.
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty())
        return QDesktopServices::openUrl(url);
    auto* process = new QProcess;
    process->setProgram(opener);
    process->setArguments({target});
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QEventLoop wait;
    QObject::connect(process, &QProcess::finished, &wait, &QEventLoop::quit);
    QObject::connect(process, &QProcess::errorOccurred, &wait, &QEventLoop::quit);
    QTimer::singleShot(kOpenFileWaitMs, &wait, &QEventLoop::quit);
    process->start();
    if (process->state() != QProcess::NotRunning)
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    if (process->state() != QProcess::NotRunning) {
        // Left to run on; the object goes when the opener ends.
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        return true;
    }
    const bool opened = process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0 &&
                        process->error() == QProcess::UnknownError;
    delete process;
    return opened;
}
