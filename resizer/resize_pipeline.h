#pragma once

#include "platform/drawing_canvas.h"

#include <QString>
#include <cstdint>

// The largest side, in pixels, of anything the resizer draws or writes.
inline constexpr int kMaxResizeSide = 16384;
// The quality of every JPEG the resizer writes.
inline constexpr int kResizeJpegQuality = 75;

// Empty when width x height with a strip of stripHeight cut off can be made; otherwise the
// message for the user. Width and height must be above zero, the strip zero or more, and the
// width, the height and the stretched height (height + strip) at most kMaxResizeSide.
QString CheckResizeSizes(int32_t width, int32_t height, int32_t stripHeight);

struct RenderResult {
    QString outputPath;    // outputBase + "_1.jpg"
    QString error;         // a message for the user; empty on success
    bool drawn = false;    // the picture reached the canvas
    DrawingSurface canvas; // the canvas as the rendering left it
    bool ok() const { return error.isEmpty(); }
};

// Turns one picture file into one JPEG file: the picture stretched to targetWidth x
// (targetHeight + stripHeight), of which the top targetWidth x targetHeight is kept, so the
// bottom stripHeight rows of the stretched picture are cut off. The canvas picture goes
// through the scratch file temp1.jpg and is written as outputBase + "_1.jpg" at quality 75,
// whole or not at all. Nothing is written for a picture that cannot be read, for sizes that
// CheckResizeSizes refuses or into a folder that does not exist or cannot be written.
// Plain picture work with no widget: it may run away from the GUI thread.
RenderResult RenderResizedPicture(int32_t targetWidth, int32_t targetHeight, int32_t stripHeight,
                                  const QString& picturePath, const QString& outputBase);
