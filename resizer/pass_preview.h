#pragma once

#include "resizer/resize_options.h"
#include "watermark/batch_watermark.h"

#include <QImage>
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
};
// The picture through the same job as a run (decoded once at the size it needs), the output
// encoded as it would be written. Safe on any thread.
PassPreviewResult previewPass(const QString& picture, QSize box, int strip,
                              const ResizeOptions& options, QSize shownSize,
                              std::shared_ptr<const WatermarkStamp> composerStamp = {});

// 选项…'s preview: the first picture before and after the whole pass, with the output's size in
// pixels and in KB. Each request is worked out off the GUI thread; the latest one wins.
class PassPreview : public QWidget {
    Q_OBJECT
public:
    explicit PassPreview(QWidget* parent = nullptr);
    ~PassPreview() override;

    void request(const QString& picture, QSize box, int strip, const ResizeOptions& options,
                 std::shared_ptr<const WatermarkStamp> composerStamp = {});
    // The requests made, and the one last shown (equal once the preview is up to date).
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
};
