#pragma once

#include "resizer/picture_resizer.h"

// Where a picture of size source lands for the target box: by its edges when the options size
// by edges (fit into edgeBox, no strip), else resizeGeometry. *sizedFor, when given, gets the
// box the picture was sized for (what a pad fills).
ResizeGeometry passGeometry(QSize source, QSize box, int strip, const ResizeOptions& options,
                            QSize* sizedFor = nullptr);
