#pragma once

#include "ip_data/byte_source.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

// Reads an IPDB location database from bytes held elsewhere (the database's private copy),
// copying none of them. The layout: a 4-byte big-endian length, a JSON header of that length
// (node_count, fields, languages, ip_version, build), then the body: node_count nodes of two
// big-endian 32-bit children each, then the records. A child below node_count is another node,
// equal to node_count means no record, above it points at a record node_count * 8 + (child -
// node_count) bytes into the body: a 2-byte big-endian length, then the tab-separated UTF-8
// values of every language one after another. Every offset and length is checked against the
// bytes, and a walk takes at most one step per address bit, so no file makes it read out of
// bounds or loop.
class IpdbReader {
public:
    enum class Status { Found, NotFound, Damaged };
    struct Lookup {
        Status status = Status::NotFound;
        // When found, one value per field name, views into the database bytes (or into
        // storage, for a file read in pieces).
        std::vector<std::string_view> values;
        std::shared_ptr<const std::string> storage;
        // When damaged, why, in words for the user.
        QString damage;
        // Found or not, how many leading bits of the address the answer covers: every address
        // that shares them gets the same answer (for IPv4, bits of the IPv4 address).
        int prefixLength = 0;
        // When found, which record: the same number for every address that shares it.
        uint32_t recordId = 0;
    };
    using Ipv6 = std::array<uint8_t, 16>;
    // Where an address's walk ends, its record not read: Found (recordId names the record),
    // NotFound, or Damaged when the walk never leaves the tree. Nothing is allocated.
    struct Place {
        Status status = Status::NotFound;
        int prefixLength = 0;
        uint32_t recordId = 0;
    };

    // Checks the header and that the tree lies inside the bytes, which must outlive the
    // reader. Gives nothing, and the reason in *damage, for a file that cannot be read.
    static std::optional<IpdbReader> open(const unsigned char* data, uint64_t size,
                                          QString* damage);
    // Over a byte source: its copy when it holds one, else pieces of the file read as the
    // walks go (no table of the tree's top then: a walk of a few addresses reads a few
    // kilobytes). A piece the file no longer holds makes that lookup Damaged.
    static std::optional<IpdbReader> open(std::shared_ptr<const ByteSource> bytes, QString* damage);

    // The record of an IPv4 address (the first octet in the highest byte), in the header's
    // "CN" language, or its first one when it has no "CN".
    Lookup lookupV4(uint32_t address) const;
    // The record of an IPv6 address; NotFound when the file holds no IPv6 tree. An IPv4
    // address mapped into IPv6 (::ffff:a.b.c.d) finds its IPv4 record.
    Lookup lookupV6(const Ipv6& address) const;
    // The same walks, stopping short of the record.
    Place placeV4(uint32_t address) const;
    Place placeV6(const Ipv6& address) const;
    // The record of a place: its values, or Damaged when it lies outside the file or lacks
    // fields; a place not found gives NotFound.
    Lookup lookup(const Place& place) const;
    bool hasIpv6() const { return hasIpv6_; }
    // The raw bytes of a found place's record (every language), when the file is held whole
    // and the record lies inside it.
    bool recordBytes(uint32_t recordId, std::string_view* out) const;
    // The record ids of records that start inside the file: [first, end).
    void recordIdRange(uint64_t* first, uint64_t* end) const {
        *first = uint64_t(nodeCount_) + 1;
        *end = uint64_t(nodeCount_) + (bodySize_ - uint64_t(nodeCount_) * 8);
    }

