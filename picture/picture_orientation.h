#pragma once

#include <QImage>
#include <QImageIOHandler>

// How a picture is turned upright from its stored orientation: the EXIF orientation values
// (1 to 8) in Qt's words, and the turn itself. Qt's reader turns JPEG and TIFF by itself; PNG,
// WebP, HEIC and AVIF carry their EXIF where Qt does not look, so the loader turns them here.

// The transformation that EXIF orientation value brings upright; none for 1 and for values
// that are not orientations.
QImageIOHandler::Transformations transformationForExif(int orientation);

// image turned as Qt's reader would with autoTransform: mirrored and flipped first, then
// turned a quarter clockwise.
QImage applyTransformation(QImage image, QImageIOHandler::Transformations transformation);

// Whether the transformation swaps width and height.
inline bool swapsSides(QImageIOHandler::Transformations transformation) {
    return transformation.testFlag(QImageIOHandler::TransformationRotate90);
}
