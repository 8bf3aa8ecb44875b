#include "resizer/pass_preview.h"

#include "picture/picture_loader.h"
#include "watermark/mark_options.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

const QSize kShown(240, 180);

} // namespace

PassPreviewResult previewPass(const QString& picture, QSize box, int strip,
                              const ResizeOptions& options, QSize shownSize,
                              std::shared_ptr<const WatermarkStamp> composerStamp,
                              std::shared_ptr<const DecodedSource> earlier, QSize firstLook) {
    PassPreviewResult result;
    result.firstLook = firstLook.isValid();
    ResizeJob job;
    job.picturePath = picture;
    job.strip = strip;
    job.options = options;
    // Nor does the preview read or carry the location.
    if (job.options.metadata == MetadataMode::Keep)
        job.options.metadata = MetadataMode::StripGps;
    job.targets = {{box, QString(), outputFormatFor(options.format, picture)}};
    job.composerStamp = std::move(composerStamp);
    job.decoded = std::move(earlier);
    job.firstLook = firstLook;
    job.keepSized = !firstLook.isValid();
    QString markError;
    job.markPicture = loadMarkPicture(options.pass.mark, &markError);
    const ResizeJobResult made = runResizeJob(job);
    result.decoded = made.decoded;
    if (!made.error.isEmpty() || !markError.isEmpty()) {
        result.error = made.error.isEmpty() ? markError : made.error;
        return result;
    }
    const QByteArray& bytes = made.outputs.first().bytes;
    result.bytes = bytes.size();
    // Read back only as large as it is shown (JPEG decodes straight at a fraction).
    PictureLoadOptions shown;
    shown.atLeast = shownSize;
    const PictureLoadResult after = loadPictureBytes(bytes, QStringLiteral("preview"), shown);
    result.size = after.fullSize.isValid() ? after.fullSize : after.image.size();
    if (after.ok())
        result.after = after.image.scaled(shownSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // The picture before the pass is the one just decoded, not a second decode.
    if (made.decoded && made.decoded->picture.ok())
        result.before = made.decoded->picture.image.scaled(shownSize, Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation);
    return result;
}

bool wantsFirstLook(const QString& picture, QSize shownSize,
                    const std::shared_ptr<const DecodedSource>& earlier) {
    if (earlier && earlier->path == picture)
        return false;
    QImageReader reader(picture);
    reader.setDecideFormatFromContent(true);
    const QSize size = reader.size();
    // Below eight times the shown size libjpeg's smallest fractions save little.
    return reader.format() == "jpeg" && size.width() >= 8 * shownSize.width() &&
           size.height() >= 8 * shownSize.height();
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
    const auto decoded = decoded_;
    QThreadPool::globalInstance()->start([=] {
        // A request overtaken before it starts is not worked out at all.
        if (latest->load() != generation)
            return;
        std::shared_ptr<const DecodedSource> earlier;
        {
            const QMutexLocker lock(&decoded->mutex);
            earlier = decoded->source;
        }
        const auto post = [=](const PassPreviewResult& result) {
            // The preview is touched on the GUI thread only, and only while it is still there
            // (its destructor marks every request stale).
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, latest, generation, result] {
                    if (latest->load() == generation)
                        self->show(generation, result);
                },
                Qt::QueuedConnection);
        };
        // A new picture shows at once from a reduced decode (twice the shown size), then in
        // full from the decode every later change starts from.
        if (wantsFirstLook(picture, kShown, earlier)) {
            post(previewPass(picture, box, strip, options, kShown, composerStamp, {}, kShown * 2));
            if (latest->load() != generation)
                return;
        }
        const PassPreviewResult result =
            previewPass(picture, box, strip, options, kShown, composerStamp, earlier);
        if (result.decoded && result.decoded != earlier) {
            const QMutexLocker lock(&decoded->mutex);
            decoded->source = result.decoded;
        }
        if (latest->load() != generation)
            return;
        post(result);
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
    if (!result.firstLook)
        shown_ = generation;
}
