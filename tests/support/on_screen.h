#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

#include <functional>

class QWidget;

// What the window system shows of a shown window now: what was last painted and flushed, as
// a person sees it. QWidget::grab() paints the widget afresh and so misses a stale screen.
// A window not painted yet is waited for (events go on meanwhile), up to 5 s; a window with
// nothing on screen after that fails the test.
QImage onScreen(QWidget* window);

// What the window system shows of the window once `shows` holds of it: grabbed again as events
// go on, up to 10 s (a loaded machine paints late, never this late). The last picture when it
// never held, for the test's own checks to report.
QImage onScreenOnce(QWidget* window, const std::function<bool(const QImage&)>& shows);

// How many pixels of the area are not within `tolerance` per channel of the colour.
int pixelsNotOfColour(const QImage& image, const QRect& area, QColor colour, int tolerance = 3);
