#pragma once

#include "app/desktop.h"

// The real desktop: Qt's message boxes, dialogs and desktop services.
class QtDesktop : public Desktop {
public:
    void MessageBox(QWidget* parent, const QString& text, int style) override;
    FileDialogResult showFileDialog(const FileDialogRequest& request) override;
    QString BrowseForFolder(QWidget* parent, const QString& title) override;
    bool OpenUrl(const QUrl& url) override;
    bool openFile(const QString& path) override;
    bool confirmOverwrite(QWidget* parent, const QString& path) override;
    QColor chooseColour(QWidget* parent, const QColor& initial, const QString& title) override;
    bool messageBoxWithAction(QWidget* parent, const QString& text, int style,
                              const QString& action) override;

private:
    // Hands a file name or an address to the desktop's opener; whether a program took it.
    static bool handOver(const QString& target, const QUrl& url);
};
