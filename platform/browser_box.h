#pragma once

#include <QUrl>
#include <QWidget>

class Desktop;
class QWebEngineProfile;
class QWebEngineView;

// The HTML browser control: navigates to whatever address it is given and offers the
// browser's own context menu. The browser engine is started only when the first address
// arrives, so the program starts fast; until then the control is a blank page.
// Downloads (the context menu's "save image") ask for a target through the desktop's save
// dialog, since the engine cancels any download that nobody accepts.
class BrowserBox : public QWidget {
    Q_OBJECT
public:
    BrowserBox(Desktop& desktop, QWidget* parent = nullptr);
    ~BrowserBox() override;

    // Navigates there, also when it is the address already shown.
    void setUrl(const QUrl& url);
    // The address last given; empty before the first.
    QUrl url() const { return url_; }
    // The engine's view, or nullptr while no address was given yet.
    QWebEngineView* view() const { return view_; }

Q_SIGNALS:
    // A download asked for by the page (save image, save link) ended; ok tells whether the
    // file was written.
    void downloadFinished(const QString& path, bool ok);

private:
    void StartEngine();

    Desktop& desktop_;
    QUrl url_;
    QWebEngineProfile* profile_ = nullptr;
    QWebEngineView* view_ = nullptr;
};
