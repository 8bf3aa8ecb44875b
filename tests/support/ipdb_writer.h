#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QStringList>
#include <cstdint>
#include <vector>

// Writes small IPDB location databases for tests: IPv4 networks mapped to records, in an
// IPv4-only tree or under ::ffff:0:0/96 of an IPv6 tree, with a header that tests may alter.
class IpdbWriter {
public:
    static const QStringList& standardFields();

    explicit IpdbWriter(QStringList fields = standardFields());

    // Every address of network/prefixLength gets values (one per field; missing ones empty).
    // Networks must not overlap.
    void add(uint32_t network, int prefixLength, const QStringList& values);

    struct Image {
        QByteArray bytes;
        QJsonObject header;
        qsizetype bodyOffset = 0; // where the tree starts
        uint32_t nodeCount = 0;
        uint32_t v4Root = 0; // the node under which IPv4 addresses are found
        // The byte offset in bytes of node's child for bit (0 or 1).
        qsizetype childOffset(uint32_t node, int bit) const {
            return bodyOffset + qsizetype(node) * 8 + bit * 4;
        }
        // The node reached from the IPv4 root after depth bits of address.
        uint32_t nodeAt(uint32_t address, int depth) const;
        // Sets that child to value.
        void setChild(uint32_t node, int bit, uint32_t value);
        // The header replaced by other bytes; the tree and records stay.
        QByteArray withHeader(const QByteArray& json) const;
    };
    // ipv6Tree: the tree starts at IPv6 addresses (ip_version 3), else at IPv4 (ip_version 1).
    Image build(bool ipv6Tree = true, int64_t buildTime = 1789565555) const;

    // An IPv4 address from its four octets.
    static uint32_t V4(int a, int b, int c, int d) {
        return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d);
    }

private:
    struct Entry {
        uint32_t network;
        int prefixLength;
        QStringList values;
    };
    QStringList fields_;
    std::vector<Entry> entries_;
};
