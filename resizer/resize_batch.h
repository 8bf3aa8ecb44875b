#pragma once

#include "batch/batch_runner.h"
#include "resizer/output_plan.h"
#include "resizer/resize_options.h"
#include "watermark/batch_watermark.h"

#include <QImage>
#include <QStringList>
#include <memory>

// What the pictures of a run that were made have to say, gathered on the GUI thread as each is
// reported.
struct ResizeRemarks {
    QStringList notes;      // made, with a word to add (a target size not met, metadata left out)
    QStringList incomplete; // the names of pictures whose data ran out: made from what was there
    QStringList noCamera;   // the names of photos whose EXIF lacked what a frame or text asked
};

// What one picture's item takes besides its plan.
struct PassItemInputs {
    int number = 1;                                      // its place in the batch, from 1
    QImage markPicture;                                  // the run's watermark picture
    std::shared_ptr<const WatermarkStamp> composerStamp; // the composer's mark, when asked for
};

// The batch item of one planned picture: decoded once, made at every size of the plan, each
// output left whole under a temporary name for the runner to commit (replacing an earlier file
// or claiming a free "name (2).ext", by options.existing). What the picture has to say is added
// to remarks when it is reported.
// With keepDate, each output gets its original's modification time.
BatchItem makeResizeItem(const PlannedPicture& picture, int strip, const ResizeOptions& options,
                         const std::shared_ptr<ResizeRemarks>& remarks,
                         const PassItemInputs& inputs = {});

// "\n\n" and up to five notes, with how many more; empty without notes.
QString describeNotes(const QStringList& notes);
// "\n\nN 张图片数据不完整……" and up to five names; empty without any.
QString describeIncomplete(const QStringList& names);
// "N 张照片没有相机参数（EXIF）：……" and up to five names; empty without any.
QString describeNoCamera(const QStringList& names);
