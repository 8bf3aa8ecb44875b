#include "app/scratch_folder.h"

#include <QDir>

QString ScratchFolder::fallback() {
    const std::lock_guard lock(mutex_);
    if (!fallback_ || !fallback_->isValid())
        fallback_.emplace(QDir::tempPath() + QStringLiteral("/zorvelta-XXXXXX"));
    return fallback_->isValid() ? fallback_->path() : QString();
}
