/*
 * Reads the qqwry.dat format: an index of 7-byte entries, each a 4-byte first address and a 3-byte
 * offset to a record. Each record holds the range's last address, then the area and carrier
 * strings. open checks the header against the file size; when the whole file is in memory it also
 * checks the index is ascending and caches each entry's bounds and record id, with a per-/16 table
 * of index positions that narrows each search. place searches those caches, or the index in the
 * file when they are absent or the entry is damaged, and columns decodes a record's two GBK
 * strings from its id.
 */
#include "ip_data/qqwry_reader.h"

#include "app/text.h"
#include "ip_data/cz_location.h"
#include "ip_data/place_columns.h"

#include <QStringDecoder>
#include <algorithm>

namespace {

// GBK text of the file. One decoder a thread (a static that must stay: opening the GBK
// converter costs more than decoding a place name, and every record has two).
QString gbkText(const std::string& bytes) {
    // Stateless means each call decodes its bytes alone, with nothing carried over from the
    // previous record. When the converter is unavailable, fromGbk decodes instead.
    thread_local QStringDecoder decoder("GBK", QStringDecoder::Flag::Stateless);
    if (!decoder.isValid())
        return fromGbk(QByteArray::fromStdString(bytes));
    return decoder(QByteArrayView(bytes));
}

constexpr uint32_t kEntryBytes = 7;
constexpr int kOffsetBytes = 3;

// Every number in the file is little-endian.
uint32_t little32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The two offsets of the header, when they agree with a file of this size.
bool header(const ByteSource& bytes, uint32_t* first, uint32_t* last) {
    unsigned char scratch[8];
    const unsigned char* p = bytes.bytes(0, 8, scratch);
    if (!p)
        return false;
    *first = little32(p);
    *last = little32(p + 4);
    // The last entry starts at last and takes seven bytes, so the file must end there. With first
    // 1000 and last 1063 there are 10 entries and the file is 1070 bytes.
    return *first >= 8 && *first <= *last && (*last - *first) % kEntryBytes == 0 &&
           uint64_t(*last) + kEntryBytes == bytes.size();
}

// A record's id is where its two strings lie, (area << 24 | carrier): the offsets of a
// qqwry.dat are three bytes, and its header is no string, so such an id is never below 2^24.
// A record whose strings cannot be found has its entry's number as id (below 2^24): its
// columns then say what is wrong with it.
constexpr int kOffsetBits = 24;
constexpr uint64_t kOffsetMask = (uint64_t(1) << kOffsetBits) - 1;

bool recordIdAt(const ByteSource& bytes, uint64_t record, uint64_t* id, QString* damage) {
    uint64_t areaAt = 0, carrierAt = 0;
    // The strings lie after the record's four-byte last address.
    if (!findCzStrings(bytes, record + 4, kOffsetBytes, &areaAt, &carrierAt, damage))
        return false;
    // An offset of zero, or one wider than 24 bits, cannot be packed into the id.
    if (areaAt == 0 || areaAt > kOffsetMask || carrierAt > kOffsetMask) {
        *damage = QStringLiteral("记录指向文件之外");
        return false;
    }
    *id = areaAt << kOffsetBits | carrierAt;
    return true;
}

} // namespace

bool QqwryReader::recognise(const ByteSource& bytes) {
    uint32_t first = 0, last = 0;
    return header(bytes, &first, &last);
}

