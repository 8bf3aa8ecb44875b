/*
 * Reads IPDB files: a 4-byte big-endian header length, a JSON header, then a body of 8-byte nodes
 * (two big-endian child pointers), followed by records that each start with a 2-byte length. open
 * checks the header and that the node table fits, then either points into a whole copy or fetches
 * pieces through the ByteSource on demand. findV4Root finds the IPv4 subtree. Over a whole copy, a
 * table built at the first IPv4 lookup lets placeV4 skip the top 16 or 20 levels. placeV4 and
 * placeV6 walk to a pointer, finish sorts it, and lookup and record split the record into the
 * chosen language's fields.
 */
#include "ip_data/ipdb_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A real header is a few hundred bytes; anything near this is not one.
constexpr uint64_t kMaxHeaderBytes = 64 * 1024;
// Bit flags of the header's ip_version; 1 is IPv4 only and 3 is both.
constexpr int kIpv4 = 0x01;
constexpr int kIpv6 = 0x02;

uint32_t bigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

// A JSON number that is a whole number in [low, high].
bool wholeNumber(const QJsonValue& value, double low, double high, int64_t* out) {
    if (!value.isDouble())
        return false;
    const double d = value.toDouble();
    // The negated range test also refuses NaN, since every comparison with NaN is false.
    if (!(d >= low && d <= high) || std::floor(d) != d)
        return false;
    *out = int64_t(d);
    return true;
}

// The reason is written only when a slot was given, and the result is always no reader.
std::optional<IpdbReader> fail(QString* damage, const QString& why) {
    if (damage)
        *damage = why;
    return std::nullopt;
}

} // namespace

std::optional<IpdbReader> IpdbReader::open(const unsigned char* data, uint64_t size,
                                           QString* damage) {
    if (!data || size < 4)
        return fail(damage, QStringLiteral("文件不完整，没有头部"));
    const uint64_t headerSize = bigEndian32(data);
    // size is at least 4 here, so size - 4 cannot wrap. The cap keeps a bad length from starting a
    // huge JSON parse.
    if (headerSize > size - 4 || headerSize > kMaxHeaderBytes)
        return fail(damage, QStringLiteral("文件不完整，头部被截断"));

    std::optional<IpdbReader> reader = openHeader(data, headerSize, size, damage);
    if (!reader)
        return reader;
    // body_ points into the caller's data just past the header, so that data must outlive the
    // reader.
    reader->body_ = data + 4 + headerSize;
    reader->findV4Root(true);
    return reader;
}

