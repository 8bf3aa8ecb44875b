#pragma once

#include "app/desktop.h"

#include <QList>
#include <functional>

// A desktop whose person is a script: every call is recorded, and answers come from queues
// filled by the test (an empty queue means the person cancels).
class ScriptedDesktop : public Desktop {
public:
    struct Message {
        QWidget* parent;
        QString text;
        int style;
    };

    void MessageBox(QWidget* parent, const QString& text, int style) override;
    FileDialogResult showFileDialog(const FileDialogRequest& request) override;
    QString BrowseForFolder(QWidget* parent, const QString& title) override;
    bool OpenUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
    // Recorded in messages like any box, with its extra button in actions; chooses the button
    // when the test queued chooseAction().
    bool messageBoxWithAction(QWidget* parent, const QString& text, int style,
                              const QString& action) override;
    void chooseAction() { actionAnswers_.append(true); }
    // Recorded in overwriteQuestions; answers 是 when the test queued allowOverwrite(), else 否.
    bool confirmOverwrite(QWidget* parent, const QString& path) override;
    void allowOverwrite() { overwriteAnswers_.append(true); }
    // Recorded in colourRequests (the colour offered at start); answers the next queued colour,
    // or cancels (an invalid colour) when none is queued.
    QColor chooseColour(QWidget* parent, const QColor& initial, const QString& title) override;
    void answerColour(const QColor& colour) { colourAnswers_.append(colour); }

    // Queues a confirmed dialog choosing these files (filter entry index).
    void answerFileDialog(const QStringList& files, int filterIndex = 0);
    void cancelFileDialog();
    // Queues a choice of these files, or a cancel when there are none (for tables of cases).
    void answerOrCancelFileDialog(const QStringList& files);
    void answerFolder(const QString& folder);

    QList<Message> messages;
    QList<FileDialogRequest> fileDialogs;
    QStringList folderTitles;
    QList<QUrl> openedUrls;
    QStringList openedFiles;
    QStringList actions;            // the extra button of each box that had one
    QStringList overwriteQuestions; // the paths asked about
    QList<QColor> colourRequests;
    // What openFile answers: false as when no program is associated with the file.
    bool openFileSucceeds = true;
    // What OpenUrl answers: false as when no browser took the address.
    bool openUrlSucceeds = true;

    // Runs while a message box is "open" (the box's own modal loop is not simulated).
    std::function<void(const Message&)> onMessage;

private:
    QList<FileDialogResult> fileAnswers_;
    QStringList folderAnswers_;
    QList<bool> actionAnswers_;
    QList<bool> overwriteAnswers_;
    QList<QColor> colourAnswers_;
};
