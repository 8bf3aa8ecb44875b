/*
 * Opens the offline database by mapping the whole file into memory and handing those bytes to
 * IpdbReader. Each failed step stops construction with a state and a message for the user.
 */
#include "app/ip_database.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>

IpDatabase::IpDatabase(const QString& path) : path_(path), file_(path) {
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        problem_ = QStringLiteral("未找到离线数据库");
        return;
    }
    // From here on the file exists, so any later failure reports Damaged rather than Missing.
    state_ = State::Damaged;
    if (!file_.open(QIODevice::ReadOnly)) {
        problem_ = QStringLiteral("离线数据库无法打开：%1").arg(file_.errorString());
        return;
    }
    const qint64 size = file_.size();
    // An empty file is never mapped, so it ends as damaged.
    const uchar* data = size > 0 ? file_.map(0, size) : nullptr;
    if (!data) {
        problem_ = QStringLiteral("离线数据库已损坏：文件为空或无法映射");
        return;
    }
    QString damage;
    reader_ = IpdbReader::open(data, uint64_t(size), &damage);
    if (!reader_) {
        problem_ = QStringLiteral("离线数据库已损坏：%1").arg(damage);
        return;
    }
    state_ = State::Ready;
}

// The mapping goes with the file.
IpDatabase::~IpDatabase() = default;

QDate IpDatabase::buildDate() const {
    // No reader, or a build time that is zero or negative, gives a null date.
    if (!reader_ || reader_->buildTime() <= 0)
        return {};
    return QDateTime::fromSecsSinceEpoch(reader_->buildTime(), QTimeZone::utc()).date();
}
