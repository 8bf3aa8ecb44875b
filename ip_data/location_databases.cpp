/*
 * Opens a database file by its content, asking each format's recogniser in a fixed order and
 * falling back to IPDB. Keeps an ordered set of open databases and asks each in turn about an
 * address. Installs files into a per-user folder: the source is checked, copied under a hidden
 * temporary name in that folder, synced, checked again and renamed over the target, and
 * installedDatabases skips dot-names, so a half-written copy is never listed.
 */
#include "ip_data/location_databases.h"

#include "ip_data/ip2region_reader.h"
#include "ip_data/ipdb_location_reader.h"
#include "ip_data/mmdb_reader.h"
#include "ip_data/qqwry_reader.h"
#include "ip_data/zx_ipv6_reader.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

std::unique_ptr<LocationReader> openLocationDatabase(const QString& path, ByteSource::Access access,
                                                     QString* problem) {
    QString why;
    const auto bytes = ByteSource::open(path, access, &why);
    if (!bytes) {
        *problem = why;
        return nullptr;
    }
    std::unique_ptr<LocationReader> reader;
    // The strictest checks first: the ZX file's magic, then the two headers whose offsets must
    // agree with the file's size exactly or nearly, then IPDB's JSON header.
    if (ZxIpv6Reader::recognise(*bytes))
        reader = ZxIpv6Reader::open(bytes, &why);
    else if (QqwryReader::recognise(*bytes))
        reader = QqwryReader::open(bytes, &why);
    else if (Ip2regionReader::recognise(*bytes))
        reader = Ip2regionReader::open(bytes, &why);
    // Its marker lies near the end, so it is looked for after the headers at the start.
    else if (MmdbReader::recognise(path))
        reader = MmdbReader::open(path, &why);
    else
        reader = IpdbLocationReader::open(bytes, &why);
    // A reader that failed without giving a reason gets the generic message.
    if (!reader)
        *problem = why.isEmpty() ? QStringLiteral("不是能识别的 IP 数据库") : why;
    return reader;
}

bool LocationSet::open(const QStringList& paths, ByteSource::Access access, QString* problem) {
    // Any earlier members are dropped first. A single failing path clears the whole set, so the
    // set is all of the paths or none of them.
    members_.clear();
    for (const QString& path : paths) {
        QString why;
        if (!add(path, access, &why)) {
            *problem = QStringLiteral("“%1”：%2").arg(path, why);
            members_.clear();
            return false;
        }
    }
    return true;
}

bool LocationSet::add(const QString& path, ByteSource::Access access, QString* problem) {
    auto reader = openLocationDatabase(path, access, problem);
    if (!reader)
        return false;
    Member member;
    member.path = path;
    member.info = reader->info();
    member.reader = std::move(reader);
    // Only the file name is kept, so two paths with the same name give the same source column.
    member.source = QFileInfo(path).fileName().toStdString();
    members_.push_back(std::move(member));
    return true;
}

bool LocationSet::hasAsn() const {
    return std::any_of(members_.begin(), members_.end(),
                       [](const Member& member) { return member.info.hasAsn; });
}

LocationSet::Found LocationSet::find(const IpAddress& address) const {
    Found found;
    int prefix = 0;
    for (size_t i = 0; i < members_.size(); ++i) {
        LocationReader::Place place = members_[i].reader->place(address);
        // The prefix is the largest over every member asked, those that said NotFound included.
        // Example: member 0 is NotFound with prefix 16 and member 1 is Found with prefix 8, so the
        // answer covers only /16, since a longer prefix might make member 0 answer.
        prefix = std::max(prefix, place.prefixLength);
        // Damaged is not NotFound, so a damaged member ends the search here with its damage.
        if (place.status == LocationReader::Status::NotFound)
            continue;
        place.prefixLength = prefix;
        found.member = int(i);
        found.place = std::move(place);
        return found;
    }
    found.place.prefixLength = prefix;
    return found;
}

QString installedDatabaseFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/zorvelta/ip-databases");
}

QStringList installedDatabases() {
    QStringList paths;
    // QDir::Time sorts by modification time, newest first.
    const QFileInfoList files =
        QDir(installedDatabaseFolder()).entryInfoList(QDir::Files, QDir::Time);
    for (const QFileInfo& file : files)
        if (!file.fileName().startsWith(QLatin1Char('.')))
            paths << file.filePath();
    return paths;
}

QString installDatabase(const QString& path, QString* problem) {
    QString why;
    if (!openLocationDatabase(path, ByteSource::Access::Copy, &why)) {
        *problem = why;
        return {};
    }
    const QString folder = installedDatabaseFolder();
    if (!QDir().mkpath(folder)) {
        *problem = QStringLiteral("无法创建文件夹“%1”").arg(folder);
        return {};
    }
    const QString target = folder + QLatin1Char('/') + QFileInfo(path).fileName();
    // Written under a temporary name, checked there, then renamed over the target: an
    // installed file is always one that was checked whole.
    QFile source(path);
    // The temporary file lies in the target folder, so the rename stays on one filesystem and
    // replaces the target in one step.
    QTemporaryFile copy(folder + QStringLiteral("/.installing-XXXXXX"));
    if (!source.open(QIODevice::ReadOnly) || !copy.open()) {
        *problem = source.isOpen() ? copy.errorString() : source.errorString();
        return {};
    }
    while (!source.atEnd()) {
        const QByteArray block = source.read(1 << 20);
        // An empty read before the end counts as a read error, which keeps the loop from spinning.
        if (block.isEmpty() || copy.write(block) != block.size()) {
            *problem = block.isEmpty() ? source.errorString() : copy.errorString();
            return {};
        }
    }
    // The data is synced to disk before the name points at it.
    if (!copy.flush() || fsync(copy.handle()) != 0) {
        *problem = copy.errorString();
        return {};
    }
    // The copy checked again: the file may have changed between the check and the copy.
    if (!openLocationDatabase(copy.fileName(), ByteSource::Access::Copy, &why)) {
        *problem = why;
        return {};
    }
    if (::rename(QFile::encodeName(copy.fileName()).constData(),
                 QFile::encodeName(target).constData()) != 0) {
        *problem = QString::fromLocal8Bit(strerror(errno));
        return {};
    }
    // Once renamed, the file must not be removed when the temporary object is destroyed. Earlier
    // returns leave autoRemove on, so those copies are removed.
    copy.setAutoRemove(false);
    return target;
}
