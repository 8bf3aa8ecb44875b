#pragma once

#include <QImage>
#include <QWidget>

// The hidden control every canvas object is made from. An object takes the picture, scale
// and layer the template has at the moment it is created; later changes to the template
// do not reach objects that already exist.
class AnimationObjectTemplate : public QWidget {
    Q_OBJECT
public:
    explicit AnimationObjectTemplate(QWidget* parent = nullptr);

    // Kept in a format the canvas draws fast, so objects share it without converting: RGB32
    // for an opaque picture (copied as it is), ARGB32_Premultiplied for one with transparency.
    void setPicture(QImage picture);
    QImage picture() const { return picture_; }

    // In thousandths of the picture's own size (1000: unscaled).
    int scale() const { return scale_; }
    void setScale(int thousandths) { scale_ = thousandths; }

    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

private:
    QImage picture_;
    int scale_ = 1000;
    int layer_ = 0;
};
