#pragma once

#include "ip_data/location_reader.h"

#include <QString>
#include <memory>

struct MMDB_s;

// Reads a MaxMind DB (.mmdb) through libmaxminddb: country, region and city names in
// Simplified Chinese where the file has them (else English, else the country's code), and the
// autonomous system's number and organisation where present. libmaxminddb maps the file it
// opens, and a mapped file cut short ends the process at the next read of its lost pages; so
// the file is first copied into sealed memory of our own (a memfd that nobody can shrink or
// write) and that copy is what libmaxminddb opens and maps.
class MmdbReader : public LocationReader {
public:
    ~MmdbReader() override;
    static std::unique_ptr<MmdbReader> open(const QString& path, QString* damage);
    // Whether the bytes end as a MaxMind DB does (its metadata marker in the last 128 KiB).
    static bool recognise(const QString& path);

    Place place(const IpAddress& address) const override;
    bool columns(const Place& place, AnswerColumns* out, QString* damage) const override;
    DatabaseInfo info() const override;
    void countNetworks(DatabaseInfo* info) const override;
    bool forEachNetwork(const NetworkVisit& visit, QString* damage) const override;

private:
    MmdbReader();
    std::unique_ptr<MMDB_s> db_;
    uint64_t size_ = 0;
    DatabaseInfo info_;
};
