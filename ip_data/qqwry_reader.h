#pragma once

#include "ip_data/byte_source.h"
#include "ip_data/location_reader.h"

#include <memory>
#include <vector>

// Reads 纯真's qqwry.dat: an 8-byte header (the offsets of the first and the last index
// entry, little-endian), index entries of seven bytes (the range's first address, 4 bytes
// little-endian, and the offset of its record, 3 bytes), records of the range's last address
// (4 bytes) and its location (cz_location.h), GBK text. Recognised by its header's agreement
// with the file's size; the last entry (255.255.255.0) holds the file's version.
class QqwryReader : public LocationReader {
public:
    // Nothing, with the reason in *damage, for bytes that are no qqwry.dat.
    static std::unique_ptr<QqwryReader> open(std::shared_ptr<const ByteSource> bytes,
                                             QString* damage);
    // Whether the bytes start as a qqwry.dat does.
    static bool recognise(const ByteSource& bytes);

    Place place(const IpAddress& address) const override;
    bool columns(const Place& place, AnswerColumns* out, QString* damage) const override;
    DatabaseInfo info() const override;
    bool forEachNetwork(const NetworkVisit& visit, QString* damage) const override;

private:
    QqwryReader() = default;
    // The first address of entry (index number), or false beyond the file.
    bool entryStart(uint32_t entry, uint32_t* start) const;
    // Entry's first and last address and where its record lies, read from the file; the
    // reason when damaged.
    bool readBounds(uint32_t entry, uint32_t* first, uint32_t* last, uint64_t* record,
                    QString* damage) const;
    Place placeInFile(uint32_t ip) const;

    std::shared_ptr<const ByteSource> bytes_;
    uint32_t firstIndex_ = 0;
    uint32_t entries_ = 0;
    // For each first 16 bits of an address, the last entry starting at or before its first
    // address: a lookup searches only between two neighbours. Made when the file is in memory.
    std::vector<uint32_t> starts_;
    // Made when the file is in memory: each entry's first and last address and record id,
    // so that a lookup is a search in an array and a record's text is read once however many
    // ranges share it (kDamagedEntry: the entry is read from the file, to say why it is not
    // usable).
    std::vector<uint32_t> firsts_, lasts_;
    std::vector<uint64_t> recordIds_;
    static constexpr uint64_t kDamagedEntry = ~uint64_t(0);
    uint64_t versionRecord_ = kDamagedEntry;
    QString version_;
};
