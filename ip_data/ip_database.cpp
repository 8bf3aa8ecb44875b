#include "ip_data/ip_database.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <cerrno>
#include <cstring>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file written by another program while we read it: how often to start over before giving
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

// Reads up to size bytes from the start of fd; the count read, or -1 on an error.
qint64 readAll(int fd, unsigned char* data, qint64 size) {
    qint64 done = 0;
    while (done < size) {
        const ssize_t got = pread(fd, data + done, size_t(size - done), off_t(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

IpDatabase::IpDatabase(const QString& path, ByteSource::Access access)
    : access_(access), path_(path) {}

const IpDatabase& IpDatabase::loaded() const {
    std::call_once(loading_, [this] { const_cast<IpDatabase*>(this)->load(); });
    return *this;
}

void IpDatabase::load() {
    const QString& path = path_;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        problem_ = QStringLiteral("未找到离线数据库");
        return;
    }
    state_ = State::Damaged;
    if (access_ == ByteSource::Access::Pieces) {
        QString problem;
        pieces_ = ByteSource::open(path, access_, &problem);
        if (!pieces_) {
            problem_ = QStringLiteral("离线数据库无法读取：%1").arg(problem);
            return;
        }
        QString damage;
        reader_ = IpdbReader::open(pieces_, &damage);
        if (!reader_) {
            pieces_.reset();
            problem_ = QStringLiteral("离线数据库已损坏：%1").arg(damage);
            return;
        }
        size_ = qint64(pieces_->size());
        state_ = State::Ready;
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        problem_ = QStringLiteral("离线数据库无法打开：%1").arg(file.errorString());
        return;
    }
    const int fd = file.handle();
    // The copy counts when the file looked the same before and after it was read, and it
    // gave exactly the bytes its size promised.
    bool settled = false;
    for (int attempt = 0; attempt < kReadTries && !settled; ++attempt) {
        FileStamp before;
        FileStamp after;
        if (!stamp(fd, &before)) {
            problem_ = QStringLiteral("离线数据库无法读取：%1")
                           .arg(QString::fromLocal8Bit(strerror(errno)));
            return;
        }
        if (before.size <= 0) {
            problem_ = QStringLiteral("离线数据库已损坏：文件为空");
            return;
        }
        copy_ = std::make_unique<Copy>(size_t(before.size));
        if (!copy_->data) {
            problem_ = QStringLiteral("离线数据库太大，内存不够");
            return;
        }
        const qint64 read = readAll(fd, copy_->data, before.size);
        if (read < 0) {
            problem_ = QStringLiteral("离线数据库无法读取：%1")
                           .arg(QString::fromLocal8Bit(strerror(errno)));
            copy_.reset();
            return;
        }
        settled = read == before.size && stamp(fd, &after) && after == before;
        size_ = read;
    }
    if (!settled) {
        copy_.reset();
        size_ = 0;
        problem_ = QStringLiteral("离线数据库在读取时一直被改写，请稍后再打开");
        return;
    }
    QString damage;
    reader_ = IpdbReader::open(copy_->data, uint64_t(size_), &damage);
    if (!reader_) {
        copy_.reset();
        size_ = 0;
        problem_ = QStringLiteral("离线数据库已损坏：%1").arg(damage);
        return;
    }
    // Nothing writes the copy from now on; a stray write faults here rather than changing answers.
    mprotect(copy_->data, copy_->length, PROT_READ);
    state_ = State::Ready;
}

IpDatabase::Copy::Copy(size_t size) {
    void* pages = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (pages == MAP_FAILED)
        return;
    // Large pages: reading a 40 MB file then takes a few hundred page faults, not ten thousand.
    madvise(pages, size, MADV_HUGEPAGE);
    data = static_cast<unsigned char*>(pages);
    length = size;
}

IpDatabase::Copy::~Copy() {
    if (data)
        munmap(data, length);
}

IpDatabase::~IpDatabase() = default;

QDate IpDatabase::buildDate() const {
    const IpdbReader* data = reader();
    if (!data || data->buildTime() <= 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(data->buildTime(), QTimeZone::utc()).date();
}
