/*
 * Reads a ZX IPv6 database. A 24-byte header starting with IPDB gives the widths of offsets and
 * addresses, the entry count and the index offset. Each index entry is a little-endian start
 * address followed by a record offset. place binary-searches the index on the address's top bits
 * and bounds the range by the next entry's start. columns rereads that entry's record offset and
 * decodes the record with readCzLocation. When open finds the last entry's carrier naming IPv6
 * with text after a space, that entry holds the version and is left out of lookups, counts and
 * walks.
 */
#include "ip_data/zx_ipv6_reader.h"

#include "app/text.h"
#include "ip_data/cz_location.h"
#include "ip_data/place_columns.h"

#include <QStringDecoder>
#include <cstring>

namespace {

constexpr size_t kHeaderBytes = 24;

struct Header {
    int offsetBytes = 0;
    int addressBytes = 0;
    uint64_t entries = 0;
    uint64_t index = 0;
};

// Byte 6 is the offset width and byte 7 the address width; bytes 8–15 and 16–23 hold the entry
// count and the index offset, little-endian, read from the top byte down.
bool header(const ByteSource& bytes, Header* out) {
    unsigned char scratch[kHeaderBytes];
    const unsigned char* p = bytes.bytes(0, kHeaderBytes, scratch);
    if (!p || std::memcmp(p, "IPDB", 4) != 0)
        return false;
    out->offsetBytes = p[6];
    out->addressBytes = p[7];
    uint64_t entries = 0, index = 0;
    for (int i = 7; i >= 0; --i) {
        entries = entries << 8 | p[8 + i];
        index = index << 8 | p[16 + i];
    }
    out->entries = entries;
    out->index = index;
    const uint64_t entryBytes = uint64_t(out->offsetBytes + out->addressBytes);
    // Widths must lie in 1–8 (offsets at least 2), and all entries must fit between the index and
    // the end of the file; e.g. with 3 + 8 = 11-byte entries and index 24, a file of 1124 bytes
    // holds at most (1124 − 24) / 11 = 100 entries.
    return out->offsetBytes >= 2 && out->offsetBytes <= 8 && out->addressBytes >= 1 &&
           out->addressBytes <= 8 && entries > 0 && index >= kHeaderBytes &&
           index <= bytes.size() && entries <= (bytes.size() - index) / entryBytes;
}

// UTF-8 as the files write it; GBK from an older one.
QString decoded(const std::string& text) {
    // The whole text is decoded in one call, so any invalid UTF-8 sequence sends all of it to GBK
    // instead.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString result = utf8(QByteArrayView(text));
    if (!utf8.hasError())
        return result;
    return fromGbk(QByteArray::fromStdString(text));
}

} // namespace

bool ZxIpv6Reader::recognise(const ByteSource& bytes) {
    Header ignored;
    return header(bytes, &ignored);
}

std::unique_ptr<ZxIpv6Reader> ZxIpv6Reader::open(std::shared_ptr<const ByteSource> bytes,
                                                 QString* damage) {
    Header h;
    // Null bytes and a bad header give the same reason.
    if (!bytes || !header(*bytes, &h)) {
        *damage = QStringLiteral("不是 ZX IPv6 数据库：头部有误或与文件大小不符");
        return nullptr;
    }
    std::unique_ptr<ZxIpv6Reader> reader(new ZxIpv6Reader);
    reader->bytes_ = std::move(bytes);
    reader->offsetBytes_ = h.offsetBytes;
    reader->addressBytes_ = h.addressBytes;
    reader->entries_ = h.entries;
    reader->index_ = h.index;
    // The last entry's record is read only to look for the version; if it cannot be read, the
    // version stays empty and the reader still opens.
    Place last;
    last.status = Status::Found;
    last.recordId = h.entries - 1;
    uint64_t record = 0;
    std::string area, carrier;
    QString ignored;
    const uint64_t entryBytes = uint64_t(h.offsetBytes + h.addressBytes);
    if (readLittleEndian(*reader->bytes_, h.index + last.recordId * entryBytes + h.addressBytes,
                         h.offsetBytes, &record) &&
        readCzLocation(*reader->bytes_, record, h.offsetBytes, &area, &carrier, &ignored)) {
        // "ZX公网IPv6库 20210511版"
        const QString text = decoded(carrier);
        // The version is the part after the last space, with 版 removed.
        const qsizetype space = text.lastIndexOf(QLatin1Char(' '));
        if (text.contains(QStringLiteral("IPv6")) && space > 0)
            reader->version_ = text.mid(space + 1).remove(QStringLiteral("版"));
    }
    return reader;
}

// Entries are offsetBytes + addressBytes long and start at index_; each entry's start address is
// its first addressBytes bytes.
bool ZxIpv6Reader::entryStart(uint64_t entry, uint64_t* start) const {
    return readLittleEndian(*bytes_, index_ + entry * uint64_t(offsetBytes_ + addressBytes_),
                            addressBytes_, start);
}