std::optional<IpdbReader> IpdbReader::openHeader(const unsigned char* data, uint64_t headerSize,
                                                 uint64_t size, QString* damage) {
    QJsonParseError parseError;
    // fromRawData wraps the header without copying, and the parse ends before this function
    // returns.
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 4), qsizetype(headerSize)),
        &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(damage, QStringLiteral("头部不是有效的 JSON"));
    const QJsonObject header = document.object();

    IpdbReader reader;
    int64_t nodeCount = 0;
    // The node count must be 1 to UINT32_MAX - 1.
    if (!wholeNumber(header.value(QLatin1String("node_count")), 1,
                     std::numeric_limits<uint32_t>::max() - 1, &nodeCount))
        return fail(damage, QStringLiteral("头部缺少节点数"));
    reader.nodeCount_ = uint32_t(nodeCount);

    const QJsonValue fields = header.value(QLatin1String("fields"));
    if (!fields.isArray() || fields.toArray().isEmpty())
        return fail(damage, QStringLiteral("头部缺少字段表"));
    for (const QJsonValue& field : fields.toArray()) {
        if (!field.isString())
            return fail(damage, QStringLiteral("头部的字段表有误"));
        reader.fields_.append(field.toString());
    }

    const QJsonValue languages = header.value(QLatin1String("languages"));
    if (!languages.isObject() || languages.toObject().isEmpty())
        return fail(damage, QStringLiteral("头部缺少语言表"));
    int64_t offset = -1;
    const QJsonObject languageTable = languages.toObject();
    // The CN offset wins when present. Otherwise the smallest offset of any language is used, so
    // {"EN":6,"DE":12} gives 6.
    if (languageTable.contains(QLatin1String("CN"))) {
        if (!wholeNumber(languageTable.value(QLatin1String("CN")), 0, 65535, &offset))
            return fail(damage, QStringLiteral("头部的语言表有误"));
    } else {
        for (const QJsonValue& value : languageTable) {
            int64_t candidate = 0;
            if (!wholeNumber(value, 0, 65535, &candidate))
                return fail(damage, QStringLiteral("头部的语言表有误"));
            if (offset < 0 || candidate < offset)
                offset = candidate;
        }
    }
    reader.languageOffset_ = int(offset);

    int64_t ipVersion = 0;
    if (!wholeNumber(header.value(QLatin1String("ip_version")), 0, 255, &ipVersion) ||
        !(ipVersion & (kIpv4 | kIpv6)))
        return fail(damage, QStringLiteral("头部缺少地址类型"));
    const QJsonValue build = header.value(QLatin1String("build"));
    // build is optional, but when present it must be whole seconds within the given bounds.
    if (!build.isUndefined() && !wholeNumber(build, 0, 253402300799.0, &reader.buildTime_))
        return fail(damage, QStringLiteral("头部的生成时间有误"));

    reader.bodySize_ = size - 4 - headerSize;
    // Each node takes 8 bytes, counted in 64 bits: 1000 nodes need a body of at least 8000 bytes.
    // Records are checked only when read.
    if (uint64_t(reader.nodeCount_) * 8 > reader.bodySize_)
        return fail(damage, QStringLiteral("文件不完整，节点树被截断"));
    reader.ipVersion_ = int(ipVersion);
    return reader;
}

void IpdbReader::findV4Root(bool makeStarts) {
    // In a tree of IPv6 addresses, the IPv4 ones sit under ::ffff:0:0/96.
    uint32_t node = 0;
    int depth = 0;
    if (ipVersion_ & kIpv6) {
        hasIpv6_ = true;
        // The walk takes child 0 for the first 80 bits and child 1 for the next 16, stopping early
        // if it leaves the tree. A tree without IPv6 starts IPv4 at node 0, depth 0.
        for (; depth < 96 && node < nodeCount_; ++depth)
            node = child(node, depth < 80 ? 0 : 1);
    }
    v4Root_ = node;
    v4Depth_ = depth;
    // Made at the first IPv4 lookup: a walk over every record (a search) never needs it.
    if (makeStarts && node < nodeCount_)
        v4Starts_ = std::make_shared<LazyStarts>();
}

const IpdbReader::Starts& IpdbReader::starts() const {
    LazyStarts& lazy = *v4Starts_;
    std::call_once(lazy.once, [&] {
        // Filled from one walk over the top of the tree: each node there is read once, and a
        // record above the table's depth fills its whole share of the table.
        Starts& starts = lazy.starts;
        // The table has 16 bits (65,536 entries) for trees of up to 2^16 nodes, and 20 bits for
        // bigger ones.
        starts.bits = nodeCount_ > (1u << 16) ? 20 : 16;
        const size_t size = size_t(1) << starts.bits;
        starts.entries.resize(size);
        struct Open {
            uint32_t node;
            int depth;
            uint32_t prefix;
        };
        std::vector<Open> open{{v4Root_, 0, 0}};
        while (!open.empty()) {
            const Open at = open.back();
            open.pop_back();
            // A node at the table's depth, or a pointer that left the tree earlier, fills 2^(bits
            // - depth) entries from prefix << rest. With 16 bits, a pointer at depth 8 under
            // prefix 0x0A fills entries 0x0A00 to 0x0AFF.
            if (at.depth == starts.bits || at.node >= nodeCount_) {
                const int rest = starts.bits - at.depth;
                const size_t first = size_t(at.prefix) << rest;
                const uint32_t entry =
                    at.node >> kNodeBits ? kWalkAll : uint32_t(at.depth) << kNodeBits | at.node;
                std::fill_n(starts.entries.begin() + ptrdiff_t(first), size_t(1) << rest, entry);
                continue;
            }
            // Child 1 is pushed first, so child 0 pops first; the filled ranges never overlap, so
            // the order does not change the table.
            open.push_back({child(at.node, 1), at.depth + 1, at.prefix << 1 | 1});
            open.push_back({child(at.node, 0), at.depth + 1, at.prefix << 1});
        }
    });
    return lazy.starts;
}

