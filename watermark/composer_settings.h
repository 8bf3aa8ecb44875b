#pragma once

#include "watermark/export_target.h"
#include "watermark/mark_layout.h"
#include "watermark/text_mark.h"

#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class QSettings;

// 保存格式: the designed dialog first, then the formats the composition can be saved in.
enum SaveFormatEntry { kDesignedDialog, kBackgroundFormat, kSaveJpeg, kSavePng, kSaveWebP };

// What the composer remembers between openings ([watermark] of the program's settings file),
// with the values a fresh composer starts from.
struct ComposerSettings {
    QString markPicture;                   // the file of a picture mark
    std::optional<TextMarkStyle> textMark; // a text mark instead
    int transparency = 50;                 // 滑块条1
    Anchor anchor = Anchor::None;
    int margin = 10; // of an anchored mark, in pixels of the background
    bool tile = false;
    // Tiles: a gap of a fifth of the shorter side, the rows turned 30° upward.
    int tileSpacing = 20;
    int tileAngle = 30;
    int saveFormat = kDesignedDialog; // a SaveFormatEntry
    int quality = kJpegQuality;
    int batchFormat = 0;   // 批量输出: 原格式, JPEG, PNG, WebP
    int batchMetadata = 0; // 元数据: 去除, 保留
    // Where the mark lies on the last background, both at full size: what a batch carries to
    // each picture at its own scale. Empty while no mark was placed on a background.
    QSize background;
    QRect placed;

    // What store remembers, each value the start value where it holds none or one out of range.
    static ComposerSettings recall(QSettings& store);
    void remember(QSettings& store) const;
    // Nothing remembered any more.
    static void forget(QSettings& store);
};
