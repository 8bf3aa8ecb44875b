#pragma once

#include "batch/batch_runner.h"
#include "cli/console.h"

#include <QImage>
#include <QRect>
#include <QSize>
#include <QStringList>

// zorvelta watermark (--mark FILE | --text TEXT) --out DIR [options] PICTURE...: the batch
// watermark without its window, the mark placed at one of nine places instead of by hand, or
// tiled; the options are in help().
class WatermarkCommand {
public:
    static QString help();

    // Where a mark of markSize goes on a picture: its longer side sizePercent per cent of the
    // picture's shorter side (at least one pixel), margin pixels in from the edges the corner
    // names (se sw ne nw n s e w; "c" and "center": in the middle).
    static QRect placeByCorner(QSize picture, QSize markSize, const QString& corner, int margin,
                               int sizePercent);

    explicit WatermarkCommand(Console& console) : console_(console) {}
    // The exit code: 0 all done, 1 some picture failed or the run was stopped, 2 bad usage.
    int run(const QStringList& words);
    // Starts no further picture; those under way are finished whole.
    void stop() { runner_.stop(); }

private:
    Console& console_;
    BatchRunner runner_;
};
