/*
 * Grabs what the window system shows of a widget's window, for tests that check the screen rather
 * than a fresh paint. onScreen polls every 10 ms until the grab is not null. onScreenOnce builds
 * on onScreen and keeps polling until the caller's predicate holds. pixelsNotOfColour checks a
 * picture from either.
 */
#include "on_screen.h"

#include <QElapsedTimer>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <gtest/gtest.h>

QImage onScreen(QWidget* window) {
    const auto grab = [window] {
        // Converting to RGB32 gives every grab the same pixel format, so comparisons do not depend
        // on what the window system returned.
        return window->screen()
            ->grabWindow(window->winId())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    };
    // A window shown but not yet painted has nothing on screen to grab: a comparison with
    // such an empty picture would prove nothing, so wait for its first paint.
    QImage shot = grab();
    QElapsedTimer waited;
    waited.start();
    while (shot.isNull() && waited.elapsed() < 5000) {
        // qWait runs events, so the pending paint can happen between grabs.
        QTest::qWait(10);
        shot = grab();
    }
    // A non-fatal failure: the test goes on with the null picture.
    if (shot.isNull())
        ADD_FAILURE() << "nothing on screen of " << window->windowTitle().toStdString();
    return shot;
}

QImage onScreenOnce(QWidget* window, const std::function<bool(const QImage&)>& shows) {
    QImage shot = onScreen(window);
    QElapsedTimer waited;
    waited.start();
    while (!shows(shot) && waited.elapsed() < 10000) {
        QTest::qWait(10);
        // Each retry goes through onScreen, which may itself wait up to 5 s.
        shot = onScreen(window);
    }
    return shot;
}

int pixelsNotOfColour(const QImage& image, const QRect& area, QColor colour, int tolerance) {
    const QRect inside = area & image.rect();
    // Pixels of the area that lie outside the image count as wrong. Example: a 10x10 area with 4
    // columns outside starts at 40.
    int count = (area.width() * area.height()) - (inside.width() * inside.height());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // Alpha is ignored; one channel beyond tolerance is enough to count the pixel.
            count += std::abs(qRed(pixel) - colour.red()) > tolerance ||
                     std::abs(qGreen(pixel) - colour.green()) > tolerance ||
                     std::abs(qBlue(pixel) - colour.blue()) > tolerance;
        }
    }
    return count;
}