LocationReader::Place ZxIpv6Reader::place(const IpAddress& address) const {
    Place place;
    // An IPv4 address gets the Place as default-constructed.
    if (!address.v6)
        return place;
    const int bits = addressBytes_ * 8;
    // Only the address's top addressBytes·8 bits are compared; with 8-byte addresses, that is the
    // top 64 of the 128.
    const uint64_t key = uint64_t(address.number >> (128 - bits));
    const auto damaged = [&place](const QString& why) {
        place.status = Status::Damaged;
        place.damage = why;
        return place;
    };
    uint64_t low = 0, high = entries_ - 1;
    uint64_t first = 0;
    if (!entryStart(0, &first))
        return damaged(QStringLiteral("索引超出文件末尾（文件可能已被截断）"));
    // Before the first range nothing covers the address, and the answer is given with prefix 128.
    if (key < first) {
        place.prefixLength = 128;
        return place;
    }
    // Rounding middle up lets low = middle always progress, ending at the last entry whose start
    // is at or below key; e.g. starts 0, 10, 20 and key 15: middle 1 (10 ≤ 15) sets low 1, middle
    // 2 (20 > 15) sets high 1, and the search stops at entry 1.
    while (low < high) {
        const uint64_t middle = low + (high - low + 1) / 2;
        uint64_t start = 0;
        if (!entryStart(middle, &start))
            return damaged(QStringLiteral("索引超出文件末尾（文件可能已被截断）"));
        if (start <= key)
            low = middle;
        else
            high = middle - 1;
    }
    uint64_t start = 0, next = 0;
    if (!entryStart(low, &start))
        return damaged(QStringLiteral("索引超出文件末尾（文件可能已被截断）"));
    // Shifting 1 by 64 is undefined, so 64-bit keys take all ones directly.
    const uint64_t top = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    uint64_t last = top;
    // The last entry runs to the top of the key space; any other entry ends one before its
    // successor's start, which must be higher.
    if (low + 1 < entries_) {
        if (!entryStart(low + 1, &next))
            return damaged(QStringLiteral("索引超出文件末尾（文件可能已被截断）"));
        if (next <= start)
            return damaged(QStringLiteral("索引的地址不是从小到大排列"));
        last = next - 1;
    }
    place.status = Status::Found;
    // recordId is the entry number, not the record offset, so columns reads the offset from the
    // index again.
    place.recordId = low;
    place.prefixLength = prefixInside(key, start, last, bits);
    return place;
}

bool ZxIpv6Reader::columns(const Place& place, AnswerColumns* out, QString* damage) const {
    uint64_t record = 0;
    const uint64_t entryBytes = uint64_t(offsetBytes_ + addressBytes_);
    // The record offset follows the start address within the entry.
    if (!readLittleEndian(*bytes_, index_ + place.recordId * entryBytes + addressBytes_,
                          offsetBytes_, &record)) {
        *damage = QStringLiteral("索引超出文件末尾（文件可能已被截断）");
        return false;
    }
    std::string area, carrier;
    if (!readCzLocation(*bytes_, record, offsetBytes_, &area, &carrier, damage))
        return false;
    *out = AnswerColumns();
    // The version entry answers found = false; its record is still read first, so damage there is
    // still reported.
    if (place.recordId == entries_ - 1 && !version_.isEmpty()) {
        out->found = false;
        return true;
    }
    const QString areaText = decoded(area);
    const QString carrierText = decoded(carrier);
    out->location = czLocation(areaText.toStdString(), carrierText.toStdString());
    // "中国	河南省	郑州市": country, province, city, district.
    const QStringList parts = areaText.split(QLatin1Char('\t'));
    // Tab-separated area text fills country, region, city and district in order, and any parts
    // past four are dropped; other text is divided by splitPlace.
    if (parts.size() > 1) {
        std::string* fields[] = {&out->country, &out->region, &out->city, &out->district};
        for (qsizetype i = 0; i < parts.size() && i < 4; ++i)
            *fields[i] = parts[i].toStdString();
        const QString isp = carrierText.trimmed();
        out->isp = isp.toStdString();
    } else {
        splitPlace(areaText, carrierText, out);
    }
    // Found only when czLocation produced some text.
    out->found = !out->location.empty();
    return true;
}

DatabaseInfo ZxIpv6Reader::info() const {
    DatabaseInfo info;
    info.format = QStringLiteral("ZX IPv6 ipv6wry.db");
    info.built = version_;
    // The version entry is not counted as a network.
    info.ipv6Networks = entries_ - (version_.isEmpty() ? 0 : 1);
    info.size = bytes_->size();
    return info;
}

bool ZxIpv6Reader::forEachNetwork(const NetworkVisit& visit, QString* damage) const {
    const int bits = addressBytes_ * 8;
    const uint64_t top = bits == 64 ? ~uint64_t(0) : (uint64_t(1) << bits) - 1;
    // The walk stops before the version entry when there is one.
    const uint64_t count = version_.isEmpty() ? entries_ : entries_ - 1;
    for (uint64_t entry = 0; entry < count; ++entry) {
        uint64_t start = 0, next = 0;
        if (!entryStart(entry, &start) || (entry + 1 < entries_ && !entryStart(entry + 1, &next))) {
            *damage = QStringLiteral("索引超出文件末尾（文件可能已被截断）");
            return false;
        }
        // The test is against entries_, not count, so the entry before the version entry still
        // ends one below the version entry's start.
        const uint64_t last = entry + 1 < entries_ ? next - 1 : top;
        // An entry not followed by a higher start yields no networks here.
        if (entry + 1 < entries_ && next <= start)
            continue;
        Place place;
        place.status = Status::Found;
        place.recordId = entry;
        // Each block handed back is shifted into the top of a 128-bit IPv6 address and passed to
        // visit with its prefix.
        const bool going = forEachBlock(start, last, bits, [&](IpNumber at, int prefix) {
            place.prefixLength = prefix;
            return visit(IpAddress{true, at << (128 - bits)}, prefix, place);
        });
        // When visit returns false the walk ends early, and this still counts as success.
        if (!going)
            return true;
    }
    return true;
}
