/*
 * Turns MarkOptions into a stamp for each picture. loadMarkPicture reads the mark picture once and
 * turns it unless tiled, and markStamper captures that picture with the options and, for a text, a
 * prepared TextMarkStyle. Its returned function is called with each picture's size and builds a
 * WatermarkStamp from it. For a picture mark, placeMarkByAnchor scales the mark to the picture's
 * shorter side and sets it at the anchor; size() supplies the per cent both paths use.
 */
#include "watermark/mark_options.h"

#include "picture/picture_loader.h"

#include <cmath>

int MarkOptions::size() const {
    // A positive sizePercent wins; 0 or less falls back to 5 per cent for a text or 20 for a
    // picture.
    if (sizePercent > 0)
        return sizePercent;
    return isText() ? kTextSizePercent : kMarkSizePercent;
}

QRect placeMarkByAnchor(QSize picture, QSize markSize, Anchor anchor, int margin, int sizePercent) {
    const int shorter = qMin(picture.width(), picture.height());
    // For an 800x600 picture at 20 per cent, shorter is 600 and longSide 120, so a 300x100 mark
    // becomes 120x40; a mark with no width and no height stays a 120x120 square.
    const int longSide = qMax(1, int(std::lround(shorter * sizePercent / 100.0)));
    QSize size(longSide, longSide);
    if (markSize.width() >= markSize.height() && markSize.width() > 0)
        size.setHeight(
            qMax(1, int(std::lround(double(longSide) * markSize.height() / markSize.width()))));
    else if (markSize.height() > 0)
        size.setWidth(
            qMax(1, int(std::lround(double(longSide) * markSize.width() / markSize.height()))));
    // A hand-placed anchor is placed as the centre here.
    if (anchor == Anchor::None)
        anchor = Anchor::Centre;
    return {placeAtAnchor(picture, size, anchor, margin), size};
}

QImage loadMarkPicture(const MarkOptions& options, QString* error) {
    if (options.markFile.isEmpty())
        return {};
    PictureLoadResult loaded = loadPictureFile(options.markFile);
    // error is written without a check, so callers naming a markFile must pass a valid pointer.
    if (loaded.image.isNull()) {
        *error = QStringLiteral("读不了水印图片“%1”").arg(options.markFile);
        return {};
    }
    // Turned once here; tiles turn as a whole instead.
    return options.tiled ? std::move(loaded.image) : rotateMark(loaded.image, options.angle);
}

StampForSize markStamper(const MarkOptions& options, const QImage& mark) {
    std::optional<TextMarkStyle> style;
    if (options.isText()) {
        style.emplace();
        style->text = options.text;
        style->family = options.font;
        style->sizePercent = options.size();
        style->colour = options.colour;
        style->effect = options.outline ? TextEffect::Outline : TextEffect::None;
        style->angle = options.tiled ? 0 : options.angle;
    }
    // The function holds its own copies of options, mark and style, so later changes to the
    // caller's options do not reach stamps it makes.
    return [options, mark, style](QSize picture) {
        WatermarkStamp stamp;
        stamp.mark = mark;
        stamp.text = style;
        // Opacity 80 becomes transparency 20.
        stamp.transparency = 100 - options.opacity;
        stamp.background = picture;
        // Only a picture mark gets a rectangle here; a text stamp carries its style instead.
        if (!style)
            stamp.placed = placeMarkByAnchor(picture, mark.size(), options.anchor, options.margin,
                                             options.size());
        stamp.anchor = options.anchor;
        stamp.margin = options.margin;
        stamp.tiled = options.tiled;
        const int shorter = std::min(picture.width(), picture.height());
        // The gap is a per cent of each picture's own shorter side: 20 on a 600-pixel side gives
        // 120 pixels.
        stamp.tiles = {int(std::lround(shorter * options.spacing / 100.0)), options.angle};
        return stamp;
    };
}
