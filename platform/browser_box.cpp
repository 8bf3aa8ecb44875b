#include "platform/browser_box.h"

#include "app/desktop.h"
#include "app/runtime.h"
#include "platform/color_key_mask.h"
#include "picture/picture_extension.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include <memory>

namespace {

// The engine's error number for a navigation that was aborted (net::ERR_ABORTED).
constexpr int kNetAborted = -3;

} // namespace

BrowserBox::BrowserBox(Desktop& desktop, ScratchFolder& scratch, QWidget* parent)
    : QWidget(parent), desktop_(desktop), scratch_(scratch) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    // The engine waits minutes for a silent server; the picture is given as long as a fetch.
    loadTimer_ = new QTimer(this);
    loadTimer_->setSingleShot(true);
    loadTimer_->setInterval(15000);
    connect(loadTimer_, &QTimer::timeout, this, [this] {
        if (!ownPage_)
            Q_EMIT loadFailed(0, QStringLiteral("ERR_TIMED_OUT"));
    });
}

void BrowserBox::setLoadTimeout(int milliseconds) {
    loadTimer_->setInterval(milliseconds);
}

BrowserBox::~BrowserBox() {
    // The page must go before the profile it runs in.
    delete view_;
    delete profile_;
}

void BrowserBox::startEngine() {
    // A private, off-the-record profile: nothing of the user's browsing is kept on disk.
    profile_ = new QWebEngineProfile();
    view_ = new QWebEngineView();
    // The engine's pixels are composed after the widgets are painted: a colour key must not
    // cut them by what a rendering of the window shows there.
    ColorKeyMask::markComposited(*view_);
    view_->setPage(new QWebEnginePage(profile_, view_));
    layout()->addWidget(view_);

    connect(view_->page(), &QWebEnginePage::loadingChanged, this,
            [this](const QWebEngineLoadingInfo& info) {
                const bool failed = info.status() == QWebEngineLoadingInfo::LoadFailedStatus;
                const bool httpStatus =
                    info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain;
                // A navigation cut short by the next one (a second click) is no failure.
                const bool replaced = failed && !httpStatus && info.errorCode() == kNetAborted;
                if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus || replaced)
                    return;
                loadTimer_->stop();
                if (ownPage_ || !failed)
                    return;
                Q_EMIT loadFailed(httpStatus ? info.errorCode() : 0, info.errorString());
            });

    connect(profile_, &QWebEngineProfile::downloadRequested, this, &BrowserBox::fetchDownload);
}

void BrowserBox::fetchDownload(QWebEngineDownloadRequest* download) {
    // The name to offer needs the picture's first bytes, so the picture is fetched into a
    // folder of its own in the scratch folder before anyone is asked; the folder goes once
    // the picture is saved or the save is cancelled.
    auto fetched = std::make_shared<QTemporaryDir>(getScratchFolder(scratch_) + "/download-XXXXXX");
    if (!fetched->isValid()) {
        download->cancel();
        desktop_.MessageBox(window(), QStringLiteral("保存失败：无法建立临时文件夹。"),
                            kErrorMessage);
        Q_EMIT downloadFinished(QString(), false);
        return;
    }
    // The engine's own name for it (from the address or the server) is what the user is
    // offered when no save name was set; the fetched copy goes under a fixed name of ours.
    const QString suggested = download->downloadFileName();
    download->setDownloadDirectory(fetched->path());
    download->setDownloadFileName(QStringLiteral("picture"));
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this,
            [this, download, fetched, suggested] {
                if (!download->isFinished())
                    return;
                saveDownload(download, fetched->filePath(QStringLiteral("picture")), suggested);
                fetched->remove();
            });
    download->accept();
}

void BrowserBox::saveDownload(QWebEngineDownloadRequest* download, const QString& fetchedPath,
                              const QString& suggestedName) {
    if (download->state() != QWebEngineDownloadRequest::DownloadCompleted) {
        desktop_.MessageBox(window(),
                            QStringLiteral("保存失败：%1").arg(download->url().toDisplayString()),
                            kErrorMessage);
        Q_EMIT downloadFinished(QString(), false);
        return;
    }
    const QByteArray bytes = ReadFile(fetchedPath);
    const QFileInfo engineName(suggestedName);
    const QString base = saveName_.isEmpty() ? engineName.completeBaseName() : saveName_;
    QString extension = pictureExtension(bytes.left(16), download->mimeType());
    if (extension.isEmpty())
        extension = engineName.suffix();
    if (lastSaveFolder_.isEmpty()) {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        lastSaveFolder_ = QDir(pictures).exists() ? pictures : QDir::homePath();
    }

    FileDialogRequest request;
    request.mode = FileDialogRequest::Mode::Save;
    request.owner = window();
    request.initialDir = lastSaveFolder_;
    request.initialName = extension.isEmpty() ? base : base + QLatin1Char('.') + extension;
    request.filters = {QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.gif *.bmp)"),
                       QStringLiteral("所有文件 (*)")};
    const FileDialogResult answer = desktop_.showFileDialog(request);
    if (!answer.accepted || answer.files.isEmpty()) {
        Q_EMIT downloadFinished(QString(), false);
        return;
    }
    const QFileInfo target(answer.files.first());
    const QString path = target.absoluteFilePath();
    const bool ok = WriteFile(path, bytes);
    if (ok)
        lastSaveFolder_ = target.absolutePath();
    else
        desktop_.MessageBox(window(),
                            QStringLiteral("保存失败：%1").arg(QDir::toNativeSeparators(path)),
                            kErrorMessage);
    Q_EMIT downloadFinished(path, ok);
}

void BrowserBox::setUrl(const QUrl& url) {
    if (!view_)
        startEngine();
    url_ = url;
    ownPage_ = false;
    loadTimer_->start();
    view_->setUrl(url);
}

void BrowserBox::showPage(const QString& html) {
    if (!view_)
        startEngine();
    ownPage_ = true;
    loadTimer_->stop();
    view_->setHtml(html, url_);
}
