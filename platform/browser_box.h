#pragma once

#include <QUrl>
#include <QWidget>

class Desktop;
class ScratchFolder;
class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWebEngineView;
class QTimer;

// The HTML browser control: navigates to whatever address it is given and offers the
// browser's own context menu. The browser engine is started only when the first address
// arrives, so the program starts fast; until then the control is a blank page.
// Downloads (the context menu's "save image") are fetched into the scratch folder first, then
// offered under the save name with the extension of the picture's real type, in the folder
// last saved to (at first the user's Pictures folder), and written there whole.
class BrowserBox : public QWidget {
    Q_OBJECT
public:
    BrowserBox(Desktop& desktop, ScratchFolder& scratch, QWidget* parent = nullptr);
    ~BrowserBox() override;

    // Navigates there, also when it is the address already shown.
    void setUrl(const QUrl& url);
    // How long a page may take before it counts as failed (loadFailed with "ERR_TIMED_OUT").
    void setLoadTimeout(int milliseconds);
    // The name, without extension, a saved picture is offered under; empty: the engine's.
    void setSaveName(const QString& baseName) { saveName_ = baseName; }
    // The address last given; empty before the first.
    QUrl url() const { return url_; }
    // The engine's view, or nullptr while no address was given yet.
    QWebEngineView* view() const { return view_; }
    // Shows a page of the program's own in place of what the address gave, the address
    // staying the one given (the page's links resolve against it).
    void showPage(const QString& html);

Q_SIGNALS:
    // The address given could not be shown: httpStatus is the server's error status (0 when
    // no answer came), error the engine's word for what went wrong.
    void loadFailed(int httpStatus, const QString& error);
    // A download asked for by the page (save image, save link) ended, whatever the end: ok
    // tells whether the file was written (false, with no path, when it failed or the user
    // cancelled the save).
    void downloadFinished(const QString& path, bool ok);

private:
    void startEngine();
    void fetchDownload(QWebEngineDownloadRequest* download);
    void saveDownload(QWebEngineDownloadRequest* download, const QString& fetchedPath,
                      const QString& suggestedName);

    Desktop& desktop_;
    ScratchFolder& scratch_;
    QUrl url_;
    QString saveName_;
    QString lastSaveFolder_;
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
    bool ownPage_ = false; // showing a page of showPage, not of the address
    QTimer* loadTimer_ = nullptr;
};
