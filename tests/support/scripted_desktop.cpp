#include "scripted_desktop.h"

void ScriptedDesktop::MessageBox(QWidget* parent, const QString& text, int style) {
    messages.append({parent, text, style});
    if (onMessage)
        onMessage(messages.last());
}

FileDialogResult ScriptedDesktop::ShowFileDialog(const FileDialogRequest& request) {
    fileDialogs.append(request);
    return fileAnswers_.isEmpty() ? FileDialogResult{} : fileAnswers_.takeFirst();
}

QString ScriptedDesktop::BrowseForFolder(QWidget*, const QString& title) {
    folderTitles.append(title);
    return folderAnswers_.isEmpty() ? QString() : folderAnswers_.takeFirst();
}

bool ScriptedDesktop::OpenUrl(const QUrl& url) {
    openedUrls.append(url);
    return true;
}

bool ScriptedDesktop::OpenFile(const QString& path) {
    openedFiles.append(path);
    return openFileSucceeds;
}

void ScriptedDesktop::AnswerFileDialog(const QStringList& files, int filterIndex) {
    fileAnswers_.append(FileDialogResult{true, files, filterIndex});
}

void ScriptedDesktop::CancelFileDialog() {
    fileAnswers_.append(FileDialogResult{});
}

void ScriptedDesktop::AnswerFolder(const QString& folder) {
    folderAnswers_.append(folder);
}