std::unique_ptr<QqwryReader> QqwryReader::open(std::shared_ptr<const ByteSource> bytes,
                                               QString* damage) {
    uint32_t first = 0, last = 0;
    if (!bytes || !header(*bytes, &first, &last)) {
        *damage = QStringLiteral("不是 qqwry.dat：头部的索引位置与文件大小不符");
        return nullptr;
    }
    std::unique_ptr<QqwryReader> reader(new QqwryReader);
    reader->bytes_ = std::move(bytes);
    reader->firstIndex_ = first;
    reader->entries_ = (last - first) / kEntryBytes + 1;
    // data() is null when the file is not held whole in memory. Then no tables are built, and
    // every lookup reads the index from the file.
    if (const unsigned char* data = reader->bytes_->data()) {
        const auto startOf = [&](uint32_t entry) {
            return little32(data + first + uint64_t(entry) * kEntryBytes);
        };
        // The binary searches below need strictly ascending starts, so a file out of order is
        // refused.
        for (uint32_t entry = 1; entry < reader->entries_; ++entry)
            if (startOf(entry) <= startOf(entry - 1)) {
                *damage = QStringLiteral("索引的地址不是从小到大排列");
                return nullptr;
            }
        // starts_[p] is the last entry whose start is at or before p << 16, the entry holding the
        // first address of that /16. The extra last slot holds the final entry, so a search for an
        // address needs only the entries from starts_[ip >> 16] to starts_[(ip >> 16) + 1].
        reader->starts_.resize((size_t(1) << 16) + 1);
        uint32_t entry = 0;
        for (uint32_t prefix = 0; prefix < (1u << 16); ++prefix) {
            while (entry + 1 < reader->entries_ && startOf(entry + 1) <= prefix << 16)
                ++entry;
            reader->starts_[prefix] = entry;
        }
        reader->starts_.back() = reader->entries_ - 1;
        reader->firsts_.resize(reader->entries_);
        reader->lasts_.resize(reader->entries_);
        reader->recordIds_.resize(reader->entries_);
        for (uint32_t entry = 0; entry < reader->entries_; ++entry) {
            QString ignored;
            uint64_t record = 0;
            // An entry whose bounds cannot be read is marked kDamagedEntry, so place falls back to
            // the file and reports why. An entry whose strings cannot be found gets its entry
            // number as id.
            if (!reader->readBounds(entry, &reader->firsts_[entry], &reader->lasts_[entry], &record,
                                    &ignored))
                reader->recordIds_[entry] = kDamagedEntry;
            else if (!recordIdAt(*reader->bytes_, record, &reader->recordIds_[entry], &ignored))
                reader->recordIds_[entry] = entry;
        }
    }
    // The version: the last entry's record, "纯真网络" and "2024年01月17日IP数据".
    const uint64_t versionEntry = reader->entries_ - 1;
    QString ignored;
    std::string area, carrier;
    uint64_t record = 0;
    // The version record's id is kept even when its text turns out to hold no version, because
    // columns checks the text again.
    if (readLittleEndian(*reader->bytes_, first + versionEntry * kEntryBytes + 4, kOffsetBytes,
                         &record) &&
        recordIdAt(*reader->bytes_, record, &reader->versionRecord_, &ignored) &&
        readCzLocation(*reader->bytes_, record + 4, kOffsetBytes, &area, &carrier, &ignored)) {
        const QString text = fromGbk(QByteArray::fromStdString(carrier));
        const qsizetype end = text.indexOf(QStringLiteral("日"));
        // The version is cut at the first 日, keeping the date and dropping what follows.
        if (text.contains(QStringLiteral("IP数据")) && end > 0)
            reader->version_ = text.left(end + 1);
    }
    return reader;
}

bool QqwryReader::entryStart(uint32_t entry, uint32_t* start) const {
    unsigned char scratch[4];
    // bytes gives null when the four bytes lie past what the source holds, and that gives false
    // here.
    const unsigned char* p = bytes_->bytes(firstIndex_ + uint64_t(entry) * kEntryBytes, 4, scratch);
    if (!p)
        return false;
    *start = little32(p);
    return true;
}

bool QqwryReader::readBounds(uint32_t entry, uint32_t* first, uint32_t* last, uint64_t* record,
                             QString* damage) const {
    unsigned char scratch[4];
    if (!entryStart(entry, first) ||
        !readLittleEndian(*bytes_, firstIndex_ + uint64_t(entry) * kEntryBytes + 4, kOffsetBytes,
                          record)) {
        *damage = QStringLiteral("索引超出文件末尾（文件可能已被截断）");
        return false;
    }
    // The record's first four bytes are the range's last address.
    const unsigned char* end = bytes_->bytes(*record, 4, scratch);
    if (!end) {
        *damage = QStringLiteral("索引指向文件之外");
        return false;
    }
    *last = little32(end);
    return true;
}

LocationReader::Place QqwryReader::place(const IpAddress& address) const {
    if (address.v6)
        return {};
    const uint32_t ip = address.v4();
    if (recordIds_.empty())
        return placeInFile(ip);
    // The last entry whose first address is at or before ip: entry 0 starts at 0.0.0.0.
    const auto from = firsts_.begin() + starts_[ip >> 16];
    const auto to = firsts_.begin() + starts_[(ip >> 16) + 1] + 1;
    const auto after = std::upper_bound(from, to, ip);
    Place place;
    if (after == firsts_.begin()) {
        // Before the first range, in a file whose index does not start at 0.0.0.0.
        place.prefixLength = 32;
        return place;
    }
    const uint32_t entry = uint32_t(after - firsts_.begin()) - 1;
    // A damaged entry is looked up again in the file, which gives Damaged with the reason.
    if (recordIds_[entry] == kDamagedEntry)
        return placeInFile(ip);
    if (ip > lasts_[entry]) {
        place.prefixLength = 32; // a gap between two ranges: the address alone
        return place;
    }
    place.status = Status::Found;
    place.recordId = recordIds_[entry];
    place.prefixLength = prefixInside(ip, firsts_[entry], lasts_[entry], 32);
    return place;
}

