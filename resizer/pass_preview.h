#pragma once

#include "resizer/picture_resizer.h"
#include "resizer/resize_options.h"
#include "watermark/batch_watermark.h"

#include <QImage>
#include <QMutex>
#include <QString>
#include <QWidget>
#include <atomic>
#include <memory>

class QLabel;

// What the whole pass makes of one picture, worked out on a worker thread.
struct PassPreviewResult {
    QImage before; // the picture, scaled down for showing
    QImage after;  // the output, decoded again, scaled down for showing
    QSize size;    // the output's size in pixels
    qint64 bytes = 0;
    QString error;
    bool firstLook = false; // from a reduced decode: the finished one follows
    // The picture as decoded for this update, for the next one to start from.
    std::shared_ptr<const DecodedSource> decoded;
};
// The picture through the same job as a run (decoded once at the size it needs, or taken from
// an earlier update's decode when that serves), the output encoded as it would be written.
// Safe on any thread.
PassPreviewResult previewPass(const QString& picture, QSize box, int strip,
                              const ResizeOptions& options, QSize shownSize,
                              std::shared_ptr<const WatermarkStamp> composerStamp = {},
                              std::shared_ptr<const DecodedSource> earlier = {},
                              QSize firstLook = {});
// Whether a preview of picture is best first shown from a reduced decode: a JPEG far larger
// than shownSize that no earlier decode serves.
bool wantsFirstLook(const QString& picture, QSize shownSize,
                    const std::shared_ptr<const DecodedSource>& earlier);

// 选项…'s preview: the first picture before and after the whole pass, with the output's size in
// pixels and in KB. Each request is worked out off the GUI thread; the latest one wins.
class PassPreview : public QWidget {
    Q_OBJECT
public:
    explicit PassPreview(QWidget* parent = nullptr);
    ~PassPreview() override;

    void request(const QString& picture, QSize box, int strip, const ResizeOptions& options,
                 std::shared_ptr<const WatermarkStamp> composerStamp = {});
    // The requests made, and the one last shown in full (equal once the preview is up to date;
    // a first look from a reduced decode may show before).
    int requested() const { return requested_; }
    int shown() const { return shown_; }

private:
    void show(int generation, const PassPreviewResult& result);

    QLabel* before_ = nullptr;
    QLabel* after_ = nullptr;
    QLabel* info_ = nullptr;
    int requested_ = 0;
    int shown_ = 0;
    // The latest request's number, for workers to see that theirs is stale.
    std::shared_ptr<std::atomic_int> latest_ = std::make_shared<std::atomic_int>(0);
    // The last picture decoded, which the next update starts from.
    struct Decoded {
        QMutex mutex;
        std::shared_ptr<const DecodedSource> source;
    };
    std::shared_ptr<Decoded> decoded_ = std::make_shared<Decoded>();
};
