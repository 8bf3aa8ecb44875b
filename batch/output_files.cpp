#include "batch/output_files.h"

#include "platform/image_converter.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio> // renameat2
#include <fcntl.h>
#include <unistd.h>

namespace {

// Tries of a fresh temporary name before giving up, and of " (N)" names before a commit gives up.
constexpr int kTemporaryTries = 100;
constexpr int kNumberedTries = 100000;

bool writeAll(int fd, const QByteArray& bytes) {
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Moves from to to unless to exists: 0, or the errno of the failure (EEXIST when it is taken).
int moveIfFree(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // The file system has no exclusive rename: a hard link is just as exclusive.
    if (::link(from.constData(), to.constData()) != 0)
        return errno;
    ::unlink(from.constData());
    return 0;
}

} // namespace

QString numberedName(const QString& path, int number) {
    const QFileInfo info(path);
    const QString name = info.fileName();
    const QString folder = path.left(path.size() - name.size());
    // The extension is what follows the last dot; a leading dot starts a name, not an extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    return folder + stem + QStringLiteral(" (%1)").arg(number) + extension;
}

PendingFile writePending(const QString& target, const QByteArray& bytes, bool replace,
                         QString* error) {
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
        const QString temporary =
            folder + QStringLiteral("/.") + info.fileName() +
            QStringLiteral(".%1.part")
                .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QByteArray native = QFile::encodeName(temporary);
        // 0666 through the umask: the permissions any new file gets in that folder.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        const bool written = writeAll(fd, bytes);
        const bool closed = ::close(fd) == 0;
        if (written && closed)
            return {temporary, target, replace};
        ::unlink(native.constData());
        break;
    }
    if (error)
        *error = QStringLiteral("无法写入“%1”（%2）。")
                     .arg(target, writeFailureReason(target, bytes.size()));
    return {{}, target, replace};
}

CommittedFile commitPending(const PendingFile& file) {
    CommittedFile committed;
    const QByteArray from = QFile::encodeName(file.temporary);
    if (file.replace) {
        committed.replaced = QFileInfo::exists(file.target);
        if (::rename(from.constData(), QFile::encodeName(file.target).constData()) == 0) {
            committed.path = file.target;
            return committed;
        }
        committed.replaced = false;
    } else {
        for (int number = 1; number <= kNumberedTries; ++number) {
            const QString candidate = number == 1 ? file.target : numberedName(file.target, number);
            const int failure = moveIfFree(from, QFile::encodeName(candidate));
            if (failure == 0) {
                committed.path = candidate;
                return committed;
            }
            if (failure != EEXIST)
                break;
        }
    }
    committed.error =
        QStringLiteral("无法保存“%1”（%2）。").arg(file.target, writeFailureReason(file.target, 0));
    ::unlink(from.constData());
    return committed;
}

void discardPending(const PendingFile& file) {
    if (!file.temporary.isEmpty())
        ::unlink(QFile::encodeName(file.temporary).constData());
}