LocationReader::Place QqwryReader::placeInFile(uint32_t ip) const {
    Place place;
    // Without tables the whole index is searched. With them, which happens for a damaged entry,
    // only the slice for that address's /16 is searched.
    uint32_t low = 0, high = entries_ - 1;
    if (!starts_.empty()) {
        low = starts_[ip >> 16];
        high = starts_[(ip >> 16) + 1];
    }
    const auto damaged = [&place](const QString& why) {
        place.status = Status::Damaged;
        place.damage = why;
        return place;
    };
    while (low < high) {
        // Rounding middle up keeps the loop moving when low and high are adjacent. With low 4 and
        // high 5, middle is 5, so low = middle still shrinks the range.
        const uint32_t middle = low + (high - low + 1) / 2;
        uint32_t start = 0;
        if (!entryStart(middle, &start))
            return damaged(QStringLiteral("索引超出文件末尾（文件可能已被截断）"));
        if (start <= ip)
            low = middle;
        else
            high = middle - 1;
    }
    uint32_t first = 0, last = 0;
    uint64_t record = 0, recordId = 0;
    QString why;
    if (!readBounds(low, &first, &last, &record, &why))
        return damaged(why);
    // An address below every start in the range ends with low's start above it, and is answered as
    // a gap too.
    if (ip < first || ip > last) {
        place.prefixLength = 32; // a gap between two ranges: the address alone
        return place;
    }
    if (!recordIdAt(*bytes_, record, &recordId, &why))
        recordId = low;
    place.status = Status::Found;
    place.recordId = recordId;
    place.prefixLength = prefixInside(ip, first, last, 32);
    return place;
}

bool QqwryReader::columns(const Place& place, AnswerColumns* out, QString* damage) const {
    // Ids below 2^24 are entry numbers whose strings could not be found. When the entry's bounds
    // read and the strings still cannot be found, that search's reason is kept; otherwise the
    // general reason is given.
    if (place.recordId >> kOffsetBits == 0) {
        uint32_t first = 0, last = 0;
        uint64_t record = 0, ignored = 0;
        if (readBounds(uint32_t(place.recordId), &first, &last, &record, damage) &&
            !recordIdAt(*bytes_, record, &ignored, damage))
            return false;
        *damage = QStringLiteral("记录无法读取");
        return false;
    }
    std::string area, carrier;
    // The id splits back into the area's offset and the carrier's offset.
    if (!readCzStrings(*bytes_, place.recordId >> kOffsetBits, place.recordId & kOffsetMask, &area,
                       &carrier, damage))
        return false;
    *out = AnswerColumns();
    const QString areaText = gbkText(area);
    const QString carrierText = gbkText(carrier);
    // The record that holds the version is no place.
    if (place.recordId == versionRecord_ && carrierText.contains(QStringLiteral("IP数据"))) {
        out->found = false;
        return true;
    }
    // location keeps both strings as the file has them, while splitPlace fills the other columns.
    // found depends on location alone.
    out->location = czLocation(areaText.toStdString(), carrierText.toStdString());
    splitPlace(areaText, carrierText, out);
    out->found = !out->location.empty();
    return true;
}

DatabaseInfo QqwryReader::info() const {
    DatabaseInfo info;
    info.format = QStringLiteral("纯真 qqwry.dat");
    info.built = version_;
    // The version entry is no network, so it is left out of the count when a version was read.
    info.ipv4Networks = entries_ - (version_.isEmpty() ? 0 : 1);
    info.size = bytes_->size();
    return info;
}

bool QqwryReader::forEachNetwork(const NetworkVisit& visit, QString* damage) const {
    // The last entry holds the version, no network.
    const uint32_t count = version_.isEmpty() ? entries_ : entries_ - 1;
    for (uint32_t entry = 0; entry < count; ++entry) {
        uint32_t first = 0, last = 0;
        uint64_t record = 0;
        Place place;
        place.status = Status::Found;
        // Cached bounds are used when present. Otherwise the entry is read from the file, and an
        // entry that cannot be read ends the walk with damage.
        if (!recordIds_.empty() && recordIds_[entry] != kDamagedEntry) {
            first = firsts_[entry];
            last = lasts_[entry];
            place.recordId = recordIds_[entry];
        } else {
            if (!readBounds(entry, &first, &last, &record, damage))
                return false;
            QString ignored;
            if (!recordIdAt(*bytes_, record, &place.recordId, &ignored))
                place.recordId = entry;
        }
        // An entry whose last address is below its first covers nothing and is passed over.
        if (last < first)
            continue;
        const bool going = forEachBlock(first, last, 32, [&](IpNumber start, int prefix) {
            place.prefixLength = prefix;
            return visit(IpAddress::fromV4(uint32_t(start)), prefix, place);
        });
        // visit asked to stop, which is no damage, so the result is true.
        if (!going)
            return true;
    }
    return true;
}
