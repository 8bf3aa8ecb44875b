#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// A JPEG written by libjpeg-turbo straight from the picture's own pixels. Qt's writer copies
// every row into 3-byte RGB first, and loads every image plugin it has to find its own; here
// libjpeg reads the 4-byte pixels itself. The file is the one Qt's writer makes, byte for byte:
// the same quality and tables, density, texts as comments and colour profile.
//
// It takes 32-bit pixels (RGB32, ARGB32 and premultiplied ARGB32, whose alpha JPEG leaves out
// as Qt's writer does), RGB888 and Grayscale8; nothing for any other format, which goes to Qt's
// writer. fittedTables: Huffman tables made for the picture (Qt's "optimized write").
std::optional<QByteArray> writeJpeg(const QImage& image, int quality, bool fittedTables);