    const QStringList& fieldNames() const { return fields_; }
    // Where each answer column is among the fields (-1: the file has none).
    struct PlaceFields {
        int country, region, city, district, isp, owner;
    };
    PlaceFields placeFields() const;
    // The header's build time, seconds since 1970 (UTC); 0 when it gives none.
    int64_t buildTime() const { return buildTime_; }
    uint32_t nodeCount() const { return nodeCount_; }
    // How many networks lead to a record, IPv4 and IPv6 apart (the IPv4 ones once, however
    // many IPv6 networks lead to them).
    void countNetworks(uint64_t* ipv4, uint64_t* ipv6) const;
    // Every network that leads to a record, IPv4 (from its root) then IPv6 (without the IPv4
    // subtree), in address order: its first address, prefix and record. Stops when visit gives
    // false (the result is then false too).
    // visit(bool v6, unsigned __int128 first, int prefix, uint32_t record) -> bool; a template,
    // since a search calls it for millions of networks.
    template <typename Visit> bool forEachRecord(Visit&& visit) const {
        if (v4Root_ != nodeCount_ && !walk<uint32_t>(v4Root_, false, kWalkAll, visit))
            return false;
        return !hasIpv6_ || walk<unsigned __int128>(0, true, v4Root_, visit);
    }

private:
    IpdbReader() = default;
    // A child that could not be read from the file (cut short since it was opened).
    static constexpr uint32_t kUnreadable = ~uint32_t(0);
    uint32_t child(uint32_t node, int bit) const {
        if (!body_)
            return pieceChild(node, bit);
        // node < nodeCount_, and the whole tree was checked to lie inside the body.
        const unsigned char* p = body_ + uint64_t(node) * 8 + uint64_t(bit) * 4;
        return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
    }
    uint32_t pieceChild(uint32_t node, int bit) const;
    // The records under root (not through skip) in address order, Number wide enough for the
    // address. Depth first, the 0 side straight away and the 1 side kept for later: at most
    // one kept per depth, since a tree deeper than the address has bits is not walked deeper.
    template <typename Number, typename Visit>
    bool walk(uint32_t root, bool v6, uint32_t skip, Visit& visit) const {
        constexpr int bits = sizeof(Number) * 8;
        struct Item {
            uint32_t node;
            int depth;
            Number prefix;
        };
        std::array<Item, bits + 1> later;
        size_t kept = 0;
        Item at{root, 0, 0};
        for (;;) {
            if (at.node > nodeCount_) {
                if (!visit(v6, (unsigned __int128)at.prefix, at.depth, at.node))
                    return false;
            } else if (at.node < nodeCount_ && at.depth < bits) {
                const uint32_t one = child(at.node, 1);
                const uint32_t zero = child(at.node, 0);
                const int depth = at.depth + 1;
                if (one != skip && one != nodeCount_)
                    later[kept++] = {one, depth, Number(at.prefix | Number(1) << (bits - depth))};
                if (zero != skip && zero != nodeCount_) {
                    at = {zero, depth, at.prefix};
                    continue;
                }
            }
            if (kept == 0)
                return true;
            at = later[--kept];
        }
    }
    // The header of a file of size bytes (data: its 4-byte length, then the JSON); the
    // body is left to the caller.
    static std::optional<IpdbReader> openHeader(const unsigned char* data, uint64_t headerSize,
                                                uint64_t size, QString* damage);
    // Walks to the IPv4 root; with makeStarts, the table of the tree's top is to be made.
    void findV4Root(bool makeStarts);
    int ipVersion_ = 0;
    Lookup record(uint32_t pointer) const;
    // The file read in pieces (body_ null), its body from bodyOffset_.
    std::shared_ptr<const ByteSource> bytes_;
    uint64_t bodyOffset_ = 0;
    Place finish(uint32_t node, int depth) const;

    const unsigned char* body_ = nullptr;
    uint64_t bodySize_ = 0;
    uint32_t nodeCount_ = 0;
    uint32_t v4Root_ = 0;
    // How deep the IPv4 root lies in the tree: 96 in an IPv6 tree, 0 in an IPv4 one.
    int v4Depth_ = 0;
    bool hasIpv6_ = false;
    // The node (or leaf) that the first bits of each IPv4 address lead to, with how deep the
    // walk ended: most of every IPv4 walk done once, at the first. A real database gets 20 bits
    // (4 MB; nine lookups in ten end inside them), a small tree 16. Each entry is the node in
    // its low 27 bits and the depth in the 5 above, so that one read of memory gives both;
    // a node too large for that (a file of more than 128 MB) has kWalkAll there instead, and
    // such addresses walk from the IPv4 root.
    struct Starts {
        int bits = 0;
        std::vector<uint32_t> entries;
    };
    static constexpr uint32_t kNodeBits = 27;
    static constexpr uint32_t kWalkAll = ~uint32_t(0);
    struct LazyStarts {
        std::once_flag once;
        Starts starts;
    };
    // Shared by copies of the reader, made once whichever thread asks first.
    std::shared_ptr<LazyStarts> v4Starts_;
    const Starts& starts() const;
    int languageOffset_ = 0;
    QStringList fields_;
    int64_t buildTime_ = 0;
};
