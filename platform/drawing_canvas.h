#pragma once

#include "picture/drawing_surface.h"

#include <QWidget>

// The hidden drawing canvas control of a window: holds a surface and shows it if ever made
// visible. Setting a surface gives the control the surface's set size.
class DrawingCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DrawingCanvas(QWidget* parent = nullptr);

    const DrawingSurface& surface() const { return surface_; }
    void setSurface(const DrawingSurface& surface);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DrawingSurface surface_;
};
