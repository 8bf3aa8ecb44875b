#include "resizer/pass_preview.h"

#include "picture/picture_loader.h"
#include "resizer/picture_resizer.h"
#include "watermark/mark_options.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

const QSize kShown(240, 180);

} // namespace

PassPreviewResult previewPass(const QString& picture, QSize box, int strip,
                              const ResizeOptions& options, QSize shownSize,
                              std::shared_ptr<const WatermarkStamp> composerStamp) {
    PassPreviewResult result;
    ResizeJob job;
    job.picturePath = picture;
    job.strip = strip;
    job.options = options;
    // Nor does the preview read or carry the location.
    if (job.options.metadata == MetadataMode::Keep)
        job.options.metadata = MetadataMode::StripGps;
    job.targets = {{box, QString(), outputFormatFor(options.format, picture)}};
    job.composerStamp = std::move(composerStamp);
    QString markError;
    job.markPicture = loadMarkPicture(options.pass.mark, &markError);
    const ResizeJobResult made = runResizeJob(job);
    if (!made.error.isEmpty() || !markError.isEmpty()) {
        result.error = made.error.isEmpty() ? markError : made.error;
        return result;
    }
    const QByteArray& bytes = made.outputs.first().bytes;
    result.bytes = bytes.size();
    const QImage after = loadPictureBytes(bytes, QStringLiteral("preview")).image;
    result.size = after.size();
    if (!after.isNull())
        result.after = after.scaled(shownSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    PictureLoadOptions small;
    small.atLeast = shownSize;
    const QImage before = loadPictureFile(picture, small).image;
    if (!before.isNull())
        result.before = before.scaled(shownSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return result;
}

PassPreview::PassPreview(QWidget* parent) : QWidget(parent) {
    before_ = new QLabel(this);
    before_->setObjectName(QStringLiteral("previewBefore"));
    after_ = new QLabel(this);
    after_->setObjectName(QStringLiteral("previewAfter"));
    for (QLabel* label : {before_, after_}) {
        label->setFixedSize(kShown);
        label->setAlignment(Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("background: #808080"));
    }
    info_ = new QLabel(QStringLiteral("没有可预览的图片"), this);
    info_->setObjectName(QStringLiteral("previewInfo"));
    auto* pictures = new QHBoxLayout;
    pictures->addWidget(before_);
    pictures->addWidget(new QLabel(QStringLiteral("→"), this));
    pictures->addWidget(after_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(pictures);
    layout->addWidget(info_);
}

PassPreview::~PassPreview() {
    // Workers still running find their request stale and their window gone.
    latest_->store(-1);
}

void PassPreview::request(const QString& picture, QSize box, int strip,
                          const ResizeOptions& options,
                          std::shared_ptr<const WatermarkStamp> composerStamp) {
    const int generation = ++requested_;
    latest_->store(generation);
    if (picture.isEmpty()) {
        show(generation, {});
        return;
    }
    PassPreview* self = this;
    const auto latest = latest_;
    QThreadPool::globalInstance()->start([=] {
        // A request overtaken before it starts is not worked out at all.
        if (latest->load() != generation)
            return;
        const PassPreviewResult result =
            previewPass(picture, box, strip, options, kShown, composerStamp);
        if (latest->load() != generation)
            return;
        // The preview is touched on the GUI thread only, and only while it is still there
        // (its destructor marks every request stale).
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, latest, generation, result] {
                if (latest->load() == generation)
                    self->show(generation, result);
            },
            Qt::QueuedConnection);
    });
}

void PassPreview::show(int generation, const PassPreviewResult& result) {
    // Only the latest request's answer is shown.
    if (generation != requested_)
        return;
    before_->setPixmap(QPixmap::fromImage(result.before));
    after_->setPixmap(QPixmap::fromImage(result.after));
    if (!result.error.isEmpty())
        info_->setText(QStringLiteral("无法预览：") + result.error);
    else if (result.size.isEmpty())
        info_->setText(QStringLiteral("没有可预览的图片"));
    else
        info_->setText(QStringLiteral("输出 %1 x %2 像素，约 %3 KB")
                           .arg(result.size.width())
                           .arg(result.size.height())
                           .arg((result.bytes + 1023) / 1024));
    shown_ = generation;
}
