#pragma once

#include "batch/batch_runner.h"
#include "cli/console.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QStringList>

// zorvelta watermark --mark FILE [--opacity 50] [--corner se|sw|ne|nw|center]
// [--margin PIXELS] [--size PERCENT] --out DIR PICTURE...: the batch watermark without its
// window, the watermark placed by a corner instead of by hand.
class WatermarkCommand {
public:
    static QString help();

    // Where a mark of markSize goes on a picture: its longer side sizePercent per cent of the
    // picture's shorter side (at least one pixel), margin pixels in from the corner's two
    // edges ("center": in the middle).
    static QRect placeByCorner(QSize picture, QSize markSize, const QString& corner, int margin,
                               int sizePercent);

    explicit WatermarkCommand(Console& console) : console_(console) {}
    // The exit code: 0 all done, 1 some picture failed or the run was stopped, 2 bad usage.
    int run(const QStringList& words);
    // Starts no further picture; those under way are finished whole.
    void stop() { runner_.Stop(); }

private:
    Console& console_;
    BatchRunner runner_;
};
