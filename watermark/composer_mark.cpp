/*
 * Builds the stamp a batch applies from the composer's remembered settings, or an empty stamp with
 * a reason for the user. The settings overload checks, in this order, that a mark exists, that it
 * was placed on a background and that a picture mark can be loaded. It then copies the place,
 * transparency and tiling into a new WatermarkStamp. The store overload first syncs the store and
 * reads the settings from it.
 */
#include "watermark/composer_mark.h"

#include "picture/picture_loader.h"
#include "watermark/composer_settings.h"

#include <QSettings>
#include <algorithm>
#include <cmath>

namespace {

ComposerMark none(const QString& why) {
    return {nullptr, why};
}

} // namespace

ComposerMark composerMark(const ComposerSettings& settings) {
    if (settings.markPicture.isEmpty() && !settings.textMark)
        return none(QStringLiteral("水印编辑器里还没有水印：请先在水印编辑器中载入背景图和水印"));
    if (settings.background.isEmpty() || settings.placed.isEmpty())
        return none(QStringLiteral("水印编辑器里的水印还没有放到背景图上：请先在水印编辑器中载入"
                                   "背景图"));
    auto stamp = std::make_shared<WatermarkStamp>();
    // A remembered text mark wins over a picture file when both are present.
    if (settings.textMark) {
        stamp->text = settings.textMark;
    } else {
        PictureLoadResult loaded = loadPictureFile(settings.markPicture);
        if (!loaded.ok())
            return none(QStringLiteral("水印编辑器的水印图片无法读取：") + loaded.error);
        stamp->mark = std::move(loaded.image);
    }
    stamp->transparency = settings.transparency;
    stamp->background = settings.background;
    stamp->placed = settings.placed;
    stamp->anchor = settings.anchor;
    stamp->margin = settings.margin;
    if (settings.tile) {
        // The gap is a share of the background's shorter side, as the composer draws it.
        const int shorter = std::min(settings.background.width(), settings.background.height());
        stamp->tiled = true;
        stamp->tiles = {int(std::lround(shorter * settings.tileSpacing / 100.0)),
                        settings.tileAngle};
    }
    return {std::move(stamp), QString()};
}

ComposerMark composerMark(QSettings* store) {
    if (!store)
        return none(QStringLiteral("水印编辑器里还没有水印"));
    // The composer may have changed it since this store was last read.
    store->sync();
    return composerMark(ComposerSettings::recall(*store));
}
