#include "ip_data/byte_source.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file written by another program while we copy it: how often to start over before giving
// up. A copy that finishes between two tries is then read whole.
constexpr int kReadTries = 3;

struct FileStamp {
    off_t size = -1;
    ino_t inode = 0;
    timespec modified{};
    bool operator==(const FileStamp& other) const {
        return size == other.size && inode == other.inode &&
               modified.tv_sec == other.modified.tv_sec &&
               modified.tv_nsec == other.modified.tv_nsec;
    }
};

bool stamp(int fd, FileStamp* out) {
    struct stat info {};
    if (fstat(fd, &info) != 0)
        return false;
    out->size = info.st_size;
    out->inode = info.st_ino;
    out->modified = info.st_mtim;
    return true;
}

// Up to size bytes at offset; the count read, or -1 on an error.
int64_t readAt(int fd, unsigned char* data, uint64_t size, uint64_t offset) {
    uint64_t done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, data + done, size_t(size - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += uint64_t(got);
    }
    return int64_t(done);
}

QString systemError() {
    return QString::fromLocal8Bit(strerror(errno));
}

} // namespace

std::shared_ptr<const ByteSource> ByteSource::fromMemory(const unsigned char* data, uint64_t size) {
    std::shared_ptr<ByteSource> source(new ByteSource);
    source->data_ = data;
    source->size_ = data ? size : 0;
    return source;
}

std::shared_ptr<const ByteSource> ByteSource::open(const QString& path, Access access,
                                                   QString* problem) {
    const auto fail = [problem](const QString& why) {
        if (problem)
            *problem = why;
        return nullptr;
    };
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return fail(QStringLiteral("文件不存在"));
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return fail(QStringLiteral("无法打开：%1").arg(systemError()));
    std::shared_ptr<ByteSource> source(new ByteSource);
    source->fd_ = fd;
    FileStamp before;
    if (!stamp(fd, &before))
        return fail(QStringLiteral("无法读取：%1").arg(systemError()));
    if (before.size <= 0)
        return fail(QStringLiteral("文件为空"));
    source->size_ = uint64_t(before.size);
    if (access == Access::Pieces)
        return source;

    // The copy counts when the file looked the same before and after it was read, and it gave
    // exactly the bytes its size promised.
    for (int attempt = 0; attempt < kReadTries; ++attempt) {
        if (attempt > 0 && !stamp(fd, &before))
            return fail(QStringLiteral("无法读取：%1").arg(systemError()));
        if (before.size <= 0)
            return fail(QStringLiteral("文件为空"));
        // Large pages: a 40 MB file then takes a few dozen page faults, not ten thousand.
        source->pages_ = LargePages(size_t(before.size));
        auto* pages = source->pages_.data();
        if (!pages)
            return fail(QStringLiteral("文件太大，内存不够"));
        const int64_t read = readAt(fd, pages, uint64_t(before.size), 0);
        if (read < 0)
            return fail(QStringLiteral("无法读取：%1").arg(systemError()));
        source->bytesRead_ += uint64_t(read);
        FileStamp after;
        if (read == before.size && stamp(fd, &after) && after == before) {
            // Nothing writes the copy from now on; a stray write faults rather than changing
            // answers.
            source->pages_.makeReadOnly();
            source->data_ = pages;
            source->size_ = uint64_t(read);
            ::close(source->fd_);
            source->fd_ = -1;
            return source;
        }
    }
    return fail(QStringLiteral("在读取时一直被改写，请稍后再打开"));
}

ByteSource::~ByteSource() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool ByteSource::readPiece(uint64_t offset, size_t length, unsigned char* out) const {
    const int64_t got = readAt(fd_, out, length, offset);
    if (got > 0)
        __atomic_add_fetch(&bytesRead_, uint64_t(got), __ATOMIC_RELAXED);
    return got == int64_t(length);
}

bool ByteSource::cString(uint64_t offset, size_t limit, std::string* out) const {
    out->clear();
    if (offset >= size_)
        return false;
    const uint64_t room = std::min<uint64_t>(limit + 1, size_ - offset);
    if (data_) {
        const void* end = memchr(data_ + offset, 0, size_t(room));
        if (!end)
            return false;
        out->assign(reinterpret_cast<const char*>(data_ + offset),
                    static_cast<const unsigned char*>(end) - (data_ + offset));
        return true;
    }
    // In pieces of a few dozen bytes: most place names are shorter.
    constexpr size_t kPiece = 64;
    unsigned char piece[kPiece];
    for (uint64_t done = 0; done < room;) {
        const size_t length = size_t(std::min<uint64_t>(kPiece, room - done));
        const int64_t got = readAt(fd_, piece, length, offset + done);
        if (got <= 0)
            return false;
        __atomic_add_fetch(&bytesRead_, uint64_t(got), __ATOMIC_RELAXED);
        const void* end = memchr(piece, 0, size_t(got));
        if (end) {
            out->append(reinterpret_cast<const char*>(piece),
                        static_cast<const unsigned char*>(end) - piece);
            return true;
        }
        out->append(reinterpret_cast<const char*>(piece), size_t(got));
        done += uint64_t(got);
    }
    return false;
}
