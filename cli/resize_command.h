#pragma once

#include "batch/batch_runner.h"
#include "cli/console.h"
#include "resizer/resize_options.h"

#include <QStringList>

class ScratchFolder;

// zorvelta resize SOURCE_DIR TARGET_DIR [--width 670] [--height 990] [--strip 40]: the
// resizer's batch without its window; or PICTURE… TARGET_DIR for pictures chosen one by one.
class ResizeCommand {
public:
    static QString help();

    ResizeCommand(Console& console, ScratchFolder& scratch)
        : console_(console), scratch_(scratch) {}
    // The exit code: 0 all done, 1 some picture failed or the run was stopped, 2 bad usage.
    int run(const QStringList& words);
    // Starts no further picture; those under way are finished whole.
    void stop() { runner_.stop(); }

private:
    // Says that the source folder holds nothing to resize; the exit code.
    int sayNoPictures(const QString& source, const QString& target, const ResizeOptions& options);

    Console& console_;
    ScratchFolder& scratch_;
    BatchRunner runner_;
};
