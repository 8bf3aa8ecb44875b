#pragma once

#include "ip_data/byte_source.h"
#include "ip_data/location_reader.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

// A database file of any format this program reads, told by its content (never its name):
// IPDB, qqwry.dat, the ZX IPv6 file, ip2region's .db and .xdb, MaxMind DB. Nothing, with the
// reason in *problem, for a file that is none of them or is damaged.
std::unique_ptr<LocationReader> openLocationDatabase(const QString& path, ByteSource::Access access,
                                                     QString* problem);

// Several databases in order: for each address the first one that knows it answers (an IPv4
// file and an IPv6 file side by side, or a newer file over an older one).
class LocationSet {
public:
    struct Member {
        QString path;
        std::unique_ptr<LocationReader> reader;
        DatabaseInfo info;
        // The source column of its answers: the file's name.
        std::string source;
    };
    // Opens each path; false with "file: reason" in *problem when any cannot be read.
    bool open(const QStringList& paths, ByteSource::Access access, QString* problem);
    // Opens one more, after those open; false with the reason in *problem when it cannot be
    // read (the set stays as it was).
    bool add(const QString& path, ByteSource::Access access, QString* problem);
    const std::vector<Member>& members() const { return members_; }
    bool hasAsn() const;

    struct Found {
        // Which member answered; -1 when none did.
        int member = -1;
        LocationReader::Place place;
    };
    // The first member whose place is Found; a member damaged at this address ends the search
    // with its damage. The prefix covers the addresses for which every member asked answers
    // the same.
    Found find(const IpAddress& address) const;

private:
    std::vector<Member> members_;
};

// The folder where zorvelta ip --install-db puts databases: $XDG_DATA_HOME/zorvelta/ip-databases.
QString installedDatabaseFolder();
// The databases installed there, newest first: they answer before the bundled one.
QStringList installedDatabases();
// Checks path (it must open as a database) and copies it into the folder, whole or not at
// all, replacing an installed file of its name. The installed path, or empty with *problem.
QString installDatabase(const QString& path, QString* problem);
