#pragma once

#include <QStringList>
#include <cstdint>

// The program-wide state, in its fixed order. One object owned by the application and
// handed to the windows that use it, so a test can start from a fresh one.
struct ProgramGlobals {
    QStringList gPictureFiles; // source picture paths of the last collection
    int32_t gWatermarkX = 0;
    int32_t gWatermarkY = 0;
    int32_t gWatermarkObject = 0;
    int32_t gDragging = 0;
    int32_t gBackgroundObject = 0;
    int32_t gMovedX = 0;
    int32_t gMovedY = 0;
    int32_t gDragOriginX = 0;
    int32_t gDragOriginY = 0;
};

// The exit routine: releases the picture list (every path, then the list itself).
void ReleasePictureFiles(ProgramGlobals& globals);
