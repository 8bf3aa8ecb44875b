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

    // Kept as ARGB32_Premultiplied, the format the canvas composes in, so objects share it.
    void setPicture(const QImage& picture);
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
