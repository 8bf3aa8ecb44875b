/*
 * Turns a ResizeRun into batch items, one per picture. prepareResizeRun must run first: it checks
 * every size, and for the planned pass it reads the watermark picture and fixes each output name
 * in run.plan. makeRunItem then chooses, for each picture, between the designed item and
 * makeResizeItem fed from that plan. The designed item renders into a pending file and returns a
 * shown callback, which changes the window's canvas and the run's remarks only when the batch
 * reports the item.
 */
#include "resizer/resize_run.h"

#include "watermark/mark_options.h"

#include <QFileInfo>

namespace {

// The designed batch's item: the picture rendered as numbered JPEG file index + 1.
BatchItem makeDesignedItem(const ResizeRun& run, int index, bool last, const QString& path) {
    BatchItem item;
    item.name = QFileInfo(path).fileName();
    // Only the first size is used; designed() guarantees there is exactly one. The base is the
    // target folder plus the 1-based number, so the picture at index 0 goes to target/1_1.jpg once
    // renderPicture adds "_1.jpg".
    RenderJob job{run.sizes.first().width(),
                  run.sizes.first().height(),
                  run.strip,
                  path,
                  run.target + QLatin1Char('/') + QString::number(index + 1),
                  run.canvasFile};
    // The file is left under a temporary name, and the batch commits it through result.files.
    job.pending = true;
    // Copied into the work so that the lambda holds no reference to run itself.
    const auto remarks = run.remarks;
    const auto showCanvas = run.showCanvas;
    item.work = [job, last, remarks, showCanvas](const std::atomic_bool& cancelled) {
        // Each call sets the cancel flag the batch passes in on its own copy of the job.
        RenderJob mine = job;
        mine.cancelled = &cancelled;
        RenderResult rendered = renderPicture(mine);
        BatchItemResult result;
        result.error = rendered.error;
        result.cancelled = rendered.cancelled;
        // A pending file is handed to the batch only when it is whole; a failed rendering adds no
        // file.
        if (rendered.pending.ok())
            result.files.append(rendered.pending);
        // A picture is listed as incomplete only when the rendering otherwise succeeded; a failed
        // one is counted as a failure instead.
        const QString incomplete = rendered.incomplete && rendered.ok()
                                       ? QFileInfo(job.picturePath).fileName()
                                       : QString();
        std::shared_ptr<DrawingSurface> surface;
        if (rendered.drawn && showCanvas) {
            // Only the last picture's drawing is kept: a whole canvas for every picture
            // waiting its turn would double the memory of a run of large pictures, for a
            // control never shown.
            surface = std::make_shared<DrawingSurface>();
            if (last) {
                *surface = std::move(rendered.canvas);
            } else {
                // The other pictures get an empty surface with only the size set.
                surface->setWidth(rendered.canvas.size().width());
                surface->setHeight(rendered.canvas.size().height());
            }
        }
        if (surface || !incomplete.isEmpty())
            result.shown = [surface, showCanvas, remarks, incomplete] {
                if (surface)
                    showCanvas(*surface);
                if (!incomplete.isEmpty())
                    remarks->incomplete.append(incomplete);
            };
        return result;
    };
    return item;
}

} // namespace

// Every size is checked with the same strip, and the first refusal is returned.
QString prepareResizeRun(ResizeRun& run, const QList<CollectedPicture>& pictures) {
    for (QSize size : run.sizes)
        if (const QString refused = checkResizeSizes(size.width(), size.height(), run.strip);
            !refused.isEmpty())
            return refused;
    // The designed batch needs no watermark or plan.
    if (run.designed())
        return {};
    // Either the window's reason for having no mark or a general message.
    if (run.options.pass.composerMark && !run.composerStamp)
        return run.composerMarkMissing.isEmpty() ? QStringLiteral("水印编辑器里还没有水印。")
                                                 : run.composerMarkMissing;
    QString error;
    run.markPicture = loadMarkPicture(run.options.pass.mark, &error);
    if (!error.isEmpty())
        return error;
    // Every name is fixed before the first picture starts.
    run.plan = planOutputs(pictures, run.target, run.sizes, run.options, run.strip);
    // Empty when every output could be named.
    return run.plan.error;
}

BatchItem makeRunItem(const ResizeRun& run, int index, int count, const QString& path) {
    if (run.designed())
        return makeDesignedItem(run, index, index == count - 1, path);
    return makeResizeItem(run.plan.pictures[index], run.strip, run.options, run.remarks,
                          {index + 1, run.markPicture, run.composerStamp});
}
