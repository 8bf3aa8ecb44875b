#pragma once

#include "ip_data/byte_source.h"
#include "ip_data/location_reader.h"

#include <memory>

// Reads ip2region's two file formats, whose records are "国家|区域|省份|城市|ISP" in UTF-8
// ("0" for unknown):
// - the .db of version 1: an 8-byte header (the offsets of the first and the last index entry,
//   little-endian), then B-tree blocks we do not need, then index entries of 12 bytes (first
//   and last address, 4 bytes each, and the record: offset in the low 24 bits, length in the
//   high 8) over records of a 4-byte city id and the text;
// - the .xdb: a 256-byte header (version 2 or 3, its index policy, its creation time, and the
//   offsets of the first and last index entry), a vector index of 256 x 256 pairs of entry
//   offsets, one for each first two octets, then entries of 14 bytes (first and last address,
//   the text's length in 2 bytes and its offset in 4).
class Ip2regionReader : public LocationReader {
public:
    enum class Kind { Db, Xdb };
    static std::unique_ptr<Ip2regionReader> open(std::shared_ptr<const ByteSource> bytes,
                                                 QString* damage);
    // Which of the two the bytes are, or false for neither.
    static bool recognise(const ByteSource& bytes, Kind* kind = nullptr);

    Place place(const IpAddress& address) const override;
    bool columns(const Place& place, AnswerColumns* out, QString* damage) const override;
    DatabaseInfo info() const override;
    bool forEachNetwork(const NetworkVisit& visit, QString* damage) const override;

private:
    Ip2regionReader() = default;
    // The entry's first and last address, and where its text lies.
    struct Entry {
        uint32_t first = 0;
        uint32_t last = 0;
        uint64_t text = 0;
        size_t length = 0;
    };
    bool entry(uint64_t at, Entry* out) const;

    std::shared_ptr<const ByteSource> bytes_;
    Kind kind_ = Kind::Db;
    uint64_t firstEntry_ = 0;
    uint64_t entries_ = 0;
    int64_t created_ = 0;
};
