#include "batch/output_files.h"

#include "app/runtime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <cerrno>
#include <cstdio> // renameat2
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// The open output. While it has no name, closing it is all it takes to drop it; once it has a
// temporary name, that name is removed with it unless the file was committed.
class PendingHandle {
public:
    ~PendingHandle() { release(); }

    void release() {
        if (!temporary.isEmpty())
            ::unlink(temporary.constData());
        temporary.clear();
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    int fd = -1;
    QByteArray folder;    // native path of the target's folder
    QByteArray temporary; // native full path of its temporary name; empty while it has none
    qint64 size = 0;      // the bytes written, for the words of a failed flush
    bool flushed = false; // on the disk: it may take its name
};

namespace {

// Tries of a fresh temporary name before giving up, and of " (N)" names before a commit gives up.
constexpr int kTemporaryTries = 100;
constexpr int kNumberedTries = 100000;

// A temporary name is short whatever the target's name, so a final name of up to 255 bytes
// always has room: ".zv-" + 8 hex digits + ".part".
QByteArray freshTemporaryName(const QByteArray& folder) {
    return folder + "/.zv-" +
           QByteArray::number(QRandomGenerator::global()->generate(), 16).rightJustified(8, '0') +
           ".part";
}

bool isTemporaryName(const QString& name) {
    // Ours, and the longer ones that earlier versions of the program left.
    static const QRegularExpression pattern(
        QStringLiteral("^(\\.zv-[0-9a-f]{8}|\\..+\\.[0-9a-f]{8})\\.part$"));
    return pattern.match(name).hasMatch();
}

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

bool noSuchFeature(int error) {
    return error == EINVAL || error == ENOSYS || error == ENOTSUP || error == EOPNOTSUPP ||
           error == EPERM || error == EMLINK;
}

// An unnamed file in folder, locked, or -1 with errno set. Readable too, so that its bytes can
// be copied where it cannot be linked.
int openUnnamed(const QByteArray& folder) {
#ifdef O_TMPFILE
    const int fd = ::open(folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (fd >= 0)
        ::flock(fd, LOCK_EX | LOCK_NB);
    return fd;
#else
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// A new file under a fresh temporary name in folder, locked before anyone can take it for a
// leftover; -1 with errno set on failure.
int openNamed(const QByteArray& folder, QByteArray* name) {
    for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
        const QByteArray candidate = freshTemporaryName(folder);
        // 0666 through the umask: the permissions any new file gets in that folder.
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return -1;
        }
        // Another run's clean-up may have taken the file for a leftover in the moment before
        // the lock: then the name is no longer this file, and another name is tried.
        struct stat mine {
        }, named{};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &mine) == 0 &&
            ::stat(candidate.constData(), &named) == 0 && mine.st_ino == named.st_ino &&
            mine.st_dev == named.st_dev) {
            *name = candidate;
            return fd;
        }
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Each folder is cleaned once in a process's life, before its first output: the set is the
// process's own record of that, shared by the workers.
void cleanOnce(const QString& folder) {
    static QMutex mutex;
    static QSet<QString> cleaned;
    {
        const QMutexLocker lock(&mutex);
        if (cleaned.contains(folder))
            return;
        cleaned.insert(folder);
    }
    removeStaleTemporaries(folder);
}

// Gives the unnamed file a name: 0, or the errno of the failure (EEXIST when it is taken).
int linkUnnamed(int fd, const QByteArray& to) {
    const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0)
        return 0;
    if (errno != ENOENT)
        return errno;
    // Without /proc: the same through the descriptor itself, where the process may.
    return ::linkat(fd, "", AT_FDCWD, to.constData(), AT_EMPTY_PATH) == 0 ? 0 : errno;
}

// Moves the named temporary file to `to` unless `to` exists: 0, or the errno of the failure.
int moveIfFree(const QByteArray& from, const QByteArray& to) {
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (!noSuchFeature(errno))
        return errno;
    // No exclusive rename: a hard link is just as exclusive.
    if (::link(from.constData(), to.constData()) == 0) {
        ::unlink(from.constData());
        return 0;
    }
    if (!noSuchFeature(errno))
        return errno;
    // No hard links either (network and FUSE mounts): claim the name by creating it, then put
    // the file over the placeholder that is ours.
    const int placeholder =
        ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (placeholder < 0)
        return errno;
    ::close(placeholder);
    if (::rename(from.constData(), to.constData()) == 0)
        return 0;
    const int failure = errno;
    ::unlink(to.constData());
    return failure;
}

// Where an unnamed file cannot be linked, its bytes are copied into a named temporary file,
// which then goes the way of every named one. Whether that worked.
bool nameByCopy(PendingHandle& handle) {
    QByteArray name;
    const int named = openNamed(handle.folder, &name);
    if (named < 0)
        return false;
    char buffer[1 << 16];
    off_t offset = 0;
    bool copied = true;
    for (;;) {
        const ssize_t got = ::pread(handle.fd, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        if (!writeAll(named, QByteArray::fromRawData(buffer, got))) {
            copied = false;
            break;
        }
        offset += got;
    }
    // The copy keeps a modification time given to the file.
    struct stat held {};
    if (copied && ::fstat(handle.fd, &held) == 0) {
        const struct timespec times[2] = {held.st_atim, held.st_mtim};
        ::futimens(named, times);
    }
    if (!copied || ::fsync(named) != 0) {
        ::unlink(name.constData());
        ::close(named);
        return false;
    }
    ::close(handle.fd);
    handle.fd = named;
    handle.temporary = name;
    return true;
}

// Claims `to` for the file: 0, or the errno of the failure (EEXIST when it is taken).
int claim(PendingHandle& handle, const QByteArray& to) {
    if (handle.temporary.isEmpty()) {
        const int failure = linkUnnamed(handle.fd, to);
        if (failure == 0 || !noSuchFeature(failure))
            return failure;
        if (!nameByCopy(handle))
            return failure;
    }
    const int failure = moveIfFree(handle.temporary, to);
    if (failure == 0)
        handle.temporary.clear();
    return failure;
}

// Puts the file over `to`, whatever is there: 0, or the errno of the failure.
int replace(PendingHandle& handle, const QByteArray& to) {
    if (handle.temporary.isEmpty()) {
        // A rename needs a name to move: the unnamed file gets a short temporary one first,
        // locked as the file is.
        for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
            const QByteArray name = freshTemporaryName(handle.folder);
            const int failure = linkUnnamed(handle.fd, name);
            if (failure == 0) {
                handle.temporary = name;
                break;
            }
            if (noSuchFeature(failure) && nameByCopy(handle))
                break;
            if (failure != EEXIST)
                return failure;
        }
        if (handle.temporary.isEmpty())
            return EEXIST;
    }
    if (::rename(handle.temporary.constData(), to.constData()) != 0)
        return errno;
    handle.temporary.clear();
    return 0;
}

// Words for the user when a file's bytes did not reach the disk, in the writing or the flush.
QString couldNotWrite(const QString& target, qint64 size) {
    return QStringLiteral("无法写入“%1”（%2）。").arg(target, writeFailureReason(target, size));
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

bool setPendingModified(const PendingFile& file, const QDateTime& modified) {
    if (!file.ok() || file.handle->fd < 0 || !modified.isValid())
        return false;
    const qint64 ms = modified.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(ms / 1000);
    times[1].tv_nsec = long(ms % 1000) * 1000000;
    return ::futimens(file.handle->fd, times) == 0;
}

PendingFile writePending(const QString& target, const QByteArray& bytes, bool replace,
                         QString* error) {
    const QString folder = QFileInfo(target).absolutePath();
    cleanOnce(folder);
    auto handle = std::make_shared<PendingHandle>();
    handle->folder = QFile::encodeName(folder);
    handle->fd = openUnnamed(handle->folder);
    // File systems without unnamed files say so in one of these ways.
    if (handle->fd < 0 && (errno == EOPNOTSUPP || errno == ENOTSUP || errno == EISDIR ||
                           errno == EINVAL || errno == ENOSYS))
        handle->fd = openNamed(handle->folder, &handle->temporary);
    // The disk starts writing it at once; the wait for it to finish is flushPending's, which
    // commitPending makes at the latest: a file reported as saved is on the disk.
    if (handle->fd >= 0 && writeAll(handle->fd, bytes)) {
        handle->size = bytes.size();
        ::sync_file_range(handle->fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        return {target, replace, handle, {}, 1};
    }
    handle->release();
    if (error)
        *error = couldNotWrite(target, bytes.size());
    return {target, replace, nullptr, {}, 1};
}

bool flushPending(const PendingFile& file, QString* error) {
    if (!file.handle || file.handle->fd < 0)
        return false;
    PendingHandle& handle = *file.handle;
    if (handle.flushed)
        return true;
    if (::fsync(handle.fd) == 0) {
        handle.flushed = true;
        return true;
    }
    if (error)
        *error = couldNotWrite(file.target, handle.size);
    return false;
}

CommittedFile commitPending(const PendingFile& file) {
    CommittedFile committed;
    if (!file.handle) {
        committed.error = QStringLiteral("无法保存“%1”（写入出错）。").arg(file.target);
        return committed;
    }
    if (!flushPending(file, &committed.error)) {
        file.handle->release();
        return committed;
    }
    PendingHandle& handle = *file.handle;
    if (file.replace) {
        const QByteArray target = QFile::encodeName(file.target);
        committed.replaced = QFileInfo::exists(file.target);
        if (replace(handle, target) == 0) {
            committed.path = file.target;
            handle.release();
            return committed;
        }
        committed.replaced = false;
    } else {
        // A target that is already a run's " (N)" of a name goes on from N, not " (N) (2)".
        const QString& base = file.numberBase.isEmpty() ? file.target : file.numberBase;
        const int first = file.numberBase.isEmpty() ? 1 : qMax(1, file.firstNumber);
        for (int number = first; number < first + kNumberedTries; ++number) {
            const QString candidate = number == first ? file.target : numberedName(base, number);
            const int failure = claim(handle, QFile::encodeName(candidate));
            if (failure == 0) {
                committed.path = candidate;
                handle.release();
                return committed;
            }
            if (failure != EEXIST)
                break;
        }
    }
    committed.error =
        QStringLiteral("无法保存“%1”（%2）。").arg(file.target, writeFailureReason(file.target, 0));
    handle.release();
    return committed;
}

CommittedGroup commitTogether(const QList<PendingFile>& files) {
    CommittedGroup group;
    QList<qsizetype> order;
    for (qsizetype i = 0; i < files.size(); ++i)
        if (!files[i].replace)
            order.append(i);
    for (qsizetype i = 0; i < files.size(); ++i)
        if (files[i].replace)
            order.append(i);

    QStringList written(files.size());
    QStringList claimed; // new names this group made, given back if a later one fails
    for (const qsizetype i : order) {
        const CommittedFile committed = commitPending(files[i]);
        if (committed.path.isEmpty()) {
            for (const QString& name : claimed)
                ::unlink(QFile::encodeName(name).constData());
            for (const PendingFile& file : files)
                discardPending(file);
            group.error = committed.error;
            return group;
        }
        written[i] = committed.path;
        if (committed.replaced)
            ++group.replaced;
        else if (!files[i].replace)
            claimed.append(committed.path);
    }
    group.written = written;
    return group;
}

void discardPending(const PendingFile& file) {
    if (file.handle)
        file.handle->release();
}

void syncFolders(const QStringList& files) {
    QSet<QString> folders;
    for (const QString& file : files)
        folders.insert(QFileInfo(file).absolutePath());
    for (const QString& folder : folders) {
        const int fd =
            ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::fsync(fd);
        ::close(fd);
    }
}

void removeStaleTemporaries(const QString& folder) {
    const QStringList names =
        QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks);
    for (const QString& name : names) {
        if (!isTemporaryName(name))
            continue;
        const QByteArray path = QFile::encodeName(folder + QLatin1Char('/') + name);
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        // A live run holds the lock on each of its files until it commits or drops it.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(path.constData());
        ::close(fd);
    }
}
