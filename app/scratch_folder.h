#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <mutex>
#include <optional>

// What a run keeps in the scratch folder. The files it puts there (getScratchFile) are removed
// when this object ends, at the end of the program: a preview's copies of a photo and a canvas
// picture the size of the largest output would otherwise stay behind. And the scratch folder's
// stand-in for a run in which the usual private folder (getScratchFolder) cannot be used: a
// fresh folder of mode 0700 in the system's temporary folder, made on first use and removed,
// with what it holds, when this object ends. main() and the command line's entry each own one
// for the whole run and hand it to what needs a scratch folder. Safe to use from any thread.
class ScratchFolder {
public:
    ScratchFolder() = default;
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The stand-in folder's path, the same for the whole run once made; empty while it cannot
    // be made (the next call tries again).
    QString fallback();
    // path is removed when this object ends.
    void removeAtEnd(const QString& path);

private:
    std::mutex mutex_;
    QStringList files_;
    std::optional<QTemporaryDir> fallback_;
};
