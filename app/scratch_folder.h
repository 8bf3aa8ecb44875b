#pragma once

#include <QString>
#include <QTemporaryDir>
#include <mutex>
#include <optional>

// The scratch folder's stand-in for a run in which the usual private folder (getScratchFolder)
// cannot be used: a fresh folder of mode 0700 in the system's temporary folder, made on first
// use and removed, with what it holds, when this object ends. main() and the command line's
// entry each own one for the whole run and hand it to what needs a scratch folder. Safe to use
// from any thread.
class ScratchFolder {
public:
    ScratchFolder() = default;
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The stand-in folder's path, the same for the whole run once made; empty while it cannot
    // be made (the next call tries again).
    QString fallback();

private:
    std::mutex mutex_;
    std::optional<QTemporaryDir> fallback_;
};