std::optional<IpdbReader> IpdbReader::open(std::shared_ptr<const ByteSource> bytes,
                                           QString* damage) {
    if (!bytes)
        return fail(damage, QStringLiteral("文件不完整，没有头部"));
    // With a whole copy, the plain open reads everything in place. Otherwise only the header is
    // read now, and nodes and records are fetched piece by piece later.
    if (bytes->data()) {
        auto reader = open(bytes->data(), bytes->size(), damage);
        if (reader)
            reader->bytes_ = std::move(bytes);
        return reader;
    }
    // The header alone, read and checked as the whole file's would be, over a body left out.
    unsigned char lengthBytes[4];
    const unsigned char* length = bytes->bytes(0, 4, lengthBytes);
    if (!length)
        return fail(damage, QStringLiteral("文件不完整，没有头部"));
    const uint64_t headerSize = bigEndian32(length);
    if (headerSize > bytes->size() - 4 || headerSize > kMaxHeaderBytes)
        return fail(damage, QStringLiteral("文件不完整，头部被截断"));
    // The 4 length bytes are read again with the header, so openHeader sees the same layout as in
    // the whole-file case.
    std::string head(size_t(4 + headerSize), '\0');
    const unsigned char* header =
        bytes->bytes(0, head.size(), reinterpret_cast<unsigned char*>(head.data()));
    if (!header)
        return fail(damage, QStringLiteral("文件不完整，头部被截断"));
    // Checked on the header and an empty body; the body's size is the file's.
    std::optional<IpdbReader> reader = openHeader(header, headerSize, bytes->size(), damage);
    if (!reader)
        return reader;
    reader->bytes_ = std::move(bytes);
    reader->bodyOffset_ = 4 + headerSize;
    // There is no start table in pieces mode, so placeV4 walks from the root and reads only the
    // nodes it passes.
    reader->findV4Root(false);
    return reader;
}

uint32_t IpdbReader::pieceChild(uint32_t node, int bit) const {
    unsigned char scratch[4];
    const unsigned char* p =
        bytes_->bytes(bodyOffset_ + uint64_t(node) * 8 + uint64_t(bit) * 4, 4, scratch);
    // An unreadable piece yields kUnreadable as the child; lookup then reports a found place with
    // that id as a read failure.
    if (!p)
        return kUnreadable;
    return bigEndian32(p);
}

IpdbReader::Lookup IpdbReader::lookupV4(uint32_t address) const {
    return lookup(placeV4(address));
}

IpdbReader::Lookup IpdbReader::lookupV6(const Ipv6& address) const {
    return lookup(placeV6(address));
}

