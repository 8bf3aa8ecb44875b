#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// The drawing surface behind a drawing canvas: plain picture work over a QImage, with no
// widget in it, so it can be used away from the GUI thread.
//
// Its set size is what width and height say. Drawing may reach past the set size: what is
// drawn there is kept (the surface grows to hold it) and shows in a canvas picture that asks
// for that region. A size change blanks the surface to white; areas nothing was drawn on are
// white, and a picture's transparent parts are laid onto that white.
class DrawingSurface {
public:
    QSize size() const { return size_; }
    void setWidth(int width);   // below zero counts as zero
    void setHeight(int height); // below zero counts as zero

    // Draws picture stretched (smoothly) into the rectangle left, top, width x height.
    void DrawPicture(const QImage& picture, int left, int top, int width, int height);

    // The top-left width x height region as an opaque image (white where nothing was drawn).
    QImage region(int width, int height) const;
    // The same region without a copy where the surface holds all of it: a view of the
    // surface's pixels, valid only while the surface lives and is not changed.
    QImage regionView(int width, int height) const;
    // The same region as the complete bytes of a BMP file; empty for an empty region.
    QByteArray GetCanvasPicture(int width, int height) const;

private:
    void growTo(QSize extent);

    QSize size_;
    QImage pixels_; // at least size_, more where drawing reached past it
};

// A canvas region (as Region gives it) as the complete bytes of a BMP file; empty for a null
// region.
QByteArray canvasPictureBytes(const QImage& region);
