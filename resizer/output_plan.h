#pragma once

#include "resizer/picture_collection.h"
#include "resizer/picture_resizer.h"
#include "resizer/resize_options.h"

#include <QList>
#include <QSize>
#include <QString>

// The outputs of one picture of a batch.
struct PlannedPicture {
    QString path;
    QList<ResizeTarget> targets;
    // Beside each target: when its path is numberedName(base, copy) (a later picture of the run
    // given the same name), that base and copy; else empty and 1.
    QList<std::pair<QString, int>> numbering;
};

struct OutputPlan {
    QList<PlannedPicture> pictures;
    QString error; // a folder of the plan could not be made: words for the user
};

// Names every output of a batch before it starts, so the names never depend on which picture
// finishes first: under target, a folder "WxH" per size when there are several, then the
// picture's mirrored folder, then "n_1.ext" (n its place in the batch) or the source's name with
// the output's extension. Two pictures of one run never get one name: the later becomes
// "name (2).ext", "name (3).ext"... (numberedName). With a rename template the name is the
// template filled in for the picture (its size after the pass, strip rows cut, for {宽} {高}).
// Makes the folders the outputs need.
OutputPlan planOutputs(const QList<CollectedPicture>& pictures, const QString& target,
                       const QList<QSize>& sizes, const ResizeOptions& options, int strip = 0);
