/*
 * Opens an ip2region .db or .xdb file through a ByteSource and answers IPv4 lookups from its index
 * entries. layout reads the first 16 bytes and tries the .xdb header before the .db one; open
 * keeps the resulting kind, first entry offset, entry count and creation time. Every later read
 * goes through entry, which decodes one index entry by its position. place binary-searches the
 * entries for an address, first narrowing them by the .xdb vector index, and gives a record id
 * that columns turns back into text; forEachNetwork walks the entries in order.
 */
#include "ip_data/ip2region_reader.h"

#include "ip_data/ip_query.h"

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>
#include <algorithm>

namespace {

// Sizes in bytes: the vector index holds 256 × 256 slots of 8 bytes each and starts right after
// the 256-byte .xdb header.
constexpr uint64_t kDbEntryBytes = 12;
constexpr uint64_t kXdbEntryBytes = 14;
constexpr uint64_t kXdbHeaderBytes = 256;
constexpr uint64_t kXdbVectorBytes = 256 * 256 * 8;
// A city id before a .db record's text.
constexpr size_t kCityIdBytes = 4;

// Little-endian 32-bit read; every header and entry field is read this way.
uint32_t little32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// What the header check yields; created stays 0 for a .db, so info shows no build date for it.
struct Layout {
    Ip2regionReader::Kind kind = Ip2regionReader::Kind::Db;
    uint64_t first = 0;
    uint64_t entries = 0;
    int64_t created = 0;
};

bool layout(const ByteSource& bytes, Layout* out) {
    unsigned char scratch[16];
    const unsigned char* p = bytes.bytes(0, 16, scratch);
    if (!p)
        return false;
    // The first two bytes as the .xdb version. A .db header's first-entry offset overlaps these
    // bytes, so the .xdb test runs first.
    const unsigned version = unsigned(p[0]) | unsigned(p[1]) << 8;
    // The .xdb: its entries after the vector index.
    const uint64_t xFirst = little32(p + 8);
    const uint64_t xLast = little32(p + 12);
    // Accepted only if the entries begin after the vector index, the span is a whole number of
    // 14-byte entries and the last entry fits in the file.
    if ((version == 2 || version == 3) && xFirst >= kXdbHeaderBytes + kXdbVectorBytes &&
        xFirst <= xLast && (xLast - xFirst) % kXdbEntryBytes == 0 &&
        xLast + kXdbEntryBytes <= bytes.size()) {
        out->kind = Ip2regionReader::Kind::Xdb;
        out->first = xFirst;
        // The last offset is inclusive, so one is added. Example: first 524544 (256 + 524288) and
        // last 524572 give 28 / 14 + 1 = 3 entries.
        out->entries = (xLast - xFirst) / kXdbEntryBytes + 1;
        out->created = little32(p + 4);
        return true;
    }
    const uint64_t first = little32(p);
    const uint64_t last = little32(p + 4);
    // Example: first 8 and last 32 give (32 − 8) / 12 + 1 = 3 entries of 12 bytes.
    if (first >= 8 && first <= last && (last - first) % kDbEntryBytes == 0 &&
        last + kDbEntryBytes <= bytes.size()) {
        out->kind = Ip2regionReader::Kind::Db;
        out->first = first;
        out->entries = (last - first) / kDbEntryBytes + 1;
        return true;
    }
    return false;
}

} // namespace

bool Ip2regionReader::recognise(const ByteSource& bytes, Kind* kind) {
    Layout found;
    if (!layout(bytes, &found))
        return false;
    if (kind)
        *kind = found.kind;
    return true;
}

std::unique_ptr<Ip2regionReader> Ip2regionReader::open(std::shared_ptr<const ByteSource> bytes,
                                                       QString* damage) {
    Layout found;
    if (!bytes || !layout(*bytes, &found)) {
        *damage = QStringLiteral("不是 ip2region 数据库：头部的索引位置与文件大小不符");
        return nullptr;
    }
    // Reading entry 0 checks that the index really lies inside the file before the reader is
    // handed out.
    std::unique_ptr<Ip2regionReader> reader(new Ip2regionReader);
    reader->bytes_ = std::move(bytes);
    reader->kind_ = found.kind;
    reader->firstEntry_ = found.first;
    reader->entries_ = found.entries;
    reader->created_ = found.created;
    Entry first;
    if (!reader->entry(0, &first)) {
        *damage = QStringLiteral("索引超出文件末尾");
        return nullptr;
    }
    return reader;
}

bool Ip2regionReader::entry(uint64_t at, Entry* out) const {
    const uint64_t size = kind_ == Kind::Db ? kDbEntryBytes : kXdbEntryBytes;
    unsigned char scratch[kXdbEntryBytes];
    // Position at is an index into the entries, not a byte offset; scratch has room for the larger
    // 14-byte entry.
    const unsigned char* p = bytes_->bytes(firstEntry_ + at * size, size_t(size), scratch);
    if (!p)
        return false;
    out->first = little32(p);
    out->last = little32(p + 4);
    if (kind_ == Kind::Db) {
        // A .db packs offset and length into one word: 0x0A001234 gives text at 0x1234 and length
        // 10, of which the first 4 bytes are the city id.
        const uint32_t pointer = little32(p + 8);
        out->text = pointer & 0xffffff;
        out->length = pointer >> 24;
    } else {
        out->length = size_t(p[8]) | size_t(p[9]) << 8;
        out->text = little32(p + 10);
    }
    return true;
}

