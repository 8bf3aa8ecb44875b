#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QPainter;

// Where a watermark goes on a picture besides where the user dragged it: snapped to one of
// nine places, or repeated over the whole picture.

// The nine places: the four corners, the middles of the four edges, the centre. None is a
// mark placed by hand.
enum class Anchor {
    None,
    NorthWest,
    North,
    NorthEast,
    West,
    Centre,
    East,
    SouthWest,
    South,
    SouthEast
};

// The command line's words: nw n ne w c e sw s se ("center" too, for c); None for others.
Anchor anchorFromWord(const QString& word);
QString anchorWord(Anchor anchor);

// The mark's top-left corner on the picture: margin pixels in from the edges the anchor
// names, centred on the axes it does not.
QPoint placeAtAnchor(QSize picture, QSize mark, Anchor anchor, int margin);

// A mark repeated over the picture: spacing pixels of gap between neighbours across and down,
// the grid turned counter-clockwise by angle degrees about the picture's centre, one mark
// centred there.
struct TileGrid {
    int spacing = 0;
    int angle = 0;
};

// Draws the tiles over the painter's device of size picture, at the painter's opacity.
void drawTiles(QPainter& painter, QSize picture, const QImage& mark, const TileGrid& grid);

// A transparent picture of that size with the tiles on it at full strength.
QImage tileLayer(QSize picture, const QImage& mark, const TileGrid& grid);
