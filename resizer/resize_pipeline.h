#pragma once

#include "batch/output_files.h"
#include "picture/drawing_surface.h"

#include <QString>
#include <atomic>
#include <cstdint>

class ScratchFolder;

// The largest side, in pixels, of anything the resizer draws or writes.
inline constexpr int kMaxResizeSide = 16384;
// The quality of every JPEG the resizer writes.
inline constexpr int kResizeJpegQuality = 75;

// Empty when width x height with a strip of stripHeight cut off can be made; otherwise the
// message for the user. Width and height must be above zero, the strip zero or more, the
// width, the height and the stretched height (height + strip) at most kMaxResizeSide, and the
// stretched picture no larger than the pictures the program reads (kMaxPictureMegapixels).
QString checkResizeSizes(int32_t width, int32_t height, int32_t stripHeight);

struct RenderResult {
    QString outputPath;      // outputBase + "_1.jpg"
    QString error;           // a message for the user; empty on success
    bool drawn = false;      // the picture reached the canvas
    bool incomplete = false; // its data ran out: what there was is drawn, the rest grey
    DrawingSurface canvas;   // the canvas as the rendering left it
    // With RenderJob::pending: the output, whole under a temporary name, for the batch to commit.
    PendingFile pending;
    bool cancelled = false; // stopped before the output was made
    bool ok() const { return error.isEmpty() && !cancelled; }
};

// One rendering with everything it needs fixed beforehand, so it can run on a worker thread.
struct RenderJob {
    int32_t width = 0;
    int32_t height = 0;
    int32_t strip = 0;
    QString picturePath;
    QString outputBase;
    QString canvasFile; // where the canvas picture goes: canvasFile(scratch) when the job was made
    // Once this reads true the rendering stops before writing anything; may be null.
    const std::atomic_bool* cancelled = nullptr;
    // The output is left under a temporary name beside its final one (RenderResult::pending),
    // replacing a file of that name when committed, rather than written at once.
    bool pending = false;
};

// The scratch file that every rendering writes its canvas picture to: the scratch folder's
// temp1.jpg. Empty when there is no usable scratch folder.
QString canvasFile(ScratchFolder& scratch);

// Turns one picture file into one JPEG file: the picture stretched to width x (height +
// strip), of which the top width x height is kept, so the bottom strip rows of the stretched
// picture are cut off. The canvas picture is written to canvasFile (a BMP under that name)
// and written as outputBase + "_1.jpg" at quality 75; both whole or not at all, so jobs that
// run side by side never leave a mixed or half-written file. Nothing is written for a picture
// that cannot be read, for sizes that checkResizeSizes refuses or into a folder that does not
// exist or cannot be written. Plain picture work with no widget: safe on any thread.
RenderResult renderPicture(const RenderJob& job);

// renderPicture with the canvas picture going to canvasFile(scratch).
RenderResult RenderResizedPicture(int32_t targetWidth, int32_t targetHeight, int32_t stripHeight,
                                  const QString& picturePath, const QString& outputBase,
                                  ScratchFolder& scratch);