LocationReader::Place Ip2regionReader::place(const IpAddress& address) const {
    Place place;
    if (address.v6)
        return place;
    const uint32_t ip = address.v4();
    // The whole index unless the vector index narrows it; entries_ is at least 1 once open
    // succeeds.
    uint64_t low = 0, high = entries_ - 1;
    if (kind_ == Kind::Xdb) {
        // The vector index narrows the search to the entries of the first two octets.
        unsigned char scratch[8];
        const unsigned char* p =
            bytes_->bytes(kXdbHeaderBytes + uint64_t(ip >> 16) * 8, 8, scratch);
        if (!p) {
            place.status = Status::Damaged;
            place.damage = QStringLiteral("向量索引超出文件末尾");
            return place;
        }
        const uint64_t from = little32(p), to = little32(p + 4);
        // A slot that points before the entries, is reversed or falls between entries leaves the
        // whole /16 unanswered.
        if (from < firstEntry_ || to < from || (from - firstEntry_) % kXdbEntryBytes != 0) {
            place.prefixLength = 16; // no entries for these two octets
            return place;
        }
        low = (from - firstEntry_) / kXdbEntryBytes;
        // Clamped so that a slot pointing past the last entry stays within the index.
        high = std::min(entries_ - 1, (to - firstEntry_) / kXdbEntryBytes);
        if (low > high) {
            place.prefixLength = 16;
            return place;
        }
    }
    // Not found: the address alone.
    place.prefixLength = 32;
    // Entries are ordered and apart: the one whose range holds ip.
    while (low <= high) {
        const uint64_t middle = low + (high - low) / 2;
        Entry e;
        if (!entry(middle, &e)) {
            place.status = Status::Damaged;
            place.damage = QStringLiteral("索引超出文件末尾（文件可能已被截断）");
            return place;
        }
        if (ip < e.first) {
            // Without this break high would wrap below zero and the loop would keep going.
            if (middle == 0)
                break;
            high = middle - 1;
        } else if (ip > e.last) {
            low = middle + 1;
        } else {
            place.status = Status::Found;
            place.recordId = middle;
            place.prefixLength = prefixInside(ip, e.first, e.last, 32);
            return place;
        }
    }
    return place;
}

bool Ip2regionReader::columns(const Place& place, AnswerColumns* out, QString* damage) const {
    Entry e;
    if (!entry(place.recordId, &e)) {
        *damage = QStringLiteral("索引超出文件末尾（文件可能已被截断）");
        return false;
    }
    // A .db record starts with a 4-byte city id that is not part of the text.
    const size_t skip = kind_ == Kind::Db ? kCityIdBytes : 0;
    if (e.length < skip) {
        *damage = QStringLiteral("记录的长度有误");
        return false;
    }
    // The buffer doubles as the scratch space for bytes; p may point into it or into the source.
    std::string text(e.length, '\0');
    const unsigned char* p =
        bytes_->bytes(e.text, e.length, reinterpret_cast<unsigned char*>(text.data()));
    if (!p) {
        *damage = QStringLiteral("记录超出文件末尾");
        return false;
    }
    text.assign(reinterpret_cast<const char*>(p) + skip, e.length - skip);
    // 国家|区域|省份|城市|ISP, "0" where unknown.
    QStringList parts = QString::fromUtf8(text).split(QLatin1Char('|'));
    for (QString& part : parts)
        if (part == QLatin1String("0"))
            part.clear();
    // Pads missing columns with empty strings and drops extra ones, so indexes 0 to 4 are always
    // valid; column 1 is not used.
    parts.resize(5);
    *out = AnswerColumns();
    out->country = parts[0].toStdString();
    out->region = parts[2].toStdString();
    out->city = parts[3].toStdString();
    out->isp = parts[4].toStdString();
    LocationRecord record;
    record.country = parts[0];
    // "北京" and "北京市": the city alone.
    record.region = parts[3].startsWith(parts[2]) ? QString() : parts[2];
    record.city = parts[3];
    record.carrier = parts[4];
    out->location = locationString(record).toStdString();
    // A record whose columns were all "0" gives an empty location and counts as not found.
    out->found = !out->location.empty();
    return true;
}

DatabaseInfo Ip2regionReader::info() const {
    DatabaseInfo info;
    info.format = kind_ == Kind::Db ? QStringLiteral("ip2region .db（第 1 版）")
                                    : QStringLiteral("ip2region .xdb");
    // Only an .xdb carries a creation time; it is shown as a UTC date.
    if (created_ > 0)
        info.built = QDateTime::fromSecsSinceEpoch(created_, QTimeZone::utc())
                         .date()
                         .toString(QStringLiteral("yyyy-MM-dd"));
    info.ipv4Networks = entries_;
    info.size = bytes_->size();
    return info;
}

bool Ip2regionReader::forEachNetwork(const NetworkVisit& visit, QString* damage) const {
    for (uint64_t at = 0; at < entries_; ++at) {
        Entry e;
        if (!entry(at, &e)) {
            *damage = QStringLiteral("索引超出文件末尾（文件可能已被截断）");
            return false;
        }
        // Reversed entries hold no addresses and are passed over.
        if (e.last < e.first)
            continue;
        Place place;
        place.status = Status::Found;
        place.recordId = at;
        // The entry's range is handed out as the blocks forEachBlock yields, each with the entry's
        // id and the block's prefix.
        const bool going = forEachBlock(e.first, e.last, 32, [&](IpNumber start, int prefix) {
            place.prefixLength = prefix;
            return visit(IpAddress::fromV4(uint32_t(start)), prefix, place);
        });
        // A visitor that returns false ends the walk early; that is not a failure, so true is
        // returned.
        if (!going)
            return true;
    }
    return true;
}
