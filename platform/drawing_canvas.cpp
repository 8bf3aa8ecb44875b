/*
 * Holds a drawing surface in a hidden widget sized to it, painting each exposed rectangle white
 * and then the surface's pixels over it.
 */
#include "platform/drawing_canvas.h"

#include <QPaintEvent>
#include <QPainter>

DrawingCanvas::DrawingCanvas(QWidget* parent) : QWidget(parent) {
    // Growing the widget then repaints only the newly exposed strip.
    setAttribute(Qt::WA_StaticContents);
    hide();
}

void DrawingCanvas::setSurface(const DrawingSurface& surface) {
    surface_ = surface;
    resize(surface_.size());
    update();
}

void DrawingCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    const QImage shown = surface_.region(width(), height());
    if (!shown.isNull())
        painter.drawImage(event->rect(), shown, event->rect());
}
