#pragma once

#include "watermark/mark_options.h"

#include <QColor>
#include <QString>

// A bar under the photo with how it was taken.
enum class FrameKind {
    None,
    Exif, // camera and lens on the left, the exposure and the date taken on the right
    Text, // a text of one's own, placeholders allowed
};

// What a resize does beyond sizing, in one pass: each default leaves the step out.
struct PassOptions {
    // Sized by an edge instead of W x H, the aspect kept: the longer side (or the shorter) made
    // this many pixels; with both, neither goes above its number.
    int longEdge = 0;
    int shortEdge = 0;
    // With fit: the picture centred on exactly W x H of this colour (invalid: transparent).
    bool pad = false;
    QColor padColour{255, 255, 255};
    // Pixels around the finished picture.
    int border = 0;
    QColor borderColour{255, 255, 255};
    MarkOptions mark;
    // The composer's mark where it placed it, carried to each picture at its scale (the run
    // reads it when it starts), in place of mark.
    bool composerMark = false;
    FrameKind frame = FrameKind::None;
    QString frameText; // with FrameKind::Text
    // The output's name from a template; empty: by the names option.
    QString rename;
    int start = 1; // {序号} of the first picture
    int step = 1;  // and between pictures
    // Each output gets its original's modification time.
    bool keepDate = false;

    bool edgeSized() const { return longEdge > 0 || shortEdge > 0; }
    bool operator==(const PassOptions&) const = default;
};

// The colour words of --pad, --border-color: "#RRGGBB", a named colour ("white"), "none" (pad
// only: transparent). False for others.
bool parsePassColour(const QString& word, QColor* colour, bool noneAllowed);
QString passColourWord(const QColor& colour);
