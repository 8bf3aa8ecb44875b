/*
 * Keeps a temporary folder that is made on first use and a list of paths to delete at destruction,
 * both guarded by one mutex.
 */
#include "app/scratch_folder.h"

#include <QDir>
#include <QFile>

QString ScratchFolder::fallback() {
    const std::lock_guard lock(mutex_);
    if (!fallback_ || !fallback_->isValid())
        fallback_.emplace(QDir::tempPath() + QStringLiteral("/zorvelta-XXXXXX"));
    return fallback_->isValid() ? fallback_->path() : QString();
}

void ScratchFolder::removeAtEnd(const QString& path) {
    const std::lock_guard lock(mutex_);
    // Duplicates are skipped, so each path is removed only once.
    if (!files_.contains(path))
        files_.append(path);
}

ScratchFolder::~ScratchFolder() {
    for (const QString& path : std::as_const(files_))
        QFile::remove(path);
}
