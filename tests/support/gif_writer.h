#pragma once

#include <QByteArray>
#include <QImage>

// GIF file bytes (GIF writing is not something Qt offers). At most 255 colours; pixels with
// alpha 0 become the transparent colour.
QByteArray gifBytes(const QImage& image);
