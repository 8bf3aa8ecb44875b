#pragma once

#include "batch/batch_runner.h"
#include "resizer/output_plan.h"
#include "resizer/resize_options.h"

#include <QStringList>
#include <memory>

// The batch item of one planned picture: decoded once, made at every size of the plan, each
// output left whole under a temporary name for the runner to commit (replacing an earlier file
// or claiming a free "name (2).ext", by options.existing). What the picture was made with but
// has to say (a target size not met, metadata left out) is added to notes when it is reported.
BatchItem makeResizeItem(const PlannedPicture& picture, int strip, const ResizeOptions& options,
                         const std::shared_ptr<QStringList>& notes);

// "\n\n" and up to five notes, with how many more; empty without notes.
QString describeNotes(const QStringList& notes);
