#pragma once

#include <QPoint>
#include <QSize>

#include <cstdint>

// Positions of the watermark are kept as positions on the full-size picture (scale 1000) and
// shown at scale/1000 of their value. Scales are in thousandths, 1 to 1000.

// A full-size position as shown at `scale`: the product formed in double precision, the
// quotient's whole-number part (toward zero), stored as a 32-bit integer.
int32_t shownPosition(int32_t fullSize, int scale);

// The full-size position that is shown exactly at `shown` at `scale` (the inverse of
// shownPosition, rounded away from zero so that shownPosition gives `shown` back).
int32_t fullSizePosition(int32_t shown, int scale);

// The position nearest `position` at which a mark of markSize lies wholly on a picture of
// pictureSize; a mark larger than the picture on an axis starts at its edge (0) there.
QPoint keepInside(QPoint position, QSize markSize, QSize pictureSize);

// The scale at which a picture first shows: the largest that fits it whole into view, at
// most 1000 (a small picture shows at its own size).
int fittedScale(QSize picture, QSize view);

// The lowest scale the view offers for a picture: its long side stays at least
// kSmallestShownSide pixels (a picture shorter than that stays at 1000).
inline constexpr int kSmallestShownSide = 50;
int lowestScale(QSize picture);
