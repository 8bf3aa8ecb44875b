#include "watermark/mark_layout.h"

#include <QBrush>
#include <QPainter>

#include <array>

namespace {

struct AnchorName {
    Anchor anchor;
    const char* word;
};
constexpr std::array<AnchorName, 9> kAnchorNames = {{
    {Anchor::NorthWest, "nw"},
    {Anchor::North, "n"},
    {Anchor::NorthEast, "ne"},
    {Anchor::West, "w"},
    {Anchor::Centre, "c"},
    {Anchor::East, "e"},
    {Anchor::SouthWest, "sw"},
    {Anchor::South, "s"},
    {Anchor::SouthEast, "se"},
}};

// -1 toward the start of the axis, 0 in the middle, 1 toward the end.
int side(Anchor anchor, bool vertical) {
    switch (anchor) {
    case Anchor::NorthWest:
        return -1;
    case Anchor::North:
        return vertical ? -1 : 0;
    case Anchor::NorthEast:
        return vertical ? -1 : 1;
    case Anchor::West:
        return vertical ? 0 : -1;
    case Anchor::East:
        return vertical ? 0 : 1;
    case Anchor::SouthWest:
        return vertical ? 1 : -1;
    case Anchor::South:
        return vertical ? 1 : 0;
    case Anchor::SouthEast:
        return 1;
    case Anchor::Centre:
    case Anchor::None:
        break;
    }
    return 0;
}

int onAxis(int where, int picture, int mark, int margin) {
    if (where < 0)
        return margin;
    if (where > 0)
        return picture - margin - mark;
    return (picture - mark) / 2;
}

} // namespace

Anchor anchorFromWord(const QString& word) {
    if (word == QLatin1String("center"))
        return Anchor::Centre;
    for (const AnchorName& name : kAnchorNames)
        if (word == QLatin1String(name.word))
            return name.anchor;
    return Anchor::None;
}

QString anchorWord(Anchor anchor) {
    for (const AnchorName& name : kAnchorNames)
        if (name.anchor == anchor)
            return QString::fromLatin1(name.word);
    return {};
}

QPoint placeAtAnchor(QSize picture, QSize mark, Anchor anchor, int margin) {
    return {onAxis(side(anchor, false), picture.width(), mark.width(), margin),
            onAxis(side(anchor, true), picture.height(), mark.height(), margin)};
}

void drawTiles(QPainter& painter, QSize picture, const QImage& mark, const TileGrid& grid) {
    if (mark.isNull() || picture.isEmpty())
        return;
    // One cell of the pattern: the mark with half the gap around it, so neighbours stand a
    // whole gap apart. The picture is filled once with the pattern as a brush, which costs
    // one pass over the picture however many tiles there are.
    const int gap = std::max(0, grid.spacing);
    QImage cell(mark.width() + gap, mark.height() + gap, QImage::Format_ARGB32_Premultiplied);
    cell.fill(Qt::transparent);
    {
        QPainter cellPainter(&cell);
        cellPainter.drawImage(gap / 2, gap / 2, mark);
    }
    QTransform place;
    place.translate(picture.width() / 2.0, picture.height() / 2.0);
    place.rotate(-grid.angle);
    // A mark centred on the picture's centre.
    place.translate(-cell.width() / 2.0, -cell.height() / 2.0);
    QBrush brush(cell);
    brush.setTransform(place);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, grid.angle % 90 != 0);
    painter.fillRect(QRect(QPoint(0, 0), picture), brush);
    painter.restore();
}

QImage tileLayer(QSize picture, const QImage& mark, const TileGrid& grid) {
    QImage layer(picture, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    QPainter painter(&layer);
    drawTiles(painter, picture, mark, grid);
    return layer;
}
