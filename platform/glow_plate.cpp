/*
 * Draws a label's text over an opaque plate. setParameters turns clamped skin values into the drop
 * shadow's colour, offset and blur, and sets reach_. draw then asks for the text padded to
 * boundingRectFor, grows its ink into a plate of plateColour and paints the plate, then the text.
 */
#include "platform/glow_plate.h"

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

GlowParameters GlowParameters::clamped() const {
    GlowParameters glow;
    glow.strength = std::clamp(strength, 0, 10);
    glow.offsetX = std::clamp(offsetX, -16, 16);
    glow.blur = std::clamp(blur, 0, 32);
    // Taking the remainder twice keeps negative hues in range: -1 gives (-1 + 8) % 8 = 7.
    glow.hue = ((hue % 8) + 8) % 8;
    glow.offsetY = std::clamp(offsetY, -16, 16);
    return glow;
}

GlowPlate::GlowPlate() = default;

void GlowPlate::setParameters(const GlowParameters& glow) {
    // Each hue step is 45 degrees, so 4 gives 180. Strength 5 gives alpha 5 * 255 / 10 = 127 by
    // integer division.
    setColor(QColor::fromHsv((glow.hue * 45) % 360, 170, 255, glow.strength * 255 / 10));
    setOffset(glow.offsetX, glow.offsetY);
    // The plate reaches half the blur past the text, and always covers the text.
    reach_ = std::max(2, glow.blur / 2) + std::max(std::abs(glow.offsetX), std::abs(glow.offsetY));
    // With blur 8 and offset (3, -5), reach is 4 + 5 = 9.
    setBlurRadius(glow.blur); // also brings the bounding rectangle up to date
    update();
}

QColor GlowPlate::plateColour() const {
    const QColor glow = color();
    const QColor navy(0x10, 0x26, 0x3c);
    // Halving the alpha means that even full strength moves the navy only halfway toward the glow
    // colour.
    const double mix = glow.alphaF() / 2;
    return QColor::fromRgbF(navy.redF() + (glow.redF() - navy.redF()) * mix,
                            navy.greenF() + (glow.greenF() - navy.greenF()) * mix,
                            navy.blueF() + (glow.blueF() - navy.blueF()) * mix);
}

QRectF GlowPlate::boundingRectFor(const QRectF& rect) const {
    return rect.adjusted(-reach_, -reach_, reach_, reach_);
}

void GlowPlate::draw(QPainter* painter) {
    QPoint at;
    const QPixmap text =
        sourcePixmap(Qt::LogicalCoordinates, &at, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (text.isNull())
        return;
    // The pixmap is in device pixels, so reach is scaled: 9 at ratio 2 gives 18.
    QImage image = plate(text.toImage(), qRound(reach_ * text.devicePixelRatio()));
    image.setDevicePixelRatio(text.devicePixelRatio());
    painter->drawImage(at + offset().toPoint(), image);
    painter->drawPixmap(at, text);
}

// The plate colour wherever a pixel of the text lies within reach pixels (a square), clear
// elsewhere.
QImage GlowPlate::plate(const QImage& source, int reach) const {
    const int r = reach;
    const QImage alpha = source.convertToFormat(QImage::Format_Alpha8);
    const int w = alpha.width();
    const int h = alpha.height();
    // Two passes of a running count of inked pixels: along rows, then along columns.
    std::vector<int> rows(size_t(w) * h);
    for (int y = 0; y < h; ++y) {
        const uchar* line = alpha.constScanLine(y);
        int count = 0;
        // The window opens r columns early so that it already holds columns 0..r at x = 0. It
        // counts columns x-r..x+r.
        for (int x = -r; x < w; ++x) {
            if (x + r < w && line[x + r] > 0)
                ++count;
            if (x - r - 1 >= 0 && line[x - r - 1] > 0)
                --count;
            if (x >= 0)
                rows[size_t(y) * w + x] = count;
        }
    }
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    // rgb() drops the alpha, so every filled pixel is opaque.
    const QRgb fill = plateColour().rgb();
    for (int x = 0; x < w; ++x) {
        int count = 0;
        for (int y = -r; y < h; ++y) {
            if (y + r < h && rows[size_t(y + r) * w + x] > 0)
                ++count;
            if (y - r - 1 >= 0 && rows[size_t(y - r - 1) * w + x] > 0)
                --count;
            // A pixel is filled when any row count in y-r..y+r is positive, which makes a
            // (2r+1)-square around each inked pixel.
            if (y >= 0 && count > 0)
                reinterpret_cast<QRgb*>(result.scanLine(y))[x] = fill;
        }
    }
    return result;
}
