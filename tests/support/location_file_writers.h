#pragma once

#include <QByteArray>
#include <cstdint>
#include <string>
#include <vector>

// Writers of small location database files for tests, each following the format's published
// layout: 纯真's qqwry.dat, the ZX IPv6 file, ip2region's .db (version 1) and .xdb.

// qqwry.dat: ranges with an area and a carrier (GBK bytes, as given). A location seen before
// is written as a redirect to it (mode 1), an area seen before as a redirect to its text (mode
// 2), and a carrier seen before as a redirect too, so every way of the format is met. The last
// entry holds the version: 255.255.255.0 to 255.255.255.255, "纯真网络" and version.
class QqwryWriter {
public:
    // Ranges must be added in order, apart; gaps between them are allowed.
    void add(uint32_t first, uint32_t last, const QByteArray& area, const QByteArray& carrier);
    QByteArray build(const QByteArray& version) const;

private:
    struct Range {
        uint32_t first, last;
        QByteArray area, carrier;
    };
    std::vector<Range> ranges_;
};

// The ZX IPv6 file: entries of the upper 64 bits of a range's first address, each running to
// the next; UTF-8 text. The last entry (ffff:ffff:ffff:fff0::) holds the version.
class ZxWriter {
public:
    void add(uint64_t firstUpper64, const QByteArray& area, const QByteArray& carrier);
    QByteArray build(const QByteArray& version) const;

private:
    struct Entry {
        uint64_t first;
        QByteArray area, carrier;
    };
    std::vector<Entry> entries_;
};

// ip2region: ranges with their "国家|区域|省份|城市|ISP" text, covering what they cover.
class Ip2regionWriter {
public:
    void add(uint32_t first, uint32_t last, const QByteArray& region);
    QByteArray buildDb() const;
    QByteArray buildXdb(uint32_t createdAt) const;

private:
    struct Range {
        uint32_t first, last;
        QByteArray region;
    };
    std::vector<Range> ranges_;
};

inline uint32_t ipv4(int a, int b, int c, int d) {
    return uint32_t(a) << 24 | uint32_t(b) << 16 | uint32_t(c) << 8 | uint32_t(d);
}
