#pragma once

#include "batch/batch_runner.h"
#include "picture/drawing_surface.h"
#include "resizer/output_plan.h"
#include "resizer/picture_collection.h"
#include "resizer/resize_batch.h"
#include "resizer/resize_options.h"
#include "resizer/resize_pipeline.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>
#include <functional>
#include <memory>

// One resize run as the window and zorvelta resize both make it, fixed when it starts: the
// designed batch (numbered JPEG files, the strip cut) when every option is at its default and
// there is one size, else the planned pass.
struct ResizeRun {
    QList<QSize> sizes; // the first is W x H
    int strip = 0;
    ResizeOptions options;
    QString target;
    QString canvasFile; // the designed batch's scratch canvas picture
    OutputPlan plan;    // the planned pass's names
    QImage markPicture; // the pass's watermark picture, read once
    // The composer's mark, taken when the run starts (the window's; the command line has none),
    // and why there is none.
    std::shared_ptr<const WatermarkStamp> composerStamp;
    QString composerMarkMissing;
    std::shared_ptr<ResizeRemarks> remarks = std::make_shared<ResizeRemarks>();
    // The window's hidden canvas: shown the designed batch's drawing as each picture is
    // reported (the last picture's whole, the others' size only). May be empty.
    std::function<void(const DrawingSurface&)> showCanvas;

    bool designed() const { return options == ResizeOptions() && sizes.size() == 1; }
};

// Checks the sizes, reads the watermark picture, names every output of pictures (making
// their folders): what the run needs before its first picture. Words for the user on failure.
QString prepareResizeRun(ResizeRun& run, const QList<CollectedPicture>& pictures);

// The batch item of the picture at path, index-th (from 0) of count.
BatchItem makeRunItem(const ResizeRun& run, int index, int count, const QString& path);
