/*
 * A Desktop for tests: each call is appended to a public list, and any answer is taken from the
 * front of a queue the test filled. An empty queue gives the cancel or refusal answer.
 */
#include "scripted_desktop.h"

void ScriptedDesktop::MessageBox(QWidget* parent, const QString& text, int style) {
    messages.append({parent, text, style});
    // onMessage gets the stored copy, the last element of messages.
    if (onMessage)
        onMessage(messages.last());
}

FileDialogResult ScriptedDesktop::showFileDialog(const FileDialogRequest& request) {
    fileDialogs.append(request);
    // The default FileDialogResult stands for a cancelled dialog.
    return fileAnswers_.isEmpty() ? FileDialogResult{} : fileAnswers_.takeFirst();
}

QString ScriptedDesktop::BrowseForFolder(QWidget*, const QString& title) {
    folderTitles.append(title);
    return folderAnswers_.isEmpty() ? QString() : folderAnswers_.takeFirst();
}

bool ScriptedDesktop::OpenUrl(const QUrl& url) {
    openedUrls.append(url);
    return openUrlSucceeds;
}

bool ScriptedDesktop::openFile(const QString& path) {
    openedFiles.append(path);
    return openFileSucceeds;
}

void ScriptedDesktop::answerFileDialog(const QStringList& files, int filterIndex) {
    // The leading true marks the dialog as confirmed.
    fileAnswers_.append(FileDialogResult{true, files, filterIndex});
}

void ScriptedDesktop::cancelFileDialog() {
    fileAnswers_.append(FileDialogResult{});
}

void ScriptedDesktop::answerOrCancelFileDialog(const QStringList& files) {
    if (files.isEmpty())
        cancelFileDialog();
    else
        answerFileDialog(files);
}

void ScriptedDesktop::answerFolder(const QString& folder) {
    folderAnswers_.append(folder);
}

bool ScriptedDesktop::messageBoxWithAction(QWidget* parent, const QString& text, int style,
                                           const QString& action) {
    // Appended before MessageBox, so onMessage already sees this box's button in actions.
    actions.append(action);
    MessageBox(parent, text, style);
    // With nothing queued it answers false, and no answer is taken.
    return !actionAnswers_.isEmpty() && actionAnswers_.takeFirst();
}

bool ScriptedDesktop::confirmOverwrite(QWidget*, const QString& path) {
    overwriteQuestions.append(path);
    return !overwriteAnswers_.isEmpty() && overwriteAnswers_.takeFirst();
}

QColor ScriptedDesktop::chooseColour(QWidget*, const QColor& initial, const QString&) {
    colourRequests.append(initial);
    // An invalid QColor means the choice was cancelled.
    return colourAnswers_.isEmpty() ? QColor() : colourAnswers_.takeFirst();
}
