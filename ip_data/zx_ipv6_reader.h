#pragma once

#include "ip_data/byte_source.h"
#include "ip_data/location_reader.h"

#include <memory>

// Reads the ZX IPv6 file (ipv6wry.db): a header of "IPDB", a 2-byte version, the byte counts
// of an offset and of an address in the index, the entry count and the index's offset (8
// bytes each, little-endian); index entries of the first address's leading bytes (the upper
// 64 bits of an IPv6 address in a real file), little-endian, then the record's offset; records
// as in qqwry.dat (cz_location.h), UTF-8 text with tabs between country, province and city. An
// entry's range runs to the next entry's start; the last holds the file's version.
class ZxIpv6Reader : public LocationReader {
public:
    static std::unique_ptr<ZxIpv6Reader> open(std::shared_ptr<const ByteSource> bytes,
                                              QString* damage);
    static bool recognise(const ByteSource& bytes);

    Place place(const IpAddress& address) const override;
    bool columns(const Place& place, AnswerColumns* out, QString* damage) const override;
    DatabaseInfo info() const override;
    bool forEachNetwork(const NetworkVisit& visit, QString* damage) const override;

private:
    ZxIpv6Reader() = default;
    // The leading bits of entry's first address as a number of addressBits_ bits.
    bool entryStart(uint64_t entry, uint64_t* start) const;

    std::shared_ptr<const ByteSource> bytes_;
    int offsetBytes_ = 3;
    int addressBytes_ = 8;
    uint64_t entries_ = 0;
    uint64_t index_ = 0;
    QString version_;
};
