#pragma once

#include "watermark/batch_watermark.h"

#include <QString>
#include <memory>

class QSettings;
struct ComposerSettings;

// The composer's mark and where it lies, as its 批量加水印 stamps every picture: what another
// tool stamps when it asks for "the composer's mark".
struct ComposerMark {
    std::shared_ptr<const WatermarkStamp> stamp; // null when there is none
    QString missing;                             // why there is none, in words for the user
};

// From what the composer remembers (its mark and its place, kept as it changes them).
ComposerMark composerMark(const ComposerSettings& settings);
// The same from the program's store; none without a store.
ComposerMark composerMark(QSettings* store);
