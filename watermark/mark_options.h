#pragma once

#include "watermark/batch_watermark.h"
#include "watermark/mark_layout.h"

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

// A watermark placed by rule rather than by hand: a picture or a text at one of nine places (or
// tiled), sized from each picture's shorter side. What zorvelta watermark stamps, and the
// resizer's watermark step.
struct MarkOptions {
    QString markFile; // a watermark picture, or
    QString text;     // a text, placeholders allowed; with neither there is no mark
    int opacity = 50; // 0 to 100
    Anchor anchor = Anchor::SouthEast;
    int margin = 10;     // pixels from the edges
    int sizePercent = 0; // of the shorter side: the picture's longer side, a text's height; 0:
                         // kMarkSizePercent or kTextSizePercent
    QString font;        // empty: the program's own face
    QColor colour{255, 255, 255};
    bool outline = false;
    int angle = 0; // counter-clockwise, -90 to 90; tiles turn as a whole
    bool tiled = false;
    int spacing = 20; // between tiles, per cent of the shorter side

    bool isSet() const { return !markFile.isEmpty() || !text.isEmpty(); }
    bool isText() const { return markFile.isEmpty() && !text.isEmpty(); }
    int size() const;
    bool operator==(const MarkOptions&) const = default;
};

inline constexpr int kMarkSizePercent = 20;
inline constexpr int kTextSizePercent = 5;

// Where a mark of markSize goes on a picture: its longer side sizePercent per cent of the
// picture's shorter side (at least one pixel), margin pixels in from the edges the anchor names
// (None: the middle).
QRect placeMarkByAnchor(QSize picture, QSize markSize, Anchor anchor, int margin, int sizePercent);

// The mark picture the options name, read by the picture loader and turned by their angle
// unless tiled; null with *error set when it cannot be read. Null without error for a text.
QImage loadMarkPicture(const MarkOptions& options, QString* error);

// The stamp for each picture from its own size; mark is loadMarkPicture's picture.
StampForSize markStamper(const MarkOptions& options, const QImage& mark);
