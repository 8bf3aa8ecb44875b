/*
 * Opens the offline database lazily: the first call to loaded runs load, which opens a ByteSource
 * and an IpdbReader over it and ends either Ready with the file size or with a problem text.
 */
#include "ip_data/ip_database.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

namespace {

// The byte layer's reason in the words the windows and the command line use for this file.
QString databaseProblem(const QString& problem) {
    if (problem == QStringLiteral("文件为空"))
        return QStringLiteral("离线数据库已损坏：文件为空");
    // The byte layer's text has its two-character leading word replaced by the database's name.
    if (problem.startsWith(QStringLiteral("文件")))
        return QStringLiteral("离线数据库") + problem.mid(2);
    return QStringLiteral("离线数据库") + problem;
}

} // namespace

IpDatabase::IpDatabase(const QString& path, ByteSource::Access access)
    : access_(access), path_(path) {}

const IpDatabase& IpDatabase::loaded() const {
    // std::call_once makes load run at most once, even when threads call loaded together.
    std::call_once(loading_, [this] { const_cast<IpDatabase*>(this)->load(); });
    return *this;
}

void IpDatabase::load() {
    if (path_.isEmpty() || !QFileInfo(path_).isFile()) {
        problem_ = QStringLiteral("未找到离线数据库");
        return;
    }
    // Set before opening, so every failure past this point leaves the state Damaged; a missing
    // file keeps its earlier state.
    state_ = State::Damaged;
    QString problem;
    source_ = ByteSource::open(path_, access_, &problem);
    if (!source_) {
        problem_ = databaseProblem(problem);
        return;
    }
    QString damage;
    reader_ = IpdbReader::open(source_, &damage);
    if (!reader_) {
        // The source is dropped once the reader refuses it.
        source_.reset();
        problem_ = QStringLiteral("离线数据库已损坏：%1").arg(damage);
        return;
    }
    size_ = qint64(source_->size());
    state_ = State::Ready;
}

IpDatabase::~IpDatabase() = default;

QDate IpDatabase::buildDate() const {
    const IpdbReader* data = reader();
    if (!data || data->buildTime() <= 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(data->buildTime(), QTimeZone::utc()).date();
}
