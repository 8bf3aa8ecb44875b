/*
 * Builds a MaxMind-format database in memory from networks added by addV4. build encodes each
 * entry's record into a data section and notes where each one starts. It then grows a binary tree
 * of address bits down to each network's last bit, writes the nodes as 24-bit record pairs
 * pointing into that data section, and appends a metadata map. The encode, string, number and
 * control helpers share one encoding for records and metadata alike.
 */
#include "mmdb_writer.h"

namespace {

// Field type codes of the format. Codes above 7 are extended types: control writes them as type 0
// plus one extra byte.
enum Type {
    kPointer = 1,
    kString = 2,
    kUint16 = 5,
    kUint32 = 6,
    kMap = 7,
    kUint64 = 9,
    kArray = 11
};

// Writes the control byte, an extended-type byte when needed, then a size byte when needed.
// Example: a 40-byte string gives 2<<5|29 = 0x5D, then 11. A uint64 of size 8 gives 0x08, then 2.
void control(QByteArray& out, int type, size_t size) {
    // Sizes below 285: enough for test records (29 and up take one more byte).
    const int low = size < 29 ? int(size) : 29;
    out.append(char((type <= 7 ? type : 0) << 5 | low));
    if (type > 7)
        out.append(char(type - 7));
    if (size >= 29)
        out.append(char(size - 29));
}

// Stores value big-endian in as few bytes as it needs. Zero takes no bytes and size 0. Example: 24
// as uint16 gives 0xA1 0x18.
void number(QByteArray& out, int type, uint64_t value) {
    QByteArray bytes;
    for (; value; value >>= 8)
        bytes.prepend(char(value & 0xff));
    control(out, type, size_t(bytes.size()));
    out.append(bytes);
}

void encode(QByteArray& out, const MmdbWriter::Value& value);

void string(QByteArray& out, const std::string& text) {
    control(out, kString, text.size());
    out.append(text.data(), qsizetype(text.size()));
}

// A std::map iterates its keys in sorted order, so equal maps always encode to the same bytes.
void encode(QByteArray& out, const MmdbWriter::Map& map) {
    control(out, kMap, map.size());
    for (const auto& [key, value] : map) {
        string(out, key);
        encode(out, value);
    }
}

void encode(QByteArray& out, const MmdbWriter::Value& value) {
    if (const auto* text = std::get_if<std::string>(&value.v))
        string(out, *text);
    else if (const auto* n = std::get_if<uint32_t>(&value.v))
        number(out, kUint32, *n);
    else if (const auto* map = std::get_if<MmdbWriter::Map>(&value.v))
        encode(out, *map);
    else {
        // A List is the only alternative left here, so std::get cannot throw.
        const auto& list = std::get<MmdbWriter::List>(value.v);
        control(out, kArray, list.size());
        for (const MmdbWriter::Value& item : list)
            encode(out, item);
    }
}

} // namespace

void MmdbWriter::addV4(uint32_t network, int prefixLength, const Map& record) {
    entries_.push_back({network, prefixLength, record});
}

// The data section holds one copy per entry. Entries with identical records are still written
// separately.
QByteArray MmdbWriter::build(const std::string& databaseType, uint64_t buildEpoch) const {
    // The data section: each record once.
    QByteArray data;
    std::vector<uint32_t> offsets;
    for (const Entry& entry : entries_) {
        offsets.push_back(uint32_t(data.size()));
        encode(data, entry.record);
    }
    // The tree: node 0 the root; a child is a node, kEmpty, or a record (as an offset + 1).
    struct Node {
        // -1 means no child node in that slot.
        int64_t child[2] = {-1, -1};
    };
    std::vector<Node> nodes(1);
    // Depth counts bits from the top of the IPv6 address. For depth 96 and beyond it takes
    // network's bits most significant first: depth 96 reads bit 31.
    const auto bitOf = [](uint32_t network, int depth) {
        // IPv4 under ::/96: the first 96 bits are zero.
        return depth < 96 ? 0 : int(network >> (31 - (depth - 96)) & 1);
    };
    std::vector<std::array<int64_t, 2>> records(1, {-2, -2}); // -2 empty, >= 0 data index
    for (size_t i = 0; i < entries_.size(); ++i) {
        const Entry& entry = entries_[i];
        size_t node = 0;
        const int depth = 96 + entry.prefixLength;
        for (int d = 0; d < depth; ++d) {
            const int bit = bitOf(entry.network, d);
            // The network's last bit stores the record in its parent's slot instead of making a
            // node for it, so every address below that slot reaches the record.
            if (d == depth - 1) {
                records[node][size_t(bit)] = int64_t(i);
                break;
            }
            if (nodes[node].child[bit] < 0) {
                nodes[node].child[bit] = int64_t(nodes.size());
                nodes.push_back({});
                records.push_back({-2, -2});
            }
            node = size_t(nodes[node].child[bit]);
        }
    }
    // Each node is written as left then right, 3 bytes each, big-endian. Only the low 24 bits of
    // each value are written, so node count plus data size must stay below 2^24.
    const uint32_t nodeCount = uint32_t(nodes.size());
    QByteArray out;
    for (size_t n = 0; n < nodes.size(); ++n)
        for (int bit = 0; bit < 2; ++bit) {
            // A value equal to the node count means no data. A value above it points at data, with
            // the 16-byte separator counted. Example: 120 nodes and offset 0 give 136.
            uint32_t value = nodeCount; // empty
            if (nodes[n].child[bit] >= 0)
                value = uint32_t(nodes[n].child[bit]);
            else if (records[n][size_t(bit)] >= 0)
                value = nodeCount + 16 + offsets[size_t(records[n][size_t(bit)])];
            out.append(char(value >> 16)).append(char(value >> 8)).append(char(value));
        }
    out.append(QByteArray(16, '\0'));
    out.append(data);
    // Readers look for this marker to find the metadata map that follows.
    out.append("\xab\xcd\xefMaxMind.com");
    QByteArray meta;
    // The count must match the nine key/value pairs written below.
    control(meta, kMap, 9);
    string(meta, "node_count");
    number(meta, kUint32, nodeCount);
    string(meta, "record_size");
    number(meta, kUint16, 24);
    string(meta, "ip_version");
    // The tree is IPv6-shaped, holding IPv4 under ::/96, so version 6 is declared.
    number(meta, kUint16, 6);
    string(meta, "database_type");
    string(meta, databaseType);
    string(meta, "languages");
    control(meta, kArray, 0);
    string(meta, "binary_format_major_version");
    number(meta, kUint16, 2);
    string(meta, "binary_format_minor_version");
    number(meta, kUint16, 0);
    string(meta, "build_epoch");
    number(meta, kUint64, buildEpoch);
    string(meta, "description");
    control(meta, kMap, 0);
    return out + meta;
}
