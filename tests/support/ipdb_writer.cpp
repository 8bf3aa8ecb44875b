#include "ipdb_writer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <array>
#include <stdexcept>

namespace {

void putBigEndian32(QByteArray& bytes, qsizetype at, uint32_t value) {
    bytes[at] = char(value >> 24);
    bytes[at + 1] = char(value >> 16);
    bytes[at + 2] = char(value >> 8);
    bytes[at + 3] = char(value);
}

// A tree under construction: a child is a node index (>= 0), a record (-2 - record index)
// or nothing (-1).
struct Tree {
    std::vector<std::array<int64_t, 2>> nodes{{-1, -1}};

    int64_t newNode() {
        nodes.push_back({-1, -1});
        return int64_t(nodes.size()) - 1;
    }
    // Follows (making nodes) the given bits from node and puts leaf at the end; no bits at all
    // is not possible here, the caller handles a leaf at a root.
    void put(int64_t node, const std::vector<int>& bits, int64_t leaf) {
        for (size_t i = 0; i + 1 < bits.size(); ++i) {
            const int64_t next = nodes[size_t(node)][size_t(bits[i])];
            if (next < -1)
                throw std::logic_error("IpdbWriter: networks overlap");
            if (next == -1) {
                // Not through a reference: a new node may move the others.
                const int64_t made = newNode();
                nodes[size_t(node)][size_t(bits[i])] = made;
                node = made;
            } else {
                node = next;
            }
        }
        int64_t& last = nodes[size_t(node)][size_t(bits.back())];
        if (last != -1)
            throw std::logic_error("IpdbWriter: networks overlap");
        last = leaf;
    }
};

} // namespace

const QStringList& IpdbWriter::standardFields() {
    static const QStringList fields{
        QStringLiteral("country_name"), QStringLiteral("region_name"),
        QStringLiteral("city_name"),    QStringLiteral("district_name"),
        QStringLiteral("owner_domain"), QStringLiteral("isp_domain"),
        QStringLiteral("country_code"), QStringLiteral("continent_code")};
    return fields;
}

IpdbWriter::IpdbWriter(QStringList fields) : fields_(std::move(fields)) {}

void IpdbWriter::add(uint32_t network, int prefixLength, const QStringList& values) {
    entries_.push_back({network, prefixLength, values});
}

IpdbWriter::Image IpdbWriter::build(bool ipv6Tree, int64_t buildTime) const {
    Tree tree;
    std::vector<int> prefix;
    if (ipv6Tree)
        for (int i = 0; i < 96; ++i)
            prefix.push_back(i < 80 ? 0 : 1);

    QByteArray data(8, '\0'); // the place of "no record", as real files have it
    std::vector<uint32_t> recordOffsets;
    for (const Entry& entry : entries_) {
        QStringList values = entry.values;
        while (values.size() < fields_.size())
            values.append(QString());
        const QByteArray text = values.join(QLatin1Char('\t')).toUtf8();
        recordOffsets.push_back(uint32_t(data.size()));
        data.append(char(text.size() >> 8)).append(char(text.size())).append(text);

        std::vector<int> bits = prefix;
        for (int i = 0; i < entry.prefixLength; ++i)
            bits.push_back(int((entry.network >> (31 - i)) & 1));
        if (bits.empty())
            throw std::logic_error("IpdbWriter: a /0 network needs the IPv6 tree");
        tree.put(0, bits, -2 - int64_t(recordOffsets.size() - 1));
    }

    Image image;
    image.nodeCount = uint32_t(tree.nodes.size());
    const uint32_t n = image.nodeCount;
    auto encode = [&](int64_t child) -> uint32_t {
        if (child >= 0)
            return uint32_t(child);
        if (child == -1)
            return n;
        return n + recordOffsets[size_t(-2 - child)];
    };
    // The empty place's own children, like a node that leads nowhere.
    putBigEndian32(data, 0, n);
    putBigEndian32(data, 4, n);

    QByteArray body(qsizetype(n) * 8, '\0');
    for (uint32_t i = 0; i < n; ++i)
        for (int bit = 0; bit < 2; ++bit)
            putBigEndian32(body, qsizetype(i) * 8 + bit * 4, encode(tree.nodes[i][size_t(bit)]));
    body += data;

    QJsonObject languages{{QStringLiteral("CN"), 0}};
    image.header = QJsonObject{{QStringLiteral("build"), double(buildTime)},
                               {QStringLiteral("ip_version"), ipv6Tree ? 3 : 1},
                               {QStringLiteral("languages"), languages},
                               {QStringLiteral("fields"), QJsonArray::fromStringList(fields_)},
                               {QStringLiteral("node_count"), double(n)},
                               {QStringLiteral("total_size"), double(body.size())}};
    const QByteArray json = QJsonDocument(image.header).toJson(QJsonDocument::Compact);
    image.bytes = QByteArray(4, '\0') + json + body;
    putBigEndian32(image.bytes, 0, uint32_t(json.size()));
    image.bodyOffset = 4 + json.size();

    // The IPv4 root: the end of the prefix walk.
    uint32_t node = 0;
    for (int bit : prefix) {
        const int64_t next = tree.nodes[node][size_t(bit)];
        if (next < 0) {
            node = encode(next);
            break;
        }
        node = uint32_t(next);
    }
    image.v4Root = node;
    return image;
}

uint32_t IpdbWriter::Image::nodeAt(uint32_t address, int depth) const {
    uint32_t node = v4Root;
    for (int i = 0; i < depth && node < nodeCount; ++i) {
        const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) +
                        childOffset(node, int((address >> (31 - i)) & 1));
        node = uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
    }
    return node;
}

void IpdbWriter::Image::setChild(uint32_t node, int bit, uint32_t value) {
    putBigEndian32(bytes, childOffset(node, bit), value);
}

QByteArray IpdbWriter::Image::withHeader(const QByteArray& json) const {
    QByteArray out(4, '\0');
    putBigEndian32(out, 0, uint32_t(json.size()));
    return out + json + bytes.mid(bodyOffset);
}
