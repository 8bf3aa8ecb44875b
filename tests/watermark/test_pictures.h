#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

class QTemporaryDir;

// A picture of one colour (alpha included) in a 32-bit format.
QImage SolidPicture(QSize size, QColor colour);

// Saves the picture in the folder under `name` (the format follows the extension) and
// returns its path; fails the test if it cannot be written.
QString SavePicture(const QTemporaryDir& dir, const QString& name, const QImage& picture);

// Colours within a small tolerance per channel (JPEG, rounding of blends).
bool Near(QColor actual, QColor expected, int tolerance = 3);
