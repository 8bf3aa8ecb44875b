#pragma once

#include "resizer/pass_options.h"
#include "watermark/text_mark.h"

#include <QImage>
#include <QSize>

// The steps of a resize after sizing, in their order: padded to the canvas, marked, bordered,
// framed. Plain picture work: safe on any thread.

// The box a picture of size source is fitted into when sized by its edges (see PassOptions):
// source scaled, aspect kept, to the nearest pixel.
QSize edgeBox(QSize source, int longEdge, int shortEdge);

// The picture centred on a canvas of exactly box (where it is smaller), of colour; an invalid
// colour leaves the canvas transparent.
QImage padPicture(const QImage& picture, QSize box, const QColor& colour);

// px pixels of colour around the picture.
QImage addBorder(const QImage& picture, int px, const QColor& colour);

// The height of the bar under a picture height pixels high: about 8 % of it.
int frameBarHeight(int height);

// A white bar under the picture: left on its left, right on its right, dark grey, in the
// program's face (another where it lacks their characters).
QImage addFrame(const QImage& picture, const QString& left, const QString& right);

// Everything the steps need of one picture.
struct PassPicture {
    StampForSize stamp;       // empty: no mark
    PlaceholderValues values; // the picture's placeholders (marks, frames)
};

// The sized picture through every step options asks for; box is the W x H it was sized for.
QImage applyPass(QImage picture, const PassOptions& options, QSize box, const PassPicture& of);

// The size applyPass gives a picture sized to `sized` (for names holding {宽} and {高}).
QSize passedSize(QSize sized, const PassOptions& options, QSize box);
