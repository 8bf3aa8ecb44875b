#include "platform/browser_box.h"

#include "app/desktop.h"

#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

BrowserBox::BrowserBox(Desktop& desktop, QWidget* parent) : QWidget(parent), desktop_(desktop) {
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

BrowserBox::~BrowserBox() {
    // The page must go before the profile it runs in.
    delete view_;
    delete profile_;
}

void BrowserBox::StartEngine() {
    // A private, off-the-record profile: nothing of the user's browsing is kept on disk.
    profile_ = new QWebEngineProfile();
    view_ = new QWebEngineView();
    view_->setPage(new QWebEnginePage(profile_, view_));
    layout()->addWidget(view_);

    connect(profile_, &QWebEngineProfile::downloadRequested, this,
            [this](QWebEngineDownloadRequest* download) {
                FileDialogRequest request;
                request.mode = FileDialogRequest::Mode::Save;
                request.owner = window();
                request.initialName = download->downloadFileName();
                request.filters = {QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.gif *.bmp)"),
                                   QStringLiteral("所有文件 (*)")};
                const FileDialogResult answer = desktop_.ShowFileDialog(request);
                if (!answer.accepted || answer.files.isEmpty()) {
                    download->cancel();
                    return;
                }
                const QFileInfo target(answer.files.first());
                download->setDownloadDirectory(target.absolutePath());
                download->setDownloadFileName(target.fileName());
                const QString path = target.absoluteFilePath();
                connect(
                    download, &QWebEngineDownloadRequest::isFinishedChanged, this,
                    [this, download, path] {
                        if (!download->isFinished())
                            return;
                        const bool ok =
                            download->state() == QWebEngineDownloadRequest::DownloadCompleted;
                        if (!ok)
                            desktop_.MessageBox(
                                window(),
                                QStringLiteral("保存失败：%1").arg(QDir::toNativeSeparators(path)),
                                16);
                        Q_EMIT downloadFinished(path, ok);
                    });
                download->accept();
            });
}

void BrowserBox::setUrl(const QUrl& url) {
    if (!view_)
        StartEngine();
    url_ = url;
    view_->setUrl(url);
}
