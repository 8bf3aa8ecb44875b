#include "picture/drawing_surface.h"

#include <QBuffer>
#include <QPainter>

#include <algorithm>

void DrawingSurface::setWidth(int width) {
    width = std::max(width, 0);
    if (width == size_.width())
        return;
    size_.setWidth(width);
    pixels_ = QImage();
}

void DrawingSurface::setHeight(int height) {
    height = std::max(height, 0);
    if (height == size_.height())
        return;
    size_.setHeight(height);
    pixels_ = QImage();
}

void DrawingSurface::growTo(QSize extent) {
    extent = extent.expandedTo(size_);
    if (!pixels_.isNull() && pixels_.width() >= extent.width() &&
        pixels_.height() >= extent.height())
        return;
    if (!pixels_.isNull())
        extent = extent.expandedTo(pixels_.size());
    if (extent.isEmpty()) {
        pixels_ = QImage();
        return;
    }
    QImage grown(extent, QImage::Format_RGB32);
    if (grown.isNull()) // out of memory: keep what there is
        return;
    grown.fill(Qt::white);
    if (!pixels_.isNull()) {
        QPainter painter(&grown);
        painter.drawImage(0, 0, pixels_);
    }
    pixels_ = std::move(grown);
}

void DrawingSurface::DrawPicture(const QImage& picture, int left, int top, int width, int height) {
    if (picture.isNull() || width <= 0 || height <= 0)
        return;
    const QRect target(left, top, width, height);
    // QImage's smooth scaling averages every source pixel when shrinking, where a painter's
    // stretched draw would only sample some of them.
    const QImage stretched =
        picture.size() == target.size()
            ? picture
            : picture.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // An opaque picture covering the whole of a blank surface becomes the surface as it is.
    if (pixels_.isNull() && target.topLeft() == QPoint(0, 0) && target.width() >= size_.width() &&
        target.height() >= size_.height() && stretched.format() == QImage::Format_RGB32) {
        pixels_ = stretched;
        return;
    }
    growTo(QSize(std::max(target.right() + 1, 0), std::max(target.bottom() + 1, 0)));
    if (pixels_.isNull())
        return;
    QPainter painter(&pixels_);
    painter.drawImage(target.topLeft(), stretched);
}

QImage DrawingSurface::region(int width, int height) const {
    if (width <= 0 || height <= 0)
        return {};
    // The surface holds the whole region (white where nothing was drawn): take it as it is.
    if (!pixels_.isNull() && pixels_.width() >= width && pixels_.height() >= height)
        return pixels_.size() == QSize(width, height) ? pixels_ : pixels_.copy(0, 0, width, height);
    QImage region(width, height, QImage::Format_RGB32);
    if (region.isNull())
        return {};
    region.fill(Qt::white);
    if (!pixels_.isNull()) {
        QPainter painter(&region);
        painter.drawImage(0, 0, pixels_, 0, 0, width, height);
    }
    return region;
}

QImage DrawingSurface::regionView(int width, int height) const {
    if (width > 0 && height > 0 && !pixels_.isNull() && pixels_.width() >= width &&
        pixels_.height() >= height)
        return QImage(pixels_.constBits(), width, height, pixels_.bytesPerLine(), pixels_.format());
    return region(width, height);
}

QByteArray DrawingSurface::GetCanvasPicture(int width, int height) const {
    return canvasPictureBytes(region(width, height));
}

QByteArray canvasPictureBytes(const QImage& region) {
    if (region.isNull())
        return {};
    QByteArray bytes;
    // A 24-bit BMP file: its header, then rows padded to four bytes.
    bytes.reserve(64 + qsizetype(region.height()) * ((region.width() * 3 + 3) & ~3));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!region.save(&buffer, "BMP"))
        return {};
    return bytes;
}
