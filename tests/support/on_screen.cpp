#include "on_screen.h"

#include <QScreen>
#include <QWidget>

#include <cstdlib>

QImage onScreen(QWidget* window) {
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

int pixelsNotOfColour(const QImage& image, const QRect& area, QColor colour, int tolerance) {
    const QRect inside = area & image.rect();
    int count = (area.width() * area.height()) - (inside.width() * inside.height());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            count += std::abs(qRed(pixel) - colour.red()) > tolerance ||
                     std::abs(qGreen(pixel) - colour.green()) > tolerance ||
                     std::abs(qBlue(pixel) - colour.blue()) > tolerance;
        }
    }
    return count;
}
