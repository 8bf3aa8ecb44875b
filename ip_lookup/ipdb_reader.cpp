/*
 * Reads a file image laid out as a 4-byte big-endian header length, a JSON header, and then a
 * body. The body holds nodeCount_ nodes of 8 bytes each (two 4-byte children), followed by the
 * records. A lookup walks the address bits from the top until a child value reaches nodeCount_ or
 * more. A value equal to nodeCount_ means no record; a larger one points at a length-prefixed,
 * tab-separated record. open checks the header once and builds a table of IPv4 walk states for the
 * first 16 bits, which every later lookupV4 starts from.
 */
#include "ip_lookup/ipdb_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <limits>

namespace {

// A real header is a few hundred bytes; anything near this is not one.
constexpr uint64_t kMaxHeaderBytes = 64 * 1024;
// These are bits of ip_version, and open requires at least one of them to be set.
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
    // The negated range test also fails NaN, and the floor test rejects fractions such as 2.5.
    if (!(d >= low && d <= high) || std::floor(d) != d)
        return false;
    *out = int64_t(d);
    return true;
}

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
    // size is at least 4 here, so size - 4 cannot wrap; with size 10, a header of 7 fails because
    // 7 > 6.
    if (headerSize > size - 4 || headerSize > kMaxHeaderBytes)
        return fail(damage, QStringLiteral("文件不完整，头部被截断"));

    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(reinterpret_cast<const char*>(data + 4), qsizetype(headerSize)),
        &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(damage, QStringLiteral("头部不是有效的 JSON"));
    const QJsonObject header = document.object();

    IpdbReader reader;
    int64_t nodeCount = 0;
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
    // CN is preferred; otherwise the smallest offset is taken, so {"EN":3,"FR":0} gives 0.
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
    if (!build.isUndefined() && !wholeNumber(build, 0, 253402300799.0, &reader.buildTime_))
        return fail(damage, QStringLiteral("头部的生成时间有误"));

    reader.body_ = data + 4 + headerSize;
    reader.bodySize_ = size - 4 - headerSize;
    // 1000 nodes need 8000 body bytes; this check is what keeps child() inside the body for every
    // node below nodeCount_.
    if (uint64_t(reader.nodeCount_) * 8 > reader.bodySize_)
        return fail(damage, QStringLiteral("文件不完整，节点树被截断"));

    // In a tree of IPv6 addresses, the IPv4 ones sit under ::ffff:0:0/96.
    uint32_t node = 0;
    int depth = 0;
    // The walk follows 80 zero bits and then 16 one bits; leaving the tree early leaves node at
    // nodeCount_ or more with depth below 96.
    if (ipVersion & kIpv6) {
        reader.hasIpv6_ = true;
        for (; depth < 96 && node < reader.nodeCount_; ++depth)
            node = reader.child(node, depth < 80 ? 0 : 1);
    }
    reader.v4Root_ = node;
    reader.v4Depth_ = depth;
    if (node < reader.nodeCount_) {
        // The entry for each top 16 bits holds the node reached and the steps taken; fewer than 16
        // steps means the walk already left the tree.
        auto starts = std::make_shared<std::vector<Start>>(size_t(1) << 16);
        for (uint32_t high = 0; high < (1u << 16); ++high) {
            uint32_t at = node;
            int steps = 0;
            for (; steps < 16 && at < reader.nodeCount_; ++steps)
                at = reader.child(at, int((high >> (15 - steps)) & 1));
            (*starts)[high] = {at, steps};
        }
        reader.v4Starts_ = std::move(starts);
    }
    return reader;
}

uint32_t IpdbReader::child(uint32_t node, int bit) const {
    // node < nodeCount_, and the whole tree was checked to lie inside the body.
    return bigEndian32(body_ + uint64_t(node) * 8 + uint64_t(bit) * 4);
}

IpdbReader::Lookup IpdbReader::lookupV4(uint32_t address) const {
    uint32_t node = v4Root_;
    int bit = 31;
    if (v4Root_ >= nodeCount_) {
        // The walk to ::ffff:0:0/96 already left the tree: one answer for all of IPv4.
        Lookup answer = finish(node, 0);
        answer.prefixLength = 0;
        return answer;
    }
    const Start start = (*v4Starts_)[address >> 16];
    node = start.node;
    // The walk left the tree inside the first 16 bits, so start.depth is the prefix length.
    if (start.depth < 16)
        return finish(node, start.depth);
    bit = 15;
    for (; bit >= 0 && node < nodeCount_; --bit)
        node = child(node, int((address >> bit) & 1));
    // bit ends one below the last bit used: a walk that leaves after bit 8 stops at bit 7 and
    // gives prefix 24, and a full walk gives 32.
    return finish(node, 31 - bit);
}

IpdbReader::Lookup IpdbReader::lookupV6(const Ipv6& address) const {
    if (!hasIpv6_)
        return {};
    uint32_t node = 0;
    int depth = 0;
    for (; depth < 128 && node < nodeCount_; ++depth)
        node = child(node, (address[size_t(depth / 8)] >> (7 - depth % 8)) & 1);
    return finish(node, depth);
}

IpdbReader::Lookup IpdbReader::finish(uint32_t node, int depth) const {
    // A node still inside the tree after every bit is treated as damage, not as an empty answer.
    if (node < nodeCount_) {
        // Every bit used and still inside the tree: a node that points back up, or a tree
        // too deep.
        Lookup damaged{Status::Damaged, {}, QStringLiteral("节点树有环或过深")};
        return damaged;
    }
    // A node equal to nodeCount_ gives a default Lookup with no values.
    Lookup answer = node == nodeCount_ ? Lookup{} : record(node);
    answer.prefixLength = depth;
    answer.recordId = node;
    return answer;
}

IpdbReader::Lookup IpdbReader::record(uint32_t pointer) const {
    Lookup result;
    // Records start after the nodes: with nodeCount_ 100, pointer 116 lands at offset 816.
    const uint64_t offset = uint64_t(nodeCount_) * 8 + (pointer - nodeCount_);
    if (offset + 2 > bodySize_) {
        result.status = Status::Damaged;
        result.damage = QStringLiteral("节点指向文件之外");
        return result;
    }
    const uint64_t length = uint64_t(body_[offset]) << 8 | body_[offset + 1];
    if (offset + 2 + length > bodySize_) {
        result.status = Status::Damaged;
        result.damage = QStringLiteral("记录超出文件末尾");
        return result;
    }
    const std::string_view text(reinterpret_cast<const char*>(body_ + offset + 2), length);

    const size_t first = size_t(languageOffset_);
    const size_t count = size_t(fields_.size());
    size_t index = 0;
    size_t from = 0;
    result.values.reserve(count);
    // Only the fields from languageOffset_ onward are kept, up to the header's field count: with
    // offset 3 and two fields, "a\tb\tc\td\te" gives d and e, and the loop stops without reading
    // further.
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
    // A record with fewer fields than the header lists counts as damaged, and its partial values
    // are cleared.
    if (result.values.size() != count) {
        result.status = Status::Damaged;
        result.damage = QStringLiteral("记录的字段不全");
        result.values.clear();
        return result;
    }
    result.status = Status::Found;
    return result;
}
