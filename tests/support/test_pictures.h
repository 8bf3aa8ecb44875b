#pragma once

#include "forged_pictures.h"
#include "gif_writer.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// Picture files for the tests, made by the tests themselves.

// A picture of one colour (alpha included) in a 32-bit format.
QImage solidPicture(QSize size, QColor colour);

// Equal horizontal bands of the given colours, top to bottom.
QImage bands(int width, int height, const QList<QRgb>& colours);

// Writes image to path in the format its suffix names (.gif through gifBytes; JPEG at quality
// 95; only PNG keeps transparency) and returns the path; fails the test when it cannot.
QString savePicture(const QImage& image, const QString& path);

// The image encoded by Qt's writer for format (quality -1: the writer's default); fails the test
// when it cannot.
QByteArray encodedPicture(const QImage& image, const char* format, int quality = -1);

// Writes bytes to path; fails the test when it cannot.
void saveBytes(const QByteArray& bytes, const QString& path);

// Makes an empty file at path (what a file search sees needs no content).
void touch(const QString& path);

// How far a channel may stray: rounding of blends and lossless round trips...
inline constexpr int kRoundingTolerance = 3;
// ...and JPEG with smooth scaling, which blur a little.
inline constexpr int kJpegScalingTolerance = 48;

// Colours alike within tolerance in every colour channel (alpha is not compared).
bool near(QColor actual, QColor expected, int tolerance);

// The picture at path decoded, or a null image.
QImage decode(const QString& path);

inline constexpr QRgb kRed = 0xffdc1414;
inline constexpr QRgb kGreen = 0xff14b414;
inline constexpr QRgb kBlue = 0xff1414dc;
inline constexpr QRgb kYellow = 0xfff0dc14;
inline constexpr QRgb kWhite = 0xffffffff;
