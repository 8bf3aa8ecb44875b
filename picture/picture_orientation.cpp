/*
 * Maps EXIF orientation values to Qt's transformation flags and applies those flags to an image,
 * mirroring first and turning second.
 */
#include "picture/picture_orientation.h"

#include <QTransform>

// Qt's Rotate180 is Mirror with Flip, and its Rotate270 adds Rotate90 to those two, so
// applyTransformation needs only the three basic flags.
QImageIOHandler::Transformations transformationForExif(int orientation) {
    switch (orientation) {
    case 2:
        return QImageIOHandler::TransformationMirror;
    case 3:
        return QImageIOHandler::TransformationRotate180;
    case 4:
        return QImageIOHandler::TransformationFlip;
    case 5:
        return QImageIOHandler::TransformationFlipAndRotate90;
    case 6:
        return QImageIOHandler::TransformationRotate90;
    case 7:
        return QImageIOHandler::TransformationMirrorAndRotate90;
    case 8:
        return QImageIOHandler::TransformationRotate270;
    default:
        return QImageIOHandler::TransformationNone;
    }
}

QImage applyTransformation(QImage image, QImageIOHandler::Transformations transformation) {
    const bool mirror = transformation.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = transformation.testFlag(QImageIOHandler::TransformationFlip);
    // Both mirrorings happen in one call. Orientation 8, for example, mirrors both ways (a half
    // turn) and then turns a quarter clockwise.
    if (mirror || flip)
        image = std::move(image).mirrored(mirror, flip);
    if (swapsSides(transformation))
        image = image.transformed(QTransform().rotate(90));
    return image;
}
