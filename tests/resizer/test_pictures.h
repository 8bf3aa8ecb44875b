#pragma once

#include "forged_pictures.h"
#include "gif_writer.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

// Picture files for the resizer tests, made by the tests themselves.

// Equal horizontal bands of the given colours, top to bottom.
QImage Bands(int width, int height, const QList<QRgb>& colours);

// Writes image to path in the format its suffix names (.gif through GifBytes); fails the test
// when it cannot.
void SavePicture(const QImage& image, const QString& path);

// Writes bytes to path; fails the test when it cannot.
void SaveBytes(const QByteArray& bytes, const QString& path);

// Colours alike within tolerance in every channel (JPEG and smooth scaling blur a little).
bool Near(QRgb a, QRgb b, int tolerance = 48);

// The picture at path decoded, or a null image.
QImage Decode(const QString& path);

inline constexpr QRgb kRed = 0xffdc1414;
inline constexpr QRgb kGreen = 0xff14b414;
inline constexpr QRgb kBlue = 0xff1414dc;
inline constexpr QRgb kYellow = 0xfff0dc14;
inline constexpr QRgb kWhite = 0xffffffff;
