#pragma once

#include <QColor>
#include <QString>
#include <QStringList>
#include <QUrl>

class QWidget;

// A file dialog as the program asks for it. Filters are in Qt's form, "图像文件 (*.bmp *.jpg)".
struct FileDialogRequest {
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QWidget* owner = nullptr;
    QString title;       // empty: the dialog's own default title
    QStringList filters; // empty: every file
    int filterIndex = 0; // 0-based entry selected at start
    QString initialDir;
    QString initialName;
    QString defaultSuffix; // added to a typed name without one
    bool multiSelect = false;
    bool fileMustExist = true;   // open mode
    bool overwritePrompt = true; // save mode
};

struct FileDialogResult {
    bool accepted = false;
    QStringList files;   // full paths
    int filterIndex = 0; // 0-based entry selected when the user confirmed
};

// Message-box styles, as MessageBox takes them: no icon, or the error icon.
inline constexpr int kPlainMessage = 0;
inline constexpr int kErrorMessage = 16;

// Everything a person answers, or the desktop does, outside the program. Windows never call
// QMessageBox, QFileDialog or QDesktopServices themselves, so tests can script the answers.
class Desktop {
public:
    virtual ~Desktop() = default;
    // Modal box with an OK button and the default title; style kPlainMessage or kErrorMessage.
    virtual void MessageBox(QWidget* parent, const QString& text, int style) = 0;
    // Modal open or save dialog.
    virtual FileDialogResult showFileDialog(const FileDialogRequest& request) = 0;
    // Modal folder browser; the chosen folder's full path, or empty when cancelled.
    virtual QString BrowseForFolder(QWidget* parent, const QString& title) = 0;
    // Opens an address in the default web browser.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // Opens a file with the program associated with its type.
    virtual bool openFile(const QString& path) = 0;
    // Asks whether the existing file at path may be replaced (是/否, 否 the default); true for
    // 是. Save dialogs whose chosen name the program completes ask through this about the name
    // that will really be written.
    virtual bool confirmOverwrite(QWidget* parent, const QString& path) = 0;
    // The standard colour dialog starting at initial; an invalid colour when cancelled.
    virtual QColor chooseColour(QWidget* parent, const QColor& initial, const QString& title) = 0;
    // A message box as MessageBox, offering one more button besides OK (such as "打开文件夹");
    // true when the person chose it. This default offers none.
    virtual bool messageBoxWithAction(QWidget* parent, const QString& text, int style,
                                      const QString& action) {
        Q_UNUSED(action);
        MessageBox(parent, text, style);
        return false;
    }
};

// Opens a web page through the desktop; when no browser took the address, says so in an error
// box over parent. Whether the page was handed to a browser.
bool openWebPage(Desktop& desktop, QWidget* parent, const QUrl& url);

// One entry of a dialog's filter list as the program's own dialogs give it: a description and
// its patterns separated by ";", such as {"jpg", "*.jpg;*.jpeg"}.
struct FileFilter {
    QString description;
    QString patterns;
};

// The entries as Qt name filters for FileDialogRequest::filters: "jpg (*.jpg *.jpeg)", ...
QStringList qtNameFilters(const QList<FileFilter>& entries);
