#pragma once

#include <QColor>
#include <QImage>
#include <QRect>

class QWidget;

// What the window system shows of a shown window now: what was last painted and flushed, as
// a person sees it. QWidget::grab() paints the widget afresh and so misses a stale screen.
// A window not painted yet is waited for (events go on meanwhile), up to 5 s; a window with
// nothing on screen after that fails the test.
QImage onScreen(QWidget* window);

// How many pixels of the area are not within `tolerance` per channel of the colour.
int pixelsNotOfColour(const QImage& image, const QRect& area, QColor colour, int tolerance = 3);