IpdbReader::Place IpdbReader::placeV4(uint32_t address) const {
    if (v4Root_ >= nodeCount_) {
        // The walk to ::ffff:0:0/96 already left the tree: one answer for all of IPv4.
        Place place = finish(v4Root_, 0);
        place.prefixLength = 0;
        return place;
    }
    if (!v4Starts_) {
        // Read in pieces: the whole walk from the IPv4 root.
        uint32_t node = v4Root_;
        int bit = 31;
        for (; bit >= 0 && node < nodeCount_; --bit)
            node = child(node, int((address >> bit) & 1));
        return finish(node, 31 - bit);
    }
    const Starts& starts = this->starts();
    const uint32_t entry = starts.entries[address >> (32 - starts.bits)];
    uint32_t node = entry & ((1u << kNodeBits) - 1);
    const int depth = int(entry >> kNodeBits);
    // An entry above full depth already holds the final pointer. At full depth, the walk resumes
    // below the table's bits, and kWalkAll restarts from the IPv4 root at bit 31.
    if (entry == kWalkAll)
        node = v4Root_;
    else if (depth < starts.bits)
        return finish(node, depth);
    int bit = entry == kWalkAll ? 31 : 31 - starts.bits;
    for (; bit >= 0 && node < nodeCount_; --bit)
        node = child(node, int((address >> bit) & 1));
    // 31 - bit counts the IPv4 bits used, without the 96 above the IPv4 root: stopping after bit 8
    // leaves bit at 7, for a prefix of 24.
    return finish(node, 31 - bit);
}

IpdbReader::Place IpdbReader::placeV6(const Ipv6& address) const {
    // A tree without IPv6 gives a default Place for every IPv6 address.
    if (!hasIpv6_)
        return {};
    uint32_t node = 0;
    int depth = 0;
    for (; depth < 128 && node < nodeCount_; ++depth)
        node = child(node, (address[size_t(depth / 8)] >> (7 - depth % 8)) & 1);
    return finish(node, depth);
}

IpdbReader::Place IpdbReader::finish(uint32_t node, int depth) const {
    // Every bit used and still inside the tree: a node that points back up, or a tree too
    // deep.
    if (node < nodeCount_)
        return {Status::Damaged, depth, 0};
    // A pointer equal to nodeCount_ is the empty leaf; anything above it is kept as the record id.
    return {node == nodeCount_ ? Status::NotFound : Status::Found, depth, node};
}

IpdbReader::Lookup IpdbReader::lookup(const Place& place) const {
    Lookup answer;
    switch (place.status) {
    case Status::Damaged:
        answer.status = Status::Damaged;
        answer.damage = QStringLiteral("节点树有环或过深");
        break;
    case Status::NotFound:
        break;
    case Status::Found:
        // Only a walk in pieces mode can end in kUnreadable, so the check applies only without a
        // body.
        if (!body_ && place.recordId == kUnreadable) {
            answer.status = Status::Damaged;
            answer.damage = QStringLiteral("文件在读取时不完整（可能已被截断或改写）");
            break;
        }
        answer = record(place.recordId);
        break;
    }
    // The prefix and id are set after record() may have replaced answer, so every outcome carries
    // them.
    answer.prefixLength = place.prefixLength;
    answer.recordId = place.recordId;
    return answer;
}

