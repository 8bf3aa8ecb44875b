#pragma once

#include <QGraphicsDropShadowEffect>

// The glow's parameters, as a skin keeps them.
struct GlowParameters {
    int strength = 5; // 0..10, the halo's opacity in tenths; 0 takes the halo away
    int offsetX = 0;  // horizontal shift of the halo in pixels, -16..16
    int blur = 8;     // the halo's blur radius in pixels, 0..32
    int hue = 4;      // the halo's colour in eighths of the colour circle from red, 0..7
    int offsetY = 0;  // vertical shift of the halo in pixels, -16..16

    // The same parameters with every value brought into its range (the hue taken modulo 8).
    GlowParameters clamped() const;
};

// The glass plate behind a label's text: every pixel within reach of the text is filled with
// one opaque colour, the text is drawn over it. A see-through window drops only the pixels of
// exactly its key colour; a glow that faded out over the key would leave its near-black rim
// standing as a ragged dark shape, and text anti-aliased against the key would keep a dark
// fringe. On an opaque plate neither happens, whatever lies behind.
class GlowPlate : public QGraphicsDropShadowEffect {
    Q_OBJECT
public:
    GlowPlate();

    // The glow of these parameters: its colour at the strength as opacity, its blur and shift,
    // as a drop shadow would carry them.
    void setParameters(const GlowParameters& glow);
    // The glow's colour laid at its opacity over the skin's deep navy: never the key black,
    // and dark enough for the light captions of a see-through window.
    QColor plateColour() const;

    QRectF boundingRectFor(const QRectF& rect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    QImage plate(const QImage& source, int reach) const;

    int reach_ = 2;
};