IpdbReader::Lookup IpdbReader::record(uint32_t pointer) const {
    Lookup result;
    // Record pointers count from nodeCount_: with 1000 nodes, pointer 1016 is at offset 8000 + 16
    // = 8016 of the body.
    const uint64_t offset = uint64_t(nodeCount_) * 8 + (pointer - nodeCount_);
    if (offset + 2 > bodySize_) {
        result.status = Status::Damaged;
        result.damage = QStringLiteral("节点指向文件之外");
        return result;
    }
    unsigned char lengthBytes[2];
    // In pieces mode only the 2 length bytes are fetched here; the text is fetched once its length
    // has been checked against the body.
    const unsigned char* at =
        body_ ? body_ + offset : bytes_->bytes(bodyOffset_ + offset, 2, lengthBytes);
    if (!at) {
        result.status = Status::Damaged;
        result.damage = QStringLiteral("文件在读取时不完整（可能已被截断或改写）");
        return result;
    }
    const uint64_t length = uint64_t(at[0]) << 8 | at[1];
    if (offset + 2 + length > bodySize_) {
        result.status = Status::Damaged;
        result.damage = QStringLiteral("记录超出文件末尾");
        return result;
    }
    std::string_view text;
    if (body_) {
        text = std::string_view(reinterpret_cast<const char*>(body_ + offset + 2), length);
    } else {
        // The record is copied into shared storage that the Lookup keeps, so the returned views
        // stay valid as long as the Lookup does.
        auto storage = std::make_shared<std::string>(size_t(length), '\0');
        if (!bytes_->bytes(bodyOffset_ + offset + 2, size_t(length),
                           reinterpret_cast<unsigned char*>(storage->data()))) {
            result.status = Status::Damaged;
            result.damage = QStringLiteral("文件在读取时不完整（可能已被截断或改写）");
            return result;
        }
        text = *storage;
        result.storage = std::move(storage);
    }

    const size_t first = size_t(languageOffset_);
    const size_t count = size_t(fields_.size());
    size_t index = 0;
    size_t from = 0;
    result.values.reserve(count);
    // Records hold every language's columns side by side, and only the count starting at
    // languageOffset_ are kept. With 3 fields and offset 3, columns 3 to 5 are kept (counted from
    // 0), and reading stops after column 5.
    for (;;) {
        const size_t tab = text.find('\t', from);
        if (index >= first && index < first + count)
            result.values.push_back(text.substr(
                from, tab == std::string_view::npos ? std::string_view::npos : tab - from));
        ++index;
        if (tab == std::string_view::npos || index >= first + count)
            break;
        from = tab + 1;
    }
    // Too few columns for the chosen language is damage; extra columns after them are ignored.
    if (result.values.size() != count) {
        result.status = Status::Damaged;
        result.damage = QStringLiteral("记录的字段不全");
        result.values.clear();
        return result;
    }
    result.status = Status::Found;
    return result;
}

bool IpdbReader::recordBytes(uint32_t recordId, std::string_view* out) const {
    // This works only over a whole body. An id equal to nodeCount_ is the empty leaf, and a
    // smaller one is a node, so both give false.
    if (!body_ || recordId <= nodeCount_)
        return false;
    const uint64_t offset = uint64_t(nodeCount_) * 8 + (recordId - nodeCount_);
    if (offset + 2 > bodySize_)
        return false;
    const uint64_t length = uint64_t(body_[offset]) << 8 | body_[offset + 1];
    if (offset + 2 + length > bodySize_)
        return false;
    *out = std::string_view(reinterpret_cast<const char*>(body_ + offset + 2), size_t(length));
    return true;
}

void IpdbReader::countNetworks(uint64_t* ipv4, uint64_t* ipv6) const {
    // Each node once: a damaged tree may point back up or share nodes.
    std::vector<bool> seen(nodeCount_);
    const auto count = [&](uint32_t root, uint32_t skip) {
        uint64_t networks = 0;
        std::vector<uint32_t> open{root};
        while (!open.empty()) {
            const uint32_t node = open.back();
            open.pop_back();
            if (seen[node])
                continue;
            seen[node] = true;
            for (int bit = 0; bit < 2; ++bit) {
                const uint32_t next = child(node, bit);
                // A child above nodeCount_ is a record, counted as one network. A child equal to
                // it counts nothing, and one below it is a node to visit unless it is skip.
                if (next > nodeCount_)
                    ++networks;
                else if (next < nodeCount_ && next != skip)
                    open.push_back(next);
            }
        }
        return networks;
    };
    *ipv4 = v4Root_ < nodeCount_ ? count(v4Root_, kWalkAll) : uint64_t(v4Root_ > nodeCount_);
    *ipv6 = hasIpv6_ ? count(0, v4Root_) : 0;
}

// The indexes count among the chosen language's columns, as record() returns them; -1 for a name
// the header lacks.
IpdbReader::PlaceFields IpdbReader::placeFields() const {
    return {int(fields_.indexOf(QLatin1String("country_name"))),
            int(fields_.indexOf(QLatin1String("region_name"))),
            int(fields_.indexOf(QLatin1String("city_name"))),
            int(fields_.indexOf(QLatin1String("district_name"))),
            int(fields_.indexOf(QLatin1String("isp_domain"))),
            int(fields_.indexOf(QLatin1String("owner_domain")))};
}
